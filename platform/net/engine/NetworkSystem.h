#pragma once
// The room service in a world: owns the world's net::Client, delivers what arrived once per
// frame (before Update), binds views to game objects, creates and removes networked objects,
// dispatches remote calls by name to the view's components, forwards callbacks to behaviours
// (NetworkCallbacks), and sends the state streams of this peer's views at the serialization
// rate after LateUpdate. The wire is chosen by whoever installs it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/World.h"
#include "platform/net/Client.h"
#include "platform/net/StreamData.h"
#include "platform/net/engine/Rpc.h"

namespace net {

class NetworkCallbacks;
class StreamObserver;
class NetworkView;

struct NetworkStats {
    uint64_t callsDelivered = 0;
    uint64_t callsToUnknownView = 0;    // no such view here (never made, or destroyed)
    uint64_t callsToUnknownMethod = 0;  // the view's components have no handler of that name
    uint64_t callsWithBadArguments = 0;
    uint64_t callsRefusedByRule = 0;  // the sender broke the handler's rule (master only, ...)
    uint64_t streamsSent = 0;
    uint64_t streamsReceived = 0;
    uint64_t streamsToUnknownView = 0;
    uint64_t objectsCreated = 0;
    uint64_t objectsFailed = 0;  // a record whose template could not be made here
};

class NetworkSystem final : public eng::WorldSystem, private ClientListener {
public:
    NetworkSystem(eng::World& world, std::unique_ptr<ClientTransport> transport, ClientSettings settings);
    ~NetworkSystem() override;

    // Adds the system to `world` with this wire. A world has one: a second call keeps the first
    // (with a warning). Without a transport the client can only go offline.
    static NetworkSystem& Install(eng::World& world, std::unique_ptr<ClientTransport> transport,
                                  ClientSettings settings = {});
    static NetworkSystem& InstallOffline(eng::World& world);
    static NetworkSystem* Of(eng::World& world);

    Client& GetClient() { return *m_client; }
    const Client& GetClient() const { return *m_client; }
    eng::World& GetWorld() const { return m_world; }

    // State records per second for this peer's views.
    void SetSerializationRate(double perSecond);
    double SerializationRate() const { return m_rate; }

    // Networked objects. Room objects are owned by the room (master only).
    eng::GameObject* Instantiate(const std::string& templateName, core::Vector3 position,
                                 core::Quaternion rotation, Array data = {}, bool roomObject = false);
    bool Destroy(eng::GameObject& object);
    bool Destroy(NetworkView& view);

    NetworkView* FindView(int32_t viewId) const;
    const NetworkStats& Stats() const { return m_stats; }

    // --- frame hooks
    void OnNetworkReceive() override;
    void OnLateFrame() override;
    void OnSceneLoaded(const std::string& sceneName) override;

    // --- used by NetworkView
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);

private:
    // ClientListener
    void OnConnected() override;
    void OnDisconnected(DisconnectCause cause) override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override;
    void OnCreatedRoom() override;
    void OnJoinedRoom() override;
    void OnCreateRoomFailed(OperationError error) override;
    void OnJoinRoomFailed(OperationError error) override;
    void OnJoinRandomFailed(OperationError error) override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const Player& player) override;
    void OnPlayerLeftRoom(const Player& player) override;
    void OnMasterClientSwitched(const Player& newMaster) override;
    void OnRoomPropertiesUpdate(const Table& changed) override;
    void OnPlayerPropertiesUpdate(const Player& player, const Table& changed) override;
    void OnPropertiesRefused(int32_t actor, RefuseReason reason) override;
    void OnRoomFlagsChanged(bool isOpen, bool isVisible) override;
    void OnRemoteCall(const RemoteCall& call) override;
    void OnInstantiate(const ObjectRecord& object) override;
    void OnDestroy(int32_t viewId, int32_t sender) override;
    void OnStream(const StreamRecord& record) override;
    void OnEvent(const CustomEvent& event) override;
    void OnFriendList(const std::vector<FriendInfo>& friends) override;

    template <typename F>
    void ForEachCallbackTarget(const char* what, F&& f);
    void RemoveNetworkObjects();
    void SendDueStreams();
    void SendStreams();
    NetworkMessageInfo InfoFor(const MessageInfo& info, NetworkView* view, uint8_t authority) const;
    void Drop(uint64_t& counter, const std::string& line);

    struct CallbackTarget {
        eng::Ref<eng::Component> component;
        NetworkCallbacks* callbacks;
    };

    eng::World& m_world;
    std::unique_ptr<Client> m_client;
    std::map<int32_t, eng::Ref<NetworkView>> m_views;
    std::vector<CallbackTarget> m_targets;
    uint64_t m_targetsScannedAt = UINT64_MAX;
    double m_rate = kDefaultSerializationRate;
    double m_nextSend = 0;
    std::map<int32_t, Array> m_lastSent;  // UnreliableOnChange views
    // Kept for their memory between ticks and records.
    std::vector<std::pair<int32_t, eng::Ref<NetworkView>>> m_sendViews;
    std::vector<StreamObserver*> m_sendObservers, m_readObservers;
    StreamWriter m_writer;
    bool m_reading = false;
    NetworkStats m_stats;
    uint64_t m_dropLines = 0;
};

}  // namespace net
