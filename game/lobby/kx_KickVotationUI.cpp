/*
 * Drives the panel of a kick vote through its life: Open fills in both names and zeroes the
 * counts, SetCounts and OnLocalVote update it, and Result shows the outcome and hides the window
 * after a delay. The texts are formats fetched by id into LocaleStrings, reloaded when the
 * language changes, and picked by position through String. Every widget is optional, as Set and
 * Show skip a reference that resolves to null.
 */
#include "game/lobby/kx_KickVotationUI.h"

#include "game/core/kx_Localization.h"
#include "game/lobby/kx_KickVotation.h"
#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RichText.h"

namespace {

constexpr double kResultSeconds = 3;

void Set(const eng::Ref<eng::Text>& ref, const std::string& value) {
    if (eng::Text* t = ref.Get()) t->text = value;
}

void Show(const eng::Ref<eng::GameObject>& ref, bool show) {
    if (eng::GameObject* o = ref.Get()) o->SetActive(show);
}

}  // namespace

void kx_KickVotationUI::OnEnable() {
    LoadTexts();
    m_subscription = kx_Localization::Instance()->OnLanguageChange.Subscribe(
        this, [this](const std::map<std::string, std::string>&) { LoadTexts(); });
}

void kx_KickVotationUI::OnDisable() {
    kx_Localization::Instance()->OnLanguageChange.Unsubscribe(m_subscription);
}

void kx_KickVotationUI::LoadTexts() {
    LocaleStrings = kx_Localization::Instance()->GetTextArray(LocaleTextIDs);
}

// Falls back to an empty string for a position past the loaded texts, so a short table blanks a
// label instead of reading out of range.
const std::string& kx_KickVotationUI::String(size_t i) const {
    static const std::string kNone;
    return i < LocaleStrings.size() ? LocaleStrings[i] : kNone;
}

void kx_KickVotationUI::Open(const std::string& requester, const std::string& target, bool isTarget) {
    // A result shown less than three seconds ago still has its Hide pending, which would close the
    // new vote's window.
    CancelInvoke("Hide");
    if (LocaleStrings.size() < LocaleTextIDs.size()) LoadTexts();  // a panel that starts hidden
    // Kept for Result, which is told only whether the kick passed.
    CacheTargetName = target;
    // Names come from other players: arguments of the format, escaped, never formats themselves.
    Set(TitleText, core::Format(String(0), eng::RichText::Escape(requester)));
    Set(VotingText, core::Format(String(1), eng::RichText::Escape(target)));
    Set(YesText, "0");
    Set(NoText, "0");
    Set(VoteConfirmation, "");
    Show(KeyInfoUI, !isTarget);
    Show(Window, true);
}

void kx_KickVotationUI::OnLocalVote(bool yes) {
    Show(KeyInfoUI, false);
    std::string word =
        yes ? "<color=green>" + String(2) + "</color>" : "<color=red>" + String(3) + "</color>";
    Set(VoteConfirmation, core::Format(String(4), word));
}

void kx_KickVotationUI::SetCounts(int yes, int no) {
    Set(YesText, std::to_string(yes));
    Set(NoText, std::to_string(no));
}

void kx_KickVotationUI::Result(bool kicked) {
    Set(VotingText, core::Format(String(kicked ? 5 : 6), eng::RichText::Escape(CacheTargetName)));
    Show(KeyInfoUI, false);
    Invoke("Hide", kResultSeconds, [this] { Show(Window, false); });
}

void kx_KickVotationUI::RequestVotation(int32_t actor) {
    if (kx_KickVotation* manager = KickManager.Get()) manager->RequestKick(actor);
}
