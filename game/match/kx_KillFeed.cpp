/*
 * Turns kill events and room changes into feed lines, and the local player's own kills into a
 * score confirmation. A kill event goes through OnKillFeed to AddNewKillFeed on every peer in the
 * room, which colours and escapes the line and hands it to Show. Departures are built on each peer
 * and go straight to Show. Local kills take a separate path from NewLocalKill, either to a list of
 * entries or to one panel fed by localKillsQueque, where a timer moves from one kill to the next.
 */
#include "game/match/kx_KillFeed.h"

#include "game/core/kx_GameData.h"
#include "game/core/kx_GameTexts.h"
#include "game/core/kx_Localization.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_KillCamUI.h"
#include "game/match/kx_KillFeedUI.h"
#include "game/match/kx_KillNotifierManager.h"
#include "game/match/kx_LocalKillUI.h"
#include "platform/core/Format.h"
#include "platform/core/TextCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RichText.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {
// Passed as the gun id by the lines that are not kills: the join notice and the departure notice.
constexpr int kNoticeGun = 777;
constexpr double kMultipleSeconds = 7;

// An index past the end gives an empty string instead of reading out of range. The fallback is
// static because the function returns a reference, which must outlive the call.
const std::string& Locale(const std::vector<std::string>& strings, size_t i) {
    static const std::string kNone;
    return i < strings.size() ? strings[i] : kNone;
}
}  // namespace

kx_KillFeed* kx_KillFeed::Instance() {
    return eng::World::Current().FindObjectOfType<kx_KillFeed>(true);
}

// The texts are resolved here because Start already sends one of them.
void kx_KillFeed::Awake() {
    LocaleStrings = kx_Localization::Instance()->GetTextArray(LocaleTextIDs);
    kx_EventHandler::OnKillFeed().Subscribe(
        this, [this](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                     int e, int f) { OnKillFeed(a, b, c, d, e, f); });
    kx_EventHandler::OnKill().Subscribe(this, [this](const LocalKillInfo& kill) { NewLocalKill(kill); });
}

// Both handlers capture this, so they must be gone before the component is; the owner passed to
// Subscribe is the key that removes them.
void kx_KillFeed::OnDestroy() {
    kx_EventHandler::OnKillFeed().UnsubscribeOwner(this);
    kx_EventHandler::OnKill().UnsubscribeOwner(this);
}

void kx_KillFeed::Start() {
    // The join notice goes to Others, so the joining player doesn't see it. Its text travels in
    // the killed slot and in the sender's language. The empty team leaves both names white, and
    // the final 20 shows no headshot mark, since AddNewKillFeed accepts only 1 for that.
    if (!net::Network::InRoom()) return;
    if (net::NetworkView* view = gameObject().GetComponent<net::NetworkView>())
        view->Rpc("AddNewKillFeed", net::RpcTarget::Others, LocalName(), Locale(LocaleStrings, 1),
                  std::string(), std::string(), kNoticeGun, 20);
}

void kx_KillFeed::RegisterRpcs(net::RpcTable& rpcs) {
    // The name must match the string given to Rpc in Start and OnKillFeed.
    rpcs.Add("AddNewKillFeed", &kx_KillFeed::AddNewKillFeed);
}

// In a room the call targets All, which includes this peer, so adding the line directly as well
// would show it twice here.
void kx_KillFeed::OnKillFeed(const std::string& killer, const std::string& killed, const std::string& how,
                             const std::string& team, int gunID, int headshot) {
    net::NetworkView* view = gameObject().GetComponent<net::NetworkView>();
    if (!view || !net::Network::InRoom()) {
        AddNewKillFeed(killer, killed, how, team, gunID, headshot);  // offline: this peer alone
        return;
    }
    view->Rpc("AddNewKillFeed", net::RpcTarget::All, killer, killed, how, team, gunID, headshot);
}

