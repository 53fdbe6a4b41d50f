/*
 * Runs the room chat from key press to displayed line. OnUpdate opens the input and picks the
 * target; the field's submit event then calls SetChat with the text, which sends it as the "Chat"
 * call. Incoming calls pass through Chat and Receive, which check and format them, and AddLine
 * stores the result. The open or closed state is the shared isChating flag in kx_GameData, not a
 * member of this class.
 */
#include "game/chat/kx_ChatRoom.h"

#include "game/core/kx_GameData.h"
#include "game/core/kx_Localization.h"
#include "game/hud/kx_UIReferences.h"
#include "platform/core/Format.h"
#include "platform/core/TextCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichText.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {

constexpr double kShowSeconds = 5;
constexpr float kFadeIn = 0.3f;
constexpr float kFadeOut = 2.0f;

const char* TargetName(MessageTarget target) {
    return target == MessageTarget::Team ? "Team" : "All";
}

}  // namespace

// For example, a team message "go" from "Player 7" becomes "[TEAM] [Player 7]:go".
std::string kx_ChatRoom::FormatLine(MessageTarget target, const std::string& sender,
                                    const std::string& text) {
    // Both the name and the message come from another player: shown as written, never as markup.
    return core::Format("[{0}] [{1}]:{2}", core::ToUpper(TargetName(target)), eng::RichText::Escape(sender),
                        eng::RichText::Escape(text));
}

void kx_ChatRoom::Awake() {
    if (kx_UIReferences* hud = kx_UIReferences::Instance()) {
        // HUD references fill only the slots that content left empty. InputUI has to be settled
        // first, since the input field is searched for beneath it.
        if (!InputUI.Get()) InputUI = hud->ChatInputField;
        if (!ChatText.Get()) ChatText = hud->ChatText;
    }
    if (!m_InputField.Get() && InputUI.Get())
        m_InputField = eng::Ref<eng::InputField>(InputUI->GetComponentInChildren<eng::InputField>(true));
    // The flag keeps a repeated Awake from adding a second handler, which would send each message
    // twice.
    if (eng::InputField* field = m_InputField.Get(); field && !m_subscribed) {
        field->onSubmit.Subscribe(this, [this](const std::string& text) { SetChat(text); });
        m_subscribed = true;
    }
    if (kx_GameData* data = kx_GameData::Instance()) data->isChating = false;
    if (InputUI.Get()) InputUI->SetActive(false);
    Invoke("HideChat", kShowSeconds, [this] { HideChat(); });
}

void kx_ChatRoom::Start() {
    AddLine(kx_Localization::Instance()->GetText(29));
}

void kx_ChatRoom::RegisterRpcs(net::RpcTable& rpcs) {
    // The name must match the string that SetChat passes to Rpc and RpcTo.
    rpcs.Add("Chat", &kx_ChatRoom::Chat);
}

void kx_ChatRoom::OnUpdate() {
    kx_GameData* data = kx_GameData::Instance();
    bool chatting = data && data->isChating;
    // The opening keys are read only while the input is closed; otherwise typing their letters in
    // a message would toggle it.
    if (!chatting) {
        if (eng::Input::GetKeyDown(AllKey)) {
            messageTarget = MessageTarget::All;
            SetChat();
        } else if (eng::Input::GetKeyDown(TeamKey)) {
            messageTarget = MessageTarget::Team;
            SetChat();
        }
    } else if (eng::Input::GetKeyDown(eng::KeyCode::Return) ||
               eng::Input::GetKeyDown(eng::KeyCode::KeypadEnter)) {
        SetChat();
    }
}

// A toggle, not a setter: the same call opens a closed input and closes an open one. The text is
// cleared both ways, so no old draft reappears.
void kx_ChatRoom::SetChat() {
    kx_GameData* data = kx_GameData::Instance();
    if (!data) return;
    data->isChating = !data->isChating;
    if (eng::InputField* field = m_InputField.Get()) field->SetTextWithoutNotify("");
    if (InputUI.Get()) InputUI->SetActive(data->isChating);
    if (eng::InputField* field = m_InputField.Get()) {
        if (data->isChating)
            field->ActivateInputField();
        else
            field->DeactivateInputField();
    }
}

void kx_ChatRoom::SetChat(const std::string& text) {
    if (!isConnected() || !net::Network::InRoom()) return;
    net::NetworkView* view = gameObject().GetComponent<net::NetworkView>();
    if (!view) {
        eng::Debug::LogError("The chat has no network view; the message was not sent.");
        return;
    }
    const int target = static_cast<int>(messageTarget);
    if (messageTarget == MessageTarget::All) {
        view->Rpc("Chat", net::RpcTarget::All, text, target);
    } else {
        // Team messages go to the team-mates only; the receivers check the team again.
        std::optional<std::string> team = myTeam();
        for (const net::Player& player : net::Network::Players())
            if (!player.isLocal && team && GetTeam(&player) == team)
                view->RpcTo("Chat", player.actor, text, target);
        // The loop skips the local player, so the sender's own copy is added here directly.
        Receive(text, messageTarget, net::Network::LocalActor());
    }
    SetChat();
}

void kx_ChatRoom::Chat(const std::string& text, int target, const net::NetworkMessageInfo& info) {
    // The target arrives as a plain number from another client, so anything but the two enum
    // values is dropped before the cast.
    if (target != 0 && target != 1) return;
    Receive(text, static_cast<MessageTarget>(target), info.sender);
}

void kx_ChatRoom::Receive(const std::string& text, MessageTarget target, int32_t senderActor) {
    const net::Player* sender = net::Network::FindPlayer(senderActor);
    // The local player's own team line skips the check. For others, an unknown sender or a missing
    // team on this side drops the message.
    if (target == MessageTarget::Team && senderActor != net::Network::LocalActor()) {
        std::optional<std::string> mine = myTeam();
        if (!sender || !mine || GetTeam(sender) != mine) return;
    }
    // A sender no longer found is "anonymous"; actor 7 with an empty nickname is shown as "Player
    // 7".
    std::string name = !sender                    ? std::string("anonymous")
                       : sender->nickname.empty() ? "Player " + std::to_string(sender->actor)
                                                  : sender->nickname;
    AddLine(FormatLine(target, name, text));
    ShowForAWhile();
}

// Drops the oldest lines beyond MaxMsn. A negative limit counts as 0; without that clamp the loop
// would go on to pop an empty deque.
void kx_ChatRoom::AddLine(const std::string& line) {
    messages.push_back(line);
    while (static_cast<int>(messages.size()) > std::max(MaxMsn, 0)) messages.pop_front();
    Refresh();
}

void kx_ChatRoom::Refresh() {
    eng::Text* text = ChatText.Get();
    if (!text) return;
    std::string all;
    for (const std::string& line : messages) all += line + "\n";
    text->text = all;
}

void kx_ChatRoom::ShowForAWhile() {
    // Drops the pending hide so that it can't cut the new line short: with lines at 0 s and 4 s,
    // the text starts to fade at 9 s, not at 5 s.
    CancelInvoke("HideChat");
    if (eng::Text* text = ChatText.Get()) text->CrossFadeAlpha(1, kFadeIn, true);
    Invoke("HideChat", kShowSeconds, [this] { HideChat(); });
}

// Only the alpha changes. The stored lines stay, so the next message brings the earlier ones back
// into view with it.
void kx_ChatRoom::HideChat() {
    if (eng::Text* text = ChatText.Get()) text->CrossFadeAlpha(0, kFadeOut, true);
}
