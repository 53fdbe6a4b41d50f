#pragma once
// Private to the room service: its connections, rooms and the handlers shared by
// RoomService.cpp (connections, lobby, room membership) and ServiceRoom.cpp (what happens
// inside a room).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/Protocol.h"
#include "platform/net/RoomService.h"

namespace net {

// How long after a master switch the former master's view messages count as in flight.
inline constexpr double kRoleSwitchGrace = 2.0;

struct ServiceMember {
    int32_t actor = 0;
    ConnectionId connection = 0;
    std::string nickname;
    std::string userId;
    Table properties;
};

struct ServiceObject {
    int32_t owner = 0;  // 0: a room object, controlled by the current master
    int32_t creator = 0;
};

// What a joiner is sent after the room state, in the order it happened.
struct CacheEntry {
    enum class Kind : uint8_t { Instantiate, Call, SceneDestroy };
    Kind kind;
    int32_t viewId;
    std::vector<uint8_t> bytes;
};
// The memory an entry of `messageBytes` takes: the message, the entry and the allocator's share.
inline size_t EntryCost(size_t messageBytes) {
    return messageBytes + sizeof(CacheEntry) + 16;
}

struct ServiceRoom {
    std::string name;
    uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    bool cleanupOnLeave = true;
    bool publishUserId = false;
    std::string password;
    Table properties;
    std::vector<std::string> lobbyKeys;
    std::vector<std::string> fixedKeys;
    std::vector<ServiceMember> members;  // ascending actor numbers
    int32_t nextActor = 1;
    int32_t master = 0;
    int32_t previousMaster = 0;  // and since when the present one holds the role
    double masterSince = 0;
    std::unordered_map<int32_t, ServiceObject> objects;
    std::unordered_set<int32_t> destroyedSceneViews;
    std::vector<CacheEntry> cache;
    size_t cacheBytes = 0;  // of the entries (see EntryCost)
    size_t stateBytes = 0;  // of the join state as last encoded
    size_t bufferedCalls = 0;

    ServiceMember* FindMember(int32_t actor);
    bool IsFixedKey(const std::string& key) const;
    bool IsLobbyKey(const std::string& key) const;
    bool HasPassword() const { return !password.empty(); }
    bool IsFull() const { return members.size() >= maxPlayers; }
};

struct ServiceConnection {
    ConnectionId id = 0;
    bool ready = false;  // said hello with a served version
    double connectedAt = 0;
    std::string nickname;
    std::string userId;
    std::string region;
    bool inLobby = false;
    ServiceRoom* room = nullptr;  // non-owning; the room list owns rooms
    int32_t actor = 0;
    uint32_t badMessages = 0;
};

struct RoomService::Impl {
    Impl(ServiceOutput& output, ServiceSettings settings) : output(output), settings(std::move(settings)) {}

    ServiceOutput& output;
    ServiceSettings settings;
    ServiceStats stats;
    // The message being handled and the encoding of the last relayed stream record, kept for
    // their memory: relaying a steady stream allocates nothing.
    Message incoming;
    Message incomingStream;  // stream records, whose arguments keep their shape
    int handling = 0;
    std::vector<uint8_t> streamBytes, upkeepBytes;
    double now = 0;
    std::unordered_map<ConnectionId, ServiceConnection> connections;
    std::vector<std::unique_ptr<ServiceRoom>> rooms;  // creation order: the room list's order
    std::unordered_map<std::string, ServiceRoom*> roomsByName;
    std::set<ConnectionId> lobby;
    bool roomListDirty = false;
    double nextRoomList = 0;
    double nextHelloSweep = 0;
    uint64_t generatedNames = 0;
    size_t heldBytes = 0;  // every room's cacheBytes and stateBytes

    // --- output (RoomService.cpp)
    void Send(ConnectionId to, Channel channel, const std::vector<uint8_t>& bytes);
    void Send(ConnectionId to, Ev ev, std::vector<Value> args);
    // Encodes once and sends to every member except `except` (0: nobody excepted).
    void Broadcast(ServiceRoom& room, Ev ev, std::vector<Value> args, int32_t except = 0);
    void BroadcastBytes(ServiceRoom& room, Channel channel, const std::vector<uint8_t>& bytes,
                        int32_t except);
    std::vector<uint8_t> Encode(Ev ev, std::vector<Value> args);
    // Counts a malformed or forbidden message; closes the connection past the limit.
    void Bad(ServiceConnection& c, bool malformed, const char* what);
    void Dropped() { ++stats.dropped; }
    void CloseConnection(ConnectionId id, DisconnectCause cause, const char* text);

    // --- connections, lobby and membership (RoomService.cpp)
    void Handle(ServiceConnection& c, const Message& m);
    void OnHello(ServiceConnection& c, const Message& m);
    void OnCreateRoom(ServiceConnection& c, const Message& m);
    void OnJoinRoom(ServiceConnection& c, const Message& m);
    void OnJoinRandom(ServiceConnection& c, const Message& m);
    void OnFindFriends(ServiceConnection& c, const Message& m);
    void Fail(ServiceConnection& c, Op op, OperationError error);
    // Adds c to the room; when the join state cannot be sent (it outgrew a message), the join
    // fails as `op` with RoomFull and a room made for it goes again.
    void EnterRoom(ServiceConnection& c, ServiceRoom& room, Op op);
    std::vector<Value> JoinState(const ServiceRoom& room, int32_t joiner, int32_t master) const;
    // Re-measures the room's join state; false (and nothing changed) when it no longer fits one
    // message or its growth would pass the service's budget.
    bool UpdateStateBytes(ServiceRoom& room);
    // Whether the service may hold `more` bytes; counts a refusal when not.
    bool HeldFits(size_t more);
    void LeaveRoom(ServiceConnection& c, bool notifyLeaver);
    void RemoveRoom(ServiceRoom& room);
    void SendRoomList(ConnectionId to);
    Value RoomListValue() const;
    Table PlayerTable(const ServiceRoom& room, const ServiceMember& m) const;
    // Property values must still fit the codec when nested inside room lists and join states.
    bool PropertiesFit(const Table& changes) const;

    // --- inside a room (ServiceRoom.cpp)
    void OnSetRoomProperties(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnSetPlayerProperties(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnSetRoomFlags(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnSetMasterClient(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnRpc(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnInstantiate(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnDestroy(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnStream(ServiceConnection& c, ServiceRoom& room, const Message& m);
    void OnRaiseEvent(ServiceConnection& c, ServiceRoom& room, const Message& m);
    // Whether the view exists in the room (a live object, or a scene view not destroyed).
    bool ViewExists(const ServiceRoom& room, int32_t viewId) const;
    // A forbidden message about a view: counted against the sender (Bad), unless the sender was
    // the master until a moment ago and the message may have left before the switch.
    void Unauthorised(ServiceConnection& c, ServiceRoom& room, const char* what);
    // The actor whose peer drives the view: its owner while present, otherwise the master.
    int32_t Controller(ServiceRoom& room, int32_t viewId);
    // The authority bits of `actor` on the view right now (see net::authority).
    uint8_t Authority(ServiceRoom& room, int32_t actor, int32_t viewId);
    void EraseViewFromCache(ServiceRoom& room, int32_t viewId);
    // Whether a record of `bytes` more still fits the room's and the service's bounds.
    bool CacheHasRoom(const ServiceRoom& room, size_t bytes);
    void AddToCache(ServiceRoom& room, CacheEntry entry);
    void RemoveObjectsOf(ServiceRoom& room, int32_t actor);
    void SetMaster(ServiceRoom& room, int32_t actor);
};

}  // namespace net
