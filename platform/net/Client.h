#pragma once
// One peer's connection to the room service, engine-free: connection states, the lobby and its
// room list, the current room with its players and properties, remote calls, networked objects,
// state streams and custom events, all as plain data. An engine adapter binds views to game
// objects on top of this API alone:
//
//  - Call Service() once per frame (it polls the transport, delivers what arrived unless paused,
//    and keeps the ping and service-time sync going). Every listener callback runs inside
//    Service(), except the local copies below, which run inside the call that caused them.
//  - Remote calls: Rpc(viewId, method, target, args). For All, AllBuffered, a Player target that
//    is the local actor, and MasterClient on the master, OnRemoteCall runs for the local copy at
//    once, before Rpc returns; other peers get it through the service with the sender stamped.
//    The adapter dispatches RemoteCall by method name to the view's components and drops (and
//    counts) calls to unknown views or names.
//  - Networked objects: Instantiate(...) allocates a view id from the local actor's block, runs
//    OnInstantiate locally at once and sends the record; every other peer, joiners included,
//    gets OnInstantiate with the same view id. Destroy(viewId) likewise runs OnDestroy at once.
//    A leaver's objects arrive as OnDestroy when the room cleans up on leave. IsMine(viewId)
//    tells whether this peer drives the view (its owner, or the master for room objects, scene
//    views and objects of departed owners).
//  - Streams: SendStream(viewId, values) at the adapter's serialization rate; OnStream on the
//    others, unreliable and sequenced (a late record is never delivered after a newer one).
//  - Properties: SetRoomProperties / SetPlayerProperties hand a write to the service, which
//    merges it and echoes the changed keys to every member, the writer included
//    (OnRoomPropertiesUpdate / OnPlayerPropertiesUpdate). Room()->properties and
//    FindPlayer()->properties hold what the service applied. The *WithPending reads add this
//    peer's own writes still in flight, in order: read-modify-write increments use them so that
//    two increments made before the first echo both count.
//  - SetPaused(true) queues everything that arrives (never drops it) until SetPaused(false).
//    A listener that pauses inside a callback holds back every message after that one, even
//    those already received in the same Service() call; ClientSettings::pauseDeliveryOnJoin does
//    this right after OnJoinedRoom, so a joiner's replayed objects and calls wait for its scene.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Protocol.h"
#include "platform/net/StreamRecord.h"
#include "platform/net/Transport.h"
#include "platform/net/Value.h"

