#pragma once
// Base of the game's networked scene objects: the room's game mode (looked up once it is known),
// team queries, connection and room state, and this object's network view.
#include <optional>
#include <string>
#include <vector>

#include "game/core/GameTypes.h"
#include "game/core/kx_GameBehaviour.h"
#include "platform/net/Client.h"

namespace eng {
class GameObject;
}
namespace net {
class NetworkView;
}

class kx_NetworkHelper : public kx_GameBehaviour {
public:
    GameMode mGameMode = GameMode::FFA;
    bool GameModeDownloaded = false;
    std::vector<net::Player> PlayerList;  // scratch result of GetPlayersInTeam

    // The room's mode; FFA when not in a room or while the room's "GameMode" names no mode.
    GameMode GetGameMode();
    bool isOneTeamMode();
    // The local player's "Team" string; nothing when absent.
    std::optional<std::string> myTeam() const;
    // `p`'s "Team" string; nothing without a player, a connection or the key.
    std::optional<std::string> GetTeam(const net::Player* p) const;
    // "Recon", "Delta"; anything else, no player or no connection: All.
    Team GetTeamEnum(const net::Player* p) const;
    // The room's players whose "Team" string equals `team`, in list order (kept in PlayerList).
    std::vector<net::Player>& GetPlayersInTeam(const std::string& team);

    // True in offline mode, and while connected to the room service.
    bool isConnected() const;
    bool isRoomReady() const;
    // This object's view is driven by this peer (owned, or adopted by the master).
    bool isMine() const;
    // The local player's nickname when connected; "None" otherwise.
    std::string LocalName() const;

    net::NetworkView* FindPlayerView(int viewID) const;
    eng::GameObject* FindPlayerRoot(int viewID) const;
    // The object's view, else the first one among its children.
    static net::NetworkView* GetNetworkView(eng::GameObject& object);
};
