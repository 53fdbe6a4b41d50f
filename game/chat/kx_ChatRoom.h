#pragma once
// The in-room chat: opens and closes the input, sends each message to the room (team messages to
// the team-mates only), and keeps the last lines in the HUD's chat text, which fades in on a new
// line and out a few seconds later. While the input is open the player's other input is ignored.
#include <deque>
#include <string>

#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Ref.h"
#include "platform/engine/input/KeyCode.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class GameObject;
class InputField;
class Text;
}  // namespace eng

enum class MessageTarget { All = 0, Team = 1 };

class kx_ChatRoom : public kx_NetworkHelper, public net::RpcReceiver {
public:
    eng::KeyCode AllKey = eng::KeyCode::T;
    eng::KeyCode TeamKey = eng::KeyCode::Y;
    int MaxMsn = 7;
    std::deque<std::string> messages;  // formatted lines, oldest first
    MessageTarget messageTarget = MessageTarget::All;
    eng::Ref<eng::GameObject> InputUI;
    eng::Ref<eng::InputField> m_InputField;
    eng::Ref<eng::Text> ChatText;

    void Awake() override;
    void Start() override;
    void OnUpdate() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;

    // Opens or closes the input.
    void SetChat();
    // Sends `text` to the room (when connected) and closes the input.
    void SetChat(const std::string& text);
    void AddLine(const std::string& line);
    void Refresh();
    void HideChat();

    // The received call.
    void Chat(const std::string& text, int target, const net::NetworkMessageInfo& info);
    // "[{TARGET}] [{sender}]:{text}", the sender's name escaped for rich text.
    static std::string FormatLine(MessageTarget target, const std::string& sender, const std::string& text);

private:
    void Receive(const std::string& text, MessageTarget target, int32_t senderActor);
    void ShowForAWhile();
    bool m_subscribed = false;
};