namespace net {

enum class ClientState : uint8_t {
    Disconnected,
    Connecting,  // transport up or coming, hello not answered yet
    Connected,   // welcomed by the service, neither in the lobby nor in a room
    InLobby,
    Joining,  // create, join or join-random sent
    InRoom,
    Leaving,
};
const char* ClientStateName(ClientState state);

struct ClientSettings {
    std::string appVersion;
    std::string region;
    double pingInterval = 1.0;     // seconds between ping exchanges while connected
    double connectTimeout = 10.0;  // seconds from Connect() to the service's welcome
    // Pause delivery right after OnJoinedRoom, so that the objects and buffered calls replayed to
    // a joiner wait (queued) until the scene that will hold them is loaded and resumes delivery.
    bool pauseDeliveryOnJoin = false;
    CodecLimits limits;
};

struct Player {
    int32_t actor = 0;
    std::string nickname;
    std::string userId;  // empty unless the room publishes user ids
    Table properties;
    bool isLocal = false;
};

// One entry of the lobby's room list.
struct RoomInfo {
    std::string name;
    int32_t playerCount = 0;
    int32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    bool hasPassword = false;  // the service checks the password; it is never published
    Table properties;          // the published subset of the room's custom properties
};

struct RoomOptions {
    uint8_t maxPlayers = 0;  // 0: as many as the service allows
    bool isOpen = true;
    bool isVisible = true;
    // Remove a leaver's networked objects (and with them the buffered calls on them).
    bool cleanupCacheOnLeave = true;
    bool publishUserId = false;
    std::string password;  // empty: none; checked by the service on join by name
    Table customProperties;
    std::vector<std::string> lobbyProperties;  // keys published to the lobby's room list
    std::vector<std::string> fixedProperties;  // keys that no write may change after creation
};

struct CurrentRoom {
    std::string name;
    int32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    bool cleanupCacheOnLeave = true;
    Table properties;
    std::vector<std::string> lobbyProperties;
    std::vector<std::string> fixedProperties;
};

struct MessageInfo {
    int32_t sender = 0;     // stamped by the service (0: the service itself)
    double serverTime = 0;  // service time when the service relayed it
    int32_t viewId = 0;
    // Calls only: the sender's roles when it sent the call (net::authority bits), stamped by the
    // service; for a local copy, this peer's roles at the call.
    uint8_t authority = 0;
};

struct RemoteCall {
    int32_t viewId = 0;
    std::string method;
    Array args;
    MessageInfo info;
};

struct ObjectRecord {
    int32_t viewId = 0;
    std::string templateName;
    core::Vector3 position;
    core::Quaternion rotation;
    int32_t owner = 0;  // 0: a room object
    int32_t creator = 0;
    Array data;
    MessageInfo info;
};

struct StreamRecord {
    int32_t viewId = 0;
    Array data;
    MessageInfo info;
};

struct CustomEvent {
    uint8_t code = 0;
    Value content;
    int32_t sender = 0;
    double serverTime = 0;
};

struct FriendInfo {
    std::string userId;
    bool isOnline = false;
    std::string room;  // empty when not in a room
};

// Every callback has an empty default; override what you need.
class ClientListener {
public:
    virtual ~ClientListener() = default;
    virtual void OnConnected() {}
    virtual void OnDisconnected(DisconnectCause cause) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {}
    virtual void OnCreatedRoom() {}
    virtual void OnJoinedRoom() {}
    virtual void OnCreateRoomFailed(OperationError error) {}
    virtual void OnJoinRoomFailed(OperationError error) {}
    virtual void OnJoinRandomFailed(OperationError error) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const Player& player) {}
    virtual void OnPlayerLeftRoom(const Player& player) {}
    virtual void OnMasterClientSwitched(const Player& newMaster) {}
    virtual void OnRoomPropertiesUpdate(const Table& changed) {}
    virtual void OnPlayerPropertiesUpdate(const Player& player, const Table& changed) {}
    // actor 0: a room write.
    virtual void OnPropertiesRefused(int32_t actor, RefuseReason reason) {}
    virtual void OnRoomFlagsChanged(bool isOpen, bool isVisible) {}
    virtual void OnRemoteCall(const RemoteCall& call) {}
    virtual void OnInstantiate(const ObjectRecord& object) {}
    virtual void OnDestroy(int32_t viewId, int32_t sender) {}
    virtual void OnStream(const StreamRecord& record) {}
    virtual void OnEvent(const CustomEvent& event) {}
    virtual void OnFriendList(const std::vector<FriendInfo>& friends) {}
};

struct ClientStats {
    uint64_t received = 0;
    uint64_t malformed = 0;  // undecodable messages from the service, dropped
    uint64_t sent = 0;
    uint64_t refusedForJoiners = 0;  // buffered calls and objects the service would not keep
    uint64_t badRecords = 0;         // stream records that did not decode, not applied
};

class RoomService;

class Client {
public:
    Client(std::unique_ptr<ClientTransport> transport, ClientSettings settings);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Listeners are not owned; remove one before it dies. Removal during a callback is safe.
    void AddListener(ClientListener& listener);
    void RemoveListener(ClientListener& listener);

    // --- connection
    void SetNickname(std::string nickname) { m_nickname = std::move(nickname); }
    const std::string& Nickname() const { return m_nickname; }
    void SetUserId(std::string userId) { m_userId = std::move(userId); }
    const std::string& UserId() const { return m_userId; }
    // Taken by the next Connect(): the lobby names the game's version and the region it wants.
    void SetAppVersion(std::string appVersion) { m_settings.appVersion = std::move(appVersion); }
    const std::string& AppVersion() const { return m_settings.appVersion; }
    void SetRegion(std::string region) { m_settings.region = std::move(region); }
    const std::string& Region() const { return m_settings.region; }
    // False (and a log line) unless disconnected.
    bool Connect();
    // Offline mode: a private service inside this client, with this peer as the only player.
    bool ConnectOffline();
    // Ends the connection at once; OnDisconnected(DisconnectByClient) runs before it returns.
    void Disconnect();
    ClientState State() const { return m_state; }
    bool IsConnected() const;  // welcomed (or offline), whatever the lobby or room state
    bool IsOfflineMode() const { return m_offline; }
    bool InLobby() const { return m_state == ClientState::InLobby; }
    bool InRoom() const { return m_state == ClientState::InRoom; }
    DisconnectCause LastDisconnectCause() const { return m_lastCause; }

