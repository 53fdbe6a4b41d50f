#pragma once
// The room service's callbacks for behaviours. A behaviour that also derives from
// NetworkCallbacks is called for each of them while it is enabled and its object active, in
// the order objects were created. Every callback has an empty default.
//
//   class kx_Lobby : public kx_GameBehaviour, public net::NetworkCallbacks {
//       void OnJoinedRoom() override { ... }
//   };
#include <cstdint>
#include <vector>

#include "platform/net/Client.h"

namespace net {

class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    // The service welcomed this client. OnConnectedToMaster follows at once: there is no
    // separate master server, the welcome is both.
    virtual void OnConnected() {}
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause cause) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {}
    virtual void OnCreatedRoom() {}
    virtual void OnJoinedRoom() {}
    virtual void OnLeftRoom() {}
    virtual void OnCreateRoomFailed(OperationError error) {}
    virtual void OnJoinRoomFailed(OperationError error) {}
    virtual void OnJoinRandomFailed(OperationError error) {}
    virtual void OnPlayerEnteredRoom(const Player& player) {}
    virtual void OnPlayerLeftRoom(const Player& player) {}
    virtual void OnMasterClientSwitched(const Player& newMaster) {}
    virtual void OnRoomPropertiesUpdate(const Table& changed) {}
    virtual void OnPlayerPropertiesUpdate(const Player& player, const Table& changed) {}
    // actor 0: a room write.
    virtual void OnPropertiesRefused(int32_t actor, RefuseReason reason) {}
    virtual void OnRoomFlagsChanged(bool isOpen, bool isVisible) {}
    virtual void OnEvent(const CustomEvent& event) {}
    virtual void OnFriendListUpdate(const std::vector<FriendInfo>& friends) {}
};

}  // namespace net
