#pragma once
// Game code's way to the room service of the current world (the world being stepped). Without
// a NetworkSystem in the world every query answers "not connected" and every operation logs a
// warning and does nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/net/Client.h"

namespace eng {
class GameObject;
}

namespace net {

class NetworkSystem;
class NetworkView;

class Network {
public:
    static NetworkSystem* System();
    static Client* GetClient();

    // --- connection
    // Connects with this app version (the service refuses another one with InvalidVersion).
    static bool Connect(const std::string& appVersion);
    static bool ConnectToRegion(const std::string& region);
    static void Disconnect();
    // On: a private room service in this peer (offline mode); off: leaves it.
    static bool SetOfflineMode(bool offline);
    static bool IsOfflineMode();
    static ClientState State();
    static bool IsConnected();
    static bool InLobby();
    static bool InRoom();
    static DisconnectCause LastDisconnectCause();
    static std::string NickName();
    static void SetNickName(const std::string& nickname);
    static std::string UserId();
    static void SetUserId(const std::string& userId);

    // --- lobby and rooms
    static bool JoinLobby();
    static bool LeaveLobby();
    static std::vector<RoomInfo> RoomList();
    static bool CreateRoom(const std::string& name, const RoomOptions& options);
    static bool JoinRoom(const std::string& name, const std::string& password = {});
    static bool JoinRandomRoom(const Table& expected = {}, uint8_t maxPlayers = 0);
    static bool LeaveRoom();
    static bool FindFriends(const std::vector<std::string>& userIds);

    // --- the current room (nullptr / empty / 0 outside a room)
    static const CurrentRoom* Room();
    static const std::vector<Player>& Players();
    static const Player* LocalPlayer();
    static const Player* MasterClient();
    static const Player* FindPlayer(int32_t actor);
    static int32_t LocalActor();
    static bool IsMasterClient();
    static Table RoomPropertiesWithPending();
    static Table PlayerPropertiesWithPending(int32_t actor);
    static bool SetRoomProperties(const Table& changes, const Table* expected = nullptr);
    static bool SetLocalPlayerProperties(const Table& changes, const Table* expected = nullptr);
    static bool SetRoomOpen(bool isOpen);
    static bool SetRoomVisible(bool isVisible);
    static bool SetMasterClient(int32_t actor);
    static bool RaiseEvent(uint8_t code, Value content, EventReceivers receivers = EventReceivers::Others,
                           const std::vector<int32_t>& targetActors = {});

    // --- networked objects
    static eng::GameObject* Instantiate(const std::string& templateName, core::Vector3 position,
                                        core::Quaternion rotation, Array data = {});
    static eng::GameObject* InstantiateRoomObject(const std::string& templateName, core::Vector3 position,
                                                  core::Quaternion rotation, Array data = {});
    static bool Destroy(eng::GameObject& object);
    static bool Destroy(NetworkView& view);
    static NetworkView* FindView(int32_t viewId);

    // --- delivery and time
    static void SetPaused(bool paused);
    static bool IsPaused();
    static double ServerTime();
    static int Ping();
    static double SerializationRate();
    static void SetSerializationRate(double perSecond);
};

}  // namespace net