    // --- lobby
    bool JoinLobby();
    bool LeaveLobby();
    const std::vector<RoomInfo>& RoomList() const { return m_roomList; }
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name, const std::string& password = {});
    // An open, visible room that is not full and has no password, whose properties equal
    // every entry of `expected` (a nil entry: the key is absent).
    bool JoinRandomRoom(const Table& expected = {}, uint8_t maxPlayers = 0);
    bool LeaveRoom();
    bool FindFriends(const std::vector<std::string>& userIds);

    // --- the current room (nullptr / empty / 0 when not in a room)
    const CurrentRoom* Room() const { return InRoom() ? &m_room : nullptr; }
    int32_t LocalActor() const { return InRoom() ? m_localActor : 0; }
    int32_t MasterActor() const { return InRoom() ? m_master : 0; }
    bool IsMasterClient() const { return InRoom() && m_master == m_localActor; }
    // Ascending actor numbers: the room's stable player order.
    const std::vector<Player>& Players() const { return m_players; }
    const Player* FindPlayer(int32_t actor) const;
    const Player* LocalPlayer() const { return FindPlayer(LocalActor()); }
    // Confirmed values with this peer's writes still in flight laid over them, in order.
    Table RoomPropertiesWithPending() const;
    Table PlayerPropertiesWithPending(int32_t actor) const;

    // Writes with an optional compare-and-set: the write applies only if every key of
    // `expected` holds that value now (nil: absent). False when not sent (not in a room,
    // another player's table, a value the codec refuses).
    bool SetRoomProperties(const Table& changes, const Table* expected = nullptr);
    bool SetPlayerProperties(int32_t actor, const Table& changes, const Table* expected = nullptr);
    bool SetLocalPlayerProperties(const Table& changes, const Table* expected = nullptr);
    // Master only.
    bool SetRoomOpen(bool isOpen);
    bool SetRoomVisible(bool isVisible);
    bool SetMasterClient(int32_t actor);

    // --- views, calls, objects, streams, events
    // The next unused view id of the local actor's block; 0 when not in a room.
    int32_t AllocateViewId();
    bool Rpc(int32_t viewId, std::string_view method, RpcTarget target, const Array& args = {});
    bool RpcTo(int32_t viewId, std::string_view method, int32_t actor, const Array& args = {});
    // Returns the new view id, or 0 when not sent. Room objects: master only, owned by the room.
    int32_t Instantiate(const std::string& templateName, core::Vector3 position, core::Quaternion rotation,
                        Array data = {}, bool roomObject = false);
    // The owner (or, for room objects, scene views and departed owners, the master) may destroy.
    bool Destroy(int32_t viewId);
    // Only for views IsMine() says this peer drives; others' records would be dropped anyway.
    // `precision` quantises vector3 values by position (per value; see StreamRecord.h). The record
    // is encoded into the client's own buffers: a steady stream sends without allocating.
    bool SendStream(int32_t viewId, const Array& data, std::span<const FieldPrecision> precision = {});
    // The same for a record held in a Value (an array), as StreamWriter::Record() gives it.
    bool SendStream(int32_t viewId, const Value& record, std::span<const FieldPrecision> precision = {});
    // A custom event to a receiver group, or to the listed actors when the list is not empty.
    // Unlike calls there is no local copy: with All (or the own actor listed) the sender gets
    // OnEvent back through the service, in order with everything else.
    bool RaiseEvent(uint8_t code, Value content, EventReceivers receivers = EventReceivers::Others,
                    const std::vector<int32_t>& targetActors = {});
    // Networked objects known in the room, by view id (scene views are not listed).
    const ObjectRecord* FindObject(int32_t viewId) const;
    const std::map<int32_t, ObjectRecord>& Objects() const { return m_objects; }
    // The view's owner: the object's owner actor, 0 for room objects and scene views, -1 unknown.
    int32_t ViewOwner(int32_t viewId) const;
    // Whether this peer drives the view: it owns it, or it is the master and the owner is the
    // room or no longer in the room.
    bool IsMine(int32_t viewId) const;
    // The net::authority bits `actor` holds on the view as this peer sees the room now.
    uint8_t AuthorityOf(int32_t actor, int32_t viewId) const;

    // --- delivery and time
    void Service();
    // Sends what this frame queued on the wire (the engine adapter calls it after the streams).
    void Flush();
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    size_t QueuedCount() const { return m_queue.size(); }
    // Service time in seconds, synchronised from ping exchanges; never goes back.
    double ServerTime() const;
    // Round-trip time in milliseconds (mean of the last few exchanges).
    int Ping() const;
    const ClientStats& Stats() const { return m_stats; }

