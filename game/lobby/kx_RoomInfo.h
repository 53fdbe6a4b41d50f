/*
 * Declares a row that shows a room and joins it through the lobby.
 */
#pragma once
// One entry of the lobby's room list.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/net/Client.h"

namespace eng {
class Button;
class GameObject;
class Text;
}  // namespace eng
class kx_Lobby;

class kx_RoomInfo : public eng::Behaviour {
public:
    eng::Ref<eng::Text> RoomNameText, MapNameText, PlayersText, GameModeText, MaxPingText, MaxKillsText;
    eng::Ref<eng::Button> JoinButton;
    eng::Ref<eng::GameObject> FullText, PrivateUI;
    // Replaced by each GetInfo call and read by JoinRoom; until the first call it is a default,
    // nameless room.
    net::RoomInfo cacheInfo;
    eng::Ref<kx_Lobby> Lobby;

    void Awake() override;
    void GetInfo(const net::RoomInfo& room);
    void JoinRoom();
};
