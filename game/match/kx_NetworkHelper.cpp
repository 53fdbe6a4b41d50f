/*
 * Answers questions about the room, its mode and its teams from the networking layer and the room
 * and player properties. Most answers are read afresh on each call; the exceptions are the game
 * mode, cached once a known name has been found, and PlayerList, which GetPlayersInTeam refills.
 */
#include "game/match/kx_NetworkHelper.h"

#include "game/match/PropertiesKeys.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {
constexpr GameMode kAllModes[] = {GameMode::TDM, GameMode::FFA, GameMode::CTF, GameMode::CP,
                                  GameMode::GR,  GameMode::DM,  GameMode::BR};
}

GameMode kx_NetworkHelper::GetGameMode() {
    // This answer is not cached, so the real mode is still looked up once the room has been
    // joined.
    if (!isConnected() || !net::Network::InRoom()) return GameMode::FFA;
    if (!GameModeDownloaded) {
        std::optional<std::string> name =
            net::Network::Room()->properties.GetString(PropertiesKeys::GameModeKey);
        for (GameMode mode : kAllModes) {
            // Only a match sets GameModeDownloaded. While the property is missing or names no
            // mode, each call tries again; after a match, later changes to the property are not
            // read.
            if (name && *name == ToString(mode)) {
                mGameMode = mode;
                GameModeDownloaded = true;
                break;
            }
        }
    }
    return mGameMode;
}

bool kx_NetworkHelper::isOneTeamMode() {
    GameMode mode = GetGameMode();
    return mode == GameMode::FFA || mode == GameMode::GR || mode == GameMode::BR;
}

std::optional<std::string> kx_NetworkHelper::myTeam() const {
    return GetTeam(net::Network::LocalPlayer());
}

std::optional<std::string> kx_NetworkHelper::GetTeam(const net::Player* p) const {
    if (!p || !isConnected()) return std::nullopt;
    return p->properties.GetString(PropertiesKeys::TeamKey);
}

Team kx_NetworkHelper::GetTeamEnum(const net::Player* p) const {
    std::optional<std::string> team = GetTeam(p);
    // An empty optional equals no string, so a missing team ends at All without a separate test.
    if (team == "Recon") return Team::Recon;
    if (team == "Delta") return Team::Delta;
    return Team::All;
}

// The reference returned is to the shared PlayerList: the next call clears it, so copy the result
// to keep two teams at once.
std::vector<net::Player>& kx_NetworkHelper::GetPlayersInTeam(const std::string& team) {
    PlayerList.clear();
    for (const net::Player& p : net::Network::Players()) {
        if (p.properties.GetString(PropertiesKeys::TeamKey) == team) PlayerList.push_back(p);
    }
    return PlayerList;
}

bool kx_NetworkHelper::isConnected() const {
    return net::Network::IsOfflineMode() || net::Network::IsConnected();
}

bool kx_NetworkHelper::isRoomReady() const {
    return isConnected() && net::Network::InRoom();
}

bool kx_NetworkHelper::isMine() const {
    net::NetworkView* view = GetNetworkView(gameObject());
    return view && view->IsMine();
}

std::string kx_NetworkHelper::LocalName() const {
    // The local player exists from the connection on, in a room or not.
    if (!isConnected()) return "None";
    const net::Player* local = net::Network::LocalPlayer();
    return local ? local->nickname : net::Network::NickName();
}

net::NetworkView* kx_NetworkHelper::FindPlayerView(int viewID) const {
    return net::Network::FindView(viewID);
}

// The view may sit on a child, so the climb to the root gives the whole player object.
eng::GameObject* kx_NetworkHelper::FindPlayerRoot(int viewID) const {
    net::NetworkView* view = FindPlayerView(viewID);
    return view ? &view->transform().root().gameObject() : nullptr;
}

net::NetworkView* kx_NetworkHelper::GetNetworkView(eng::GameObject& object) {
    if (auto* view = object.GetComponent<net::NetworkView>()) return view;
    return object.GetComponentInChildren<net::NetworkView>(true);
}