private:
    struct PendingWrite {
        int32_t writeId;
        int32_t actor;  // 0: room
        Table changes;
    };

    ClientTransport& Transport() const;
    bool SendOp(Op op, std::vector<Value> args);
    void StartConnection();
    void OnTransportConnected();
    void OnTransportReceived(Channel channel, std::span<const uint8_t> bytes);
    void OnTransportDisconnected(DisconnectCause cause);
    void Dispatch(Message& m);
    void DispatchRoom(Message& m);
    void OnJoinedRoomMessage(const Message& m);
    void OnOperationFailed(const Message& m);
    void OnPong(const Message& m);
    void ClearRoom();
    void SetState(ClientState state) { m_state = state; }
    bool RequireRoom(const char* what) const;
    // Encodes into m_sendBytes and sends: for the messages sent all the time (pings).
    bool SendValues(Op op, std::span<const Value* const> args);
    Player* MutablePlayer(int32_t actor);
    void DropPending(int32_t writeId);
    void DeliverLocalCall(int32_t viewId, std::string_view method, const Array& args);
    void Notify(const std::function<void(ClientListener&)>& f);

    std::unique_ptr<ClientTransport> m_transport;
    std::unique_ptr<ClientTransport> m_offlineTransport;
    ClientSettings m_settings;
    ClientTransport::Handlers m_handlers;
    std::vector<ClientListener*> m_listeners;
    int m_notifyDepth = 0;
    int m_receiveDepth = 0;
    Message m_incoming;                  // the message being handled; its memory is reused
    Message m_incomingStream;            // the same for stream records, whose arguments keep their shape
    std::vector<uint8_t> m_sendBytes;    // the encoding of the last upkeep message sent
    std::vector<uint8_t> m_recordBytes;  // the last stream record sent, compact
    Value m_recordValue{std::string()};  // the same as the message argument
    Array m_recordValues;                // the last stream record received, decoded

    std::string m_nickname;
    std::string m_userId;
    ClientState m_state = ClientState::Disconnected;
    bool m_offline = false;
    bool m_transportUp = false;
    DisconnectCause m_lastCause = DisconnectCause::None;
    DisconnectCause m_refusedCause = DisconnectCause::None;
    double m_connectStarted = 0;
    Op m_joinOp = Op::JoinRoom;
    ClientState m_stateBeforeJoin = ClientState::Connected;

    std::vector<RoomInfo> m_roomList;
    CurrentRoom m_room;
    std::vector<Player> m_players;
    int32_t m_localActor = 0;
    int32_t m_master = 0;
    int32_t m_nextViewIndex = 1;
    std::map<int32_t, ObjectRecord> m_objects;
    std::deque<PendingWrite> m_pending;
    int32_t m_nextWriteId = 1;

    bool m_paused = false;
    std::deque<Message> m_queue;

    double m_nextPing = 0;
    double m_timeOffset = 0;
    bool m_timeSynced = false;
    mutable double m_lastServerTime = 0;
    // A handful each, oldest dropped from the front; vectors with room kept, so pings allocate nothing.
    std::vector<double> m_rttSamples;                        // seconds, newest last
    std::vector<std::pair<double, double>> m_offsetSamples;  // (rtt, offset)
    ClientStats m_stats;
};

}  // namespace net