// Runs on each receiving peer, so the colours are worked out from that peer's point of view. An
// empty killer name is replaced by the first locale string.
void kx_KillFeed::AddNewKillFeed(const std::string& t_Killer, const std::string& t_Killed,
                                 const std::string& t_HowKill, const std::string& m_team, int t_GunID,
                                 int isHeatShot) {
    KillFeed feed;
    // Compared with the names as sent, before escaping, since an escaped name could differ from
    // the local one.
    const std::string local = LocalName();
    // In FFA both names keep the default white.
    if (GetGameMode() != GameMode::FFA) {
        kx_GameData* data = kx_GameData::Instance();
        core::Color team1 = data ? data->Team1Color : core::Color::blue;
        core::Color team2 = data ? data->Team2Color : core::Color::green;
        // The team is the killer's, and the victim gets the other team's colour. If the local
        // player kills someone as Delta, the killer is drawn in SelfColor and the victim in
        // Team2Color; a third peer sees Team1Color and Team2Color. Any other team string leaves
        // both white.
        if (m_team == "Delta") {
            feed.KillerColor = t_Killer == local ? SelfColor : team1;
            feed.KilledColor = t_Killed == local ? SelfColor : team2;
        } else if (m_team == "Recon") {
            feed.KillerColor = t_Killer == local ? SelfColor : team2;
            feed.KilledColor = t_Killed == local ? SelfColor : team1;
        }
    }
    // Every part of a line comes from a peer: shown as written, never as markup.
    feed.Killer = eng::RichText::Escape(t_Killer.empty() ? Locale(LocaleStrings, 0) : t_Killer);
    feed.Killed = eng::RichText::Escape(t_Killed);
    feed.HowKill = eng::RichText::Escape(t_HowKill);
    feed.HeatShot = isHeatShot == 1;
    feed.GunID = t_GunID;
    Show(std::move(feed));
}

// Built from this peer's own room callback, with no remote call, so the notice appears in the
// reader's language. The nickname is escaped because a player chose it; the notice text comes from
// the local translations.
void kx_KillFeed::OnPlayerLeftRoom(const net::Player& player) {
    KillFeed feed;
    feed.Killer = eng::RichText::Escape(player.nickname);
    feed.HowKill = kx_Localization::Instance()->GetText(18);
    feed.GunID = kNoticeGun;
    Show(std::move(feed));
}

void kx_KillFeed::Show(KillFeed feed) {
    // Recorded before the panel is looked up, so the reports hold the line even when it can't be
    // displayed. It is copied, not moved, because Init still needs the feed.
    shown.push_back(feed);
    eng::Transform* panel = FeedPanel.Get();
    if (!panel) return;
    eng::GameObject* line = eng::Instantiate(FeedLineTemplate, panel);
    kx_KillFeedUI* ui = line ? line->GetComponent<kx_KillFeedUI>() : nullptr;
    if (!ui) {
        eng::Debug::LogError("The kill feed's line template has no kx_KillFeedUI.");
        // The instance is already parented to the panel, so it is removed rather than left as an
        // unfilled line.
        if (line) eng::World::Current().Destroy(*line);
        return;
    }
    line->transform().SetAsFirstSibling();  // the newest line on top
    ui->Init(feed);
}

// Multiple mode adds entries at once and leaves the queue alone; Individual mode shows one kill at
// a time through the queue.
void kx_KillFeed::NewLocalKill(const LocalKillInfo& localKill) {
    if (m_LocalKillDisplay == LocalKillDisplay::Multiple) {
        kx_GameData* data = kx_GameData::Instance();
        int perKill = data ? data->ScoreReward.ScorePerKill : 0;
        int perHead = data ? data->ScoreReward.ScorePerHeadShot : 0;
        // Each entry is placed first in the list, so a headshot's bonus, added before the kill,
        // ends up just below it.
        if (localKill.HeadShot) AddLocalEntry(kx_GameTexts::HeatShotBonus, std::to_string(perHead));
        AddLocalEntry(eng::RichText::Escape(localKill.Killed), std::to_string(perKill));
        return;
    }
    // The kill on the panel stays at the front of the queue until its time is up. A size of 1
    // therefore means the panel was idle and this kill can show now; at 2 or more it waits for
    // LocalDisplayDone.
    localKillsQueque.push_back(localKill);
    if (localKillsQueque.size() == 1) ShowLocal(localKill);
}

// The name is used as given, so a caller passing a player's name must escape it first, as
// NewLocalKill does.
void kx_KillFeed::AddLocalEntry(const std::string& name, const std::string& value) {
    eng::GameObject* entry = eng::Instantiate(LocalKillTemplate, LocalKillList.Get());
    kx_LocalKillUI* ui = entry ? entry->GetComponent<kx_LocalKillUI>() : nullptr;
    if (!ui) {
        if (entry) eng::World::Current().Destroy(*entry);
        return;
    }
    entry->transform().SetAsFirstSibling();
    ui->FadeAfter = static_cast<float>(kMultipleSeconds);
    ui->Set(name, value, "");
}

void kx_KillFeed::ShowLocal(const LocalKillInfo& kill) {
    kx_LocalKillUI* panel = LocalKillPanel.Get();
    if (!panel) return;
    kx_GameData* data = kx_GameData::Instance();
    int perKill = data ? data->ScoreReward.ScorePerKill : 0;
    int perHead = data ? data->ScoreReward.ScorePerHeadShot : 0;
    std::string weapon = core::ToUpper(kill.Weapon);
    std::string value = kill.HeadShot ? kx_GameTexts::HeadShot : core::ToUpper(kx_GameTexts::KillingInAction);
    // With 100 points per kill and 50 per headshot, a headshot with "Rifle" gives "RIFLE" and a
    // bold +100, then a second line with the headshot text and +50. A plain kill has the first
    // line only.
    std::string extra = kill.HeadShot ? core::Format("{0} <b>+{1}</b>\n{2} +{3}", weapon, perKill,
                                                     core::ToUpper(kx_GameTexts::HeadShot), perHead)
                                      : core::Format("{0} <b>+{1}</b>", weapon, perKill);
    panel->gameObject().SetActive(true);
    panel->Set(eng::RichText::Escape(kill.Killed), value, extra);
    // This timer is what moves the queue on.
    Invoke("LocalDisplayDone", IndividualShowTime, [this] { LocalDisplayDone(); });
}

// Drops the kill just shown before looking at the front, or the same one would show again. With
// IndividualShowTime at 3, three kills in quick succession take 9 seconds in turn.
void kx_KillFeed::LocalDisplayDone() {
    if (kx_LocalKillUI* panel = LocalKillPanel.Get()) panel->gameObject().SetActive(false);
    if (!localKillsQueque.empty()) localKillsQueque.pop_front();
    if (!localKillsQueque.empty()) ShowLocal(localKillsQueque.front());
}

// Registers the types of the feed, its lines, the local kill display and the kill cam, then the
// kill-streak types. Run-time state such as LocaleStrings, shown and localKillsQueque is left out.
void RegisterKillFeedComponents(eng::ComponentRegistry& reg) {
    reg.Enum<LocalKillDisplay>("LocalKillDisplay", {{"Individual", LocalKillDisplay::Individual},
                                                    {"Multiple", LocalKillDisplay::Multiple}});
    reg.Component<kx_KillFeed>("kx_KillFeed")
        .Field("m_LocalKillDisplay", &kx_KillFeed::m_LocalKillDisplay)
        .Field("IndividualShowTime", &kx_KillFeed::IndividualShowTime)
        .Field("SelfColor", &kx_KillFeed::SelfColor)
        .Field("LocaleTextIDs", &kx_KillFeed::LocaleTextIDs)
        .Field("FeedPanel", &kx_KillFeed::FeedPanel)
        .Field("FeedLineTemplate", &kx_KillFeed::FeedLineTemplate)
        .Field("LocalKillPanel", &kx_KillFeed::LocalKillPanel)
        .Field("LocalKillList", &kx_KillFeed::LocalKillList)
        .Field("LocalKillTemplate", &kx_KillFeed::LocalKillTemplate);
    reg.Component<kx_KillFeedUI>("kx_KillFeedUI")
        .Field("KillerText", &kx_KillFeedUI::KillerText)
        .Field("KilledText", &kx_KillFeedUI::KilledText)
        .Field("WeaponText", &kx_KillFeedUI::WeaponText)
        .Field("KillTypeImage", &kx_KillFeedUI::KillTypeImage)
        .Field("Alpha", &kx_KillFeedUI::Alpha)
        .Field("ShowSeconds", &kx_KillFeedUI::ShowSeconds);
    reg.Component<kx_LocalKillUI>("kx_LocalKillUI")
        .Field("NameText", &kx_LocalKillUI::NameText)
        .Field("ValueText", &kx_LocalKillUI::ValueText)
        .Field("ExtraText", &kx_LocalKillUI::ExtraText)
        .Field("Alpha", &kx_LocalKillUI::Alpha);
    reg.Component<kx_KillCamUI>("kx_KillCamUI")
        .Field("KillerNameText", &kx_KillCamUI::KillerNameText)
        .Field("KillerHealthText", &kx_KillCamUI::KillerHealthText)
        .Field("GunNameText", &kx_KillCamUI::GunNameText)
        .Field("GunImage", &kx_KillCamUI::GunImage)
        .Field("KillCamSpectatingText", &kx_KillCamUI::KillCamSpectatingText);
    RegisterKillNotifierTypes(reg);
}
