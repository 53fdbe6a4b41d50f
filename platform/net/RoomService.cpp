/*
 * Runs the room service's connection lifecycle: it admits connections, decodes and dispatches
 * their messages, creates, finds and fills rooms, and sends the results through the output it was
 * given. The public entry points store the caller's time in the shared state, so handlers read one
 * `now` for a whole event. A message goes from OnMessage through Handle to one operation handler;
 * entering and leaving a room go through EnterRoom and LeaveRoom, which keep members, master,
 * lobby and the held-byte total in step. That total charges rooms for their encoded join state and
 * cached bytes against one budget. Closing a connection destroys its record, so code that may have
 * closed one must return without touching it again.
 */
#include "platform/net/RoomService.h"

#include <unistd.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/net/ServiceState.h"

namespace net {

namespace {

// Counts levels of nesting: a scalar, a nil or an empty container is 1, and each container around
// it adds one. The array [[7]] gives 3: one for the 7 and one for each array.
size_t ValueDepth(const Value& v) {
    size_t deepest = 0;
    if (const Array* a = v.AsArray()) {
        for (const Value& e : *a) deepest = std::max(deepest, ValueDepth(e));
        return deepest + 1;
    }
    if (const Table* t = v.AsTable()) {
        for (size_t i = 0; i < t->Size(); ++i) deepest = std::max(deepest, ValueDepth(t->ValueAt(i)));
        return deepest + 1;
    }
    return 1;
}

// A value that is not an array, such as a nil for an omitted argument, gives an empty list and
// leaves `ok` alone. `ok` is only ever cleared, so one flag started as true can cover several
// lists. A single non-string discards the whole list.
std::vector<std::string> StringList(const Value& v, bool& ok) {
    std::vector<std::string> out;
    if (const Array* a = v.AsArray()) {
        for (const Value& e : *a) {
            if (!e.AsString()) {
                ok = false;
                return {};
            }
            out.push_back(*e.AsString());
        }
    }
    return out;
}

Array ToArray(const std::vector<std::string>& list) {
    Array a;
    a.reserve(list.size());
    for (const std::string& s : list) a.emplace_back(s);
    return a;
}

// Compares without an early exit, so the time taken says nothing about the password.
bool SamePassword(const std::string& a, const std::string& b) {
    // The lengths take part because the shorter string is read as zeros past its end: "a" and "a"
    // followed by a zero byte agree in every position, but 1 ^ 2 = 3 already makes the result
    // unequal.
    unsigned diff = static_cast<unsigned>(a.size() ^ b.size());
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

// Room creation needs this much of the service's budget left, beyond what the room will hold.
constexpr size_t kRoomReserveBytes = 4096;

// Properties of the room list entry, the join state and the echoes sit this deep at most.
constexpr size_t kPropertyNesting = 3;

}  // namespace

// Binary search, which relies on `members` being sorted by actor: EnterRoom appends rising numbers
// and LeaveRoom erases without reordering. The result points into the list, so it must not be kept
// across a join or a leave.
ServiceMember* ServiceRoom::FindMember(int32_t actor) {
    auto it = std::lower_bound(members.begin(), members.end(), actor,
                               [](const ServiceMember& m, int32_t a) { return m.actor < a; });
    return it != members.end() && it->actor == actor ? &*it : nullptr;
}

bool ServiceRoom::IsFixedKey(const std::string& key) const {
    return std::find(fixedKeys.begin(), fixedKeys.end(), key) != fixedKeys.end();
}

bool ServiceRoom::IsLobbyKey(const std::string& key) const {
    return std::find(lobbyKeys.begin(), lobbyKeys.end(), key) != lobbyKeys.end();
}

// --- RoomService -------------------------------------------------------------------------

RoomService::RoomService(ServiceOutput& output, ServiceSettings settings)
    : m_impl(std::make_unique<Impl>(output, std::move(settings))) {}

// Defined here, where Impl is a complete type, because the unique_ptr needs that to delete it.
RoomService::~RoomService() = default;

void RoomService::OnConnect(ConnectionId connection, double now) {
    Impl& s = *m_impl;
    s.now = now;
    // A refused connection gets no record, so whatever it still sends is ignored by OnMessage. The
    // refusal is sent before Close, while the connection can still carry it.
    if (s.connections.size() >= s.settings.maxConnections) {
        s.Send(connection, Ev::Refused, {static_cast<uint8_t>(DisconnectCause::ServerFull), "server full"});
        s.output.Close(connection, DisconnectCause::ServerFull);
        return;
    }
    // Until OnHello marks the record ready, Handle accepts only Ping and Hello from it, and Tick
    // closes it once helloTimeout has passed since `connectedAt`.
    ServiceConnection c;
    c.id = connection;
    c.connectedAt = now;
    s.connections[connection] = std::move(c);
}

void RoomService::OnMessage(ConnectionId connection, Channel channel, std::span<const uint8_t> bytes,
                            double now) {
    Impl& s = *m_impl;
    s.now = now;
    auto it = s.connections.find(connection);
    if (it == s.connections.end()) return;  // closed already; its last packets are void
    // Counted before decoding, so malformed messages are part of the received total.
    ++s.stats.received;
    Message nested;
    // The first byte only picks a buffer here; DecodeMessageInto is what validates it. Streams
    // have a message of their own so that its memory keeps the shape of a stream from frame to
    // frame and is not reshaped by other operations.
    const bool stream = !bytes.empty() && bytes[0] == static_cast<uint8_t>(Op::Stream);
    // `handling` above zero means the output called back into OnMessage while a handler is
    // running. That handler still reads its arguments from a shared message, so the inner call
    // decodes into a local one instead of overwriting them.
    Message& m = s.handling > 0 ? nested : stream ? s.incomingStream : s.incoming;
    if (!DecodeMessageInto(Direction::ToService, bytes, m, s.settings.limits)) {
        // Bad may close the connection and erase the record behind `it`, hence the immediate
        // return.
        s.Bad(it->second, true, "malformed message");
        return;
    }
    // Not null: decoding has just succeeded, which requires a code declared for this direction.
    const MessageSpec* spec = FindMessageSpec(Direction::ToService, m.code);
    if (spec->channel != channel) {
        s.Bad(it->second, true, "message on the wrong channel");
        return;
    }
    ++s.handling;
    // The handler may end the connection, so `it` is not used after this call.
    s.Handle(it->second, m);
    --s.handling;
}

// The transport has already lost this client, so nothing is sent to it and Close is not called.
// After CloseConnection the record is gone and this does nothing. The room is left first because
// LeaveRoom works on the record erased last.
void RoomService::OnDisconnect(ConnectionId connection, double now) {
    Impl& s = *m_impl;
    s.now = now;
    auto it = s.connections.find(connection);
    if (it == s.connections.end()) return;
    s.LeaveRoom(it->second, false);
    s.lobby.erase(connection);
    s.connections.erase(it);
}

void RoomService::Tick(double now) {
    Impl& s = *m_impl;
    s.now = now;
    if (now >= s.nextHelloSweep) {
        // Scanning all connections on each tick would be wasteful; the price is that a silent
        // connection can outlive its timeout by about a quarter of a second plus the tick spacing.
        s.nextHelloSweep = now + 0.25;
        // Collected first and closed afterwards, since CloseConnection erases from the map being
        // iterated.
        std::vector<ConnectionId> late;
        for (const auto& [id, c] : s.connections) {
            if (!c.ready && now - c.connectedAt > s.settings.helloTimeout) late.push_back(id);
        }
        for (ConnectionId id : late)
            s.CloseConnection(id, DisconnectCause::ServerTimeout, "no hello in time");
    }
    // Changes only set the flag, so a burst of joins and leaves within one interval costs the
    // lobby a single list. The flag is cleared even when the lobby is empty, because a client
    // entering it later gets a fresh list at once from Handle.
    if (s.roomListDirty && now >= s.nextRoomList) {
        s.roomListDirty = false;
        s.nextRoomList = now + s.settings.roomListInterval;
        if (!s.lobby.empty()) {
            std::vector<uint8_t> bytes = s.Encode(Ev::RoomList, {s.RoomListValue()});
            for (ConnectionId id : s.lobby) s.Send(id, Channel::Reliable, bytes);
        }
    }
}

// A quarter of physical memory, or 1 GiB when the system does not report its size. Dividing before
// multiplying keeps the product small and loses at most three pages: 1,000,003 pages of 4096 bytes
// give 250,000 * 4096 = 1,024,000,000.
size_t DefaultHeldBytes() {
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return size_t{1} << 30;
    return static_cast<size_t>(pages) / 4 * static_cast<size_t>(pageSize);
}

// The sum charged against maxHeldBytes, made of encoded sizes per room; it is not a measurement of
// memory in use. RoomMemoryBytes estimates that separately.
size_t RoomService::HeldBytes() const {
    return m_impl->heldBytes;
}

const ServiceStats& RoomService::Stats() const {
    return m_impl->stats;
}
size_t RoomService::RoomCount() const {
    return m_impl->rooms.size();
}
size_t RoomService::ConnectionCount() const {
    return m_impl->connections.size();
}

// An estimate for one room, 0 when no room has the name. It walks and encodes the room's contents
// on each call and plays no part in the budget.
size_t RoomService::RoomMemoryBytes(std::string_view roomName) const {
    auto it = m_impl->roomsByName.find(std::string(roomName));
    if (it == m_impl->roomsByName.end()) return 0;
    const ServiceRoom& r = *it->second;
    auto tableBytes = [](const Table& t) {
        // Nested values have no direct size, so the encoded length stands in for their content and
        // each entry adds its key and value objects. A table that cannot be encoded counts as 0.
        auto bytes = EncodeToBytes(Value(t));
        return bytes ? bytes->size() + t.Size() * (sizeof(std::string) + sizeof(Value)) : 0;
    };
    size_t total = sizeof(ServiceRoom) + r.name.capacity() + r.password.capacity() + tableBytes(r.properties);
    for (const ServiceMember& m : r.members) {
        total +=
            sizeof(ServiceMember) + m.nickname.capacity() + m.userId.capacity() + tableBytes(m.properties);
    }
    for (const CacheEntry& e : r.cache) total += sizeof(CacheEntry) + e.bytes.capacity();
    // Two pointers per entry approximate the overhead of a hash map node.
    total += r.objects.size() * (sizeof(int32_t) + sizeof(ServiceObject) + 2 * sizeof(void*));
    total += r.destroyedSceneViews.size() * (sizeof(int32_t) + 2 * sizeof(void*));
    for (const std::string& k : r.lobbyKeys) total += sizeof(std::string) + k.capacity();
    for (const std::string& k : r.fixedKeys) total += sizeof(std::string) + k.capacity();
    return total;
}

// --- output ------------------------------------------------------------------------------

std::vector<uint8_t> RoomService::Impl::Encode(Ev ev, std::vector<Value> args) {
    auto bytes = EncodeMessage(ev, std::move(args), settings.limits);
    if (!bytes) {
        // Every input was checked on the way in, so this is a fault of ours: say so loudly.
        core::LogError("room service: could not encode " +
                       std::string(FindMessageSpec(Direction::ToClient, static_cast<uint8_t>(ev))->name));
        return {};
    }
    return std::move(*bytes);
}

void RoomService::Impl::Send(ConnectionId to, Channel channel, const std::vector<uint8_t>& bytes) {
    // Encode returns an empty buffer on failure, so a message that could not be encoded is neither
    // sent nor counted.
    if (bytes.empty()) return;
    ++stats.sent;
    output.Send(to, channel, bytes);
}

void RoomService::Impl::Send(ConnectionId to, Ev ev, std::vector<Value> args) {
    const MessageSpec* spec = FindMessageSpec(Direction::ToClient, static_cast<uint8_t>(ev));
    Send(to, spec->channel, Encode(ev, std::move(args)));
}

// Encoded once and the same bytes go to each member. `except` is an actor number, not a connection
// id.
void RoomService::Impl::Broadcast(ServiceRoom& room, Ev ev, std::vector<Value> args, int32_t except) {
    const MessageSpec* spec = FindMessageSpec(Direction::ToClient, static_cast<uint8_t>(ev));
    BroadcastBytes(room, spec->channel, Encode(ev, std::move(args)), except);
}

void RoomService::Impl::BroadcastBytes(ServiceRoom& room, Channel channel, const std::vector<uint8_t>& bytes,
                                       int32_t except) {
    for (const ServiceMember& m : room.members) {
        if (m.actor != except) Send(m.connection, channel, bytes);
    }
}

// Counts one offence and closes the connection when the count reaches maxBadMessages: with a limit
// of 3, the third one closes it. `c` may be destroyed on return, so callers must return without
// using it or anything taken from it.
void RoomService::Impl::Bad(ServiceConnection& c, bool malformed, const char* what) {
    ++(malformed ? stats.malformed : stats.forbidden);
    if (++c.badMessages < settings.maxBadMessages) return;
    core::LogWarning("room service: closing connection " + std::to_string(c.id) +
                     " after repeated bad messages (" + what + ")");
    ++stats.closedForAbuse;
    CloseConnection(c.id, DisconnectCause::ProtocolViolation, "too many bad messages");
}

// The order matters: the room is left while the record exists, the reason is sent before the
// close, and the record is erased before output.Close, so that an OnDisconnect raised from inside
// Close finds nothing left to do. `id` is a copy and outlives the record.
void RoomService::Impl::CloseConnection(ConnectionId id, DisconnectCause cause, const char* text) {
    auto it = connections.find(id);
    if (it == connections.end()) return;
    LeaveRoom(it->second, false);
    lobby.erase(id);
    Send(id, Ev::Refused, {static_cast<uint8_t>(cause), text});
    connections.erase(it);
    output.Close(id, cause);
}

// --- dispatch ----------------------------------------------------------------------------

void RoomService::Impl::Handle(ServiceConnection& c, const Message& m) {
    Op op = static_cast<Op>(m.code);
    // Handled ahead of the hello check, so a client can measure the link before it has introduced
    // itself.
    if (op == Op::Ping) {
        // Answered from the service's own buffer: pings come all the time.
        const Value serviceTime(now);
        // The client's own time goes back unchanged beside the service time, which lets the client
        // work out the round trip without the service remembering anything.
        const Value* args[] = {&m.Arg(arg::PingClientTime), &serviceTime};
        if (EncodeMessageInto(Direction::ToClient, static_cast<uint8_t>(Ev::Pong), args, upkeepBytes,
                              settings.limits))
            Send(c.id, FindMessageSpec(Direction::ToClient, static_cast<uint8_t>(Ev::Pong))->channel,
                 upkeepBytes);
        return;
    }
    if (op == Op::Hello) {
        OnHello(c, m);
        return;
    }
    if (!c.ready) {
        Bad(c, false, "operation before hello");
        return;
    }
    switch (op) {
        case Op::JoinLobby:
            // Lobby and room exclude each other: entering a room takes the client out of the
            // lobby, and a lobby request from inside a room is dropped without counting as an
            // offence.
            if (!c.room) {
                // `inLobby` and the `lobby` set describe the same fact and must change together;
                // Tick sends to the set, while LeaveLobby and EnterRoom test the flag.
                c.inLobby = true;
                lobby.insert(c.id);
                Send(c.id, Ev::JoinedLobby, {});
                // Sent now because Tick sends a list only after something has changed, which may
                // be long in coming.
                SendRoomList(c.id);
            } else {
                Dropped();
            }
            return;
        case Op::LeaveLobby:
            if (c.inLobby) {
                c.inLobby = false;
                lobby.erase(c.id);
                Send(c.id, Ev::LeftLobby, {});
            }
            return;
        case Op::CreateRoom:
            OnCreateRoom(c, m);
            return;
        case Op::JoinRoom:
            OnJoinRoom(c, m);
            return;
        case Op::JoinRandomRoom:
            OnJoinRandom(c, m);
            return;
        case Op::FindFriends:
            OnFindFriends(c, m);
            return;
        case Op::LeaveRoom:
            if (c.room) {
                LeaveRoom(c, true);
            } else {
                Dropped();
            }
            return;
        default:
            break;
    }
    // Everything below acts inside a room. A message that was under way while its sender left
    // the room is void, not an offence.
    if (!c.room) {
        Dropped();
        return;
    }
    ServiceRoom& room = *c.room;
    switch (op) {
        case Op::SetRoomProperties:
            OnSetRoomProperties(c, room, m);
            return;
        case Op::SetPlayerProperties:
            OnSetPlayerProperties(c, room, m);
            return;
        case Op::SetRoomFlags:
            OnSetRoomFlags(c, room, m);
            return;
        case Op::SetMasterClient:
            OnSetMasterClient(c, room, m);
            return;
        case Op::Rpc:
            OnRpc(c, room, m);
            return;
        case Op::Instantiate:
            OnInstantiate(c, room, m);
            return;
        case Op::Destroy:
            OnDestroy(c, room, m);
            return;
        case Op::Stream:
            OnStream(c, room, m);
            return;
        case Op::RaiseEvent:
            OnRaiseEvent(c, room, m);
            return;
        default:
            Bad(c, true, "unexpected operation");
            return;
    }
}

void RoomService::Impl::OnHello(ServiceConnection& c, const Message& m) {
    if (c.ready) {
        Bad(c, false, "second hello");
        return;
    }
    // Arguments declared as required are dereferenced without a test, here and in the other
    // handlers, because decoding has checked their types. Optional ones, such as the region below,
    // are tested first.
    const std::string& version = *m.Arg(arg::HelloAppVersion).AsString();
    // The protocol version must match exactly; the app version is compared only when the settings
    // name one.
    if (*m.Arg(arg::HelloProtocol).AsInt() != kProtocolVersion ||
        (!settings.appVersion.empty() && version != settings.appVersion)) {
        CloseConnection(c.id, DisconnectCause::InvalidVersion, "app version not served here");
        return;
    }
    c.ready = true;
    c.nickname = *m.Arg(arg::HelloNickname).AsString();
    c.userId = *m.Arg(arg::HelloUserId).AsString();
    if (const std::string* region = m.Arg(arg::HelloRegion).AsString()) c.region = *region;
    // The mask keeps the low 31 bits so the id fits a non-negative int32: 0x80000005 is reported
    // as 5.
    Send(c.id, Ev::Welcome, {now, static_cast<int32_t>(c.id & 0x7fffffff)});
}

// Reports an operation that was well formed but could not be carried out; unlike Bad it counts
// nothing against the connection.
void RoomService::Impl::Fail(ServiceConnection& c, Op op, OperationError error) {
    Send(c.id, Ev::OperationFailed, {static_cast<uint8_t>(op), static_cast<uint8_t>(error)});
}

// Property values are later sent inside other tables and arrays, so they must stay
// kPropertyNesting levels below the codec's depth limit or those messages could not be encoded.
// With maxDepth 8, a value may be 5 levels deep. With maxDepth 3 or less, any entry at all is
// refused, as even a scalar has depth 1.
bool RoomService::Impl::PropertiesFit(const Table& changes) const {
    size_t maxNesting =
        settings.limits.maxDepth > kPropertyNesting ? settings.limits.maxDepth - kPropertyNesting : 0;
    for (size_t i = 0; i < changes.Size(); ++i) {
        if (ValueDepth(changes.ValueAt(i)) > maxNesting) return false;
    }
    return true;
}

void RoomService::Impl::OnCreateRoom(ServiceConnection& c, const Message& m) {
    if (c.room) {
        Fail(c, Op::CreateRoom, OperationError::AlreadyInRoom);
        return;
    }
    std::string name = *m.Arg(arg::CreateName).AsString();
    if (name.empty()) {
        // The counter never goes back, but a client may have picked such a name itself, so taken
        // ones are skipped.
        do {
            name = "Room " + std::to_string(++generatedNames);
        } while (roomsByName.count(name));
    }
    if (roomsByName.count(name)) {
        Fail(c, Op::CreateRoom, OperationError::RoomNameTaken);
        return;
    }
    bool listsOk = true;
    auto room = std::make_unique<ServiceRoom>();
    room->lobbyKeys = StringList(m.Arg(arg::CreateLobbyKeys), listsOk);
    room->fixedKeys = StringList(m.Arg(arg::CreateFixedKeys), listsOk);
    const Table& props = *m.Arg(arg::CreateProperties).AsTable();
    if (!listsOk || !PropertiesFit(props) || rooms.size() >= settings.maxRooms) {
        Fail(c, Op::CreateRoom, OperationError::InvalidRequest);
        // Fail comes first because Bad may close the connection and destroy `c`.
        if (!listsOk) Bad(c, true, "key list holds a non-string");
        return;
    }
    // Only a test: nothing is set aside here. EnterRoom charges the room's real size once its join
    // state has been encoded.
    if (!HeldFits(kRoomReserveBytes)) {
        Fail(c, Op::CreateRoom, OperationError::ServerBusy);
        return;
    }
    room->name = name;
    uint8_t maxPlayers = *m.Arg(arg::CreateMaxPlayers).AsByte();
    room->maxPlayers = maxPlayers == 0 ? settings.defaultMaxPlayers : maxPlayers;
    room->isOpen = *m.Arg(arg::CreateIsOpen).AsBool();
    room->isVisible = *m.Arg(arg::CreateIsVisible).AsBool();
    room->cleanupOnLeave = *m.Arg(arg::CreateCleanupOnLeave).AsBool();
    room->publishUserId = *m.Arg(arg::CreatePublishUserId).AsBool();
    if (const std::string* pw = m.Arg(arg::CreatePassword).AsString()) room->password = *pw;
    // Merging drops nil entries: nil means "absent" everywhere else.
    room->properties.Merge(props);
    // Rooms are owned through unique_ptr, so their addresses hold while the vector grows or
    // shifts. This reference, the pointers in `roomsByName` and each connection's `room` rely on
    // that.
    ServiceRoom& ref = *room;
    roomsByName[name] = room.get();
    rooms.push_back(std::move(room));
    roomListDirty = true;
    // If the creator cannot be admitted, EnterRoom removes the still empty room again, so `ref`
    // must not be used after this call.
    EnterRoom(c, ref, Op::CreateRoom);
}

void RoomService::Impl::OnJoinRoom(ServiceConnection& c, const Message& m) {
    if (c.room) {
        Fail(c, Op::JoinRoom, OperationError::AlreadyInRoom);
        return;
    }
    auto it = roomsByName.find(*m.Arg(arg::JoinName).AsString());
    if (it == roomsByName.end()) {
        Fail(c, Op::JoinRoom, OperationError::RoomNotFound);
        return;
    }
    ServiceRoom& room = *it->second;
    const std::string* given = m.Arg(arg::JoinPassword).AsString();
    // The password is checked before the open and full states, so a client without it learns only
    // that it was wrong.
    if (room.HasPassword() && !SamePassword(room.password, given ? *given : std::string())) {
        Fail(c, Op::JoinRoom, OperationError::WrongPassword);
        return;
    }
    if (!room.isOpen) {
        Fail(c, Op::JoinRoom, OperationError::RoomClosed);
        return;
    }
    if (room.IsFull()) {
        Fail(c, Op::JoinRoom, OperationError::RoomFull);
        return;
    }
    EnterRoom(c, room, Op::JoinRoom);
}

void RoomService::Impl::OnJoinRandom(ServiceConnection& c, const Message& m) {
    if (c.room) {
        Fail(c, Op::JoinRandomRoom, OperationError::AlreadyInRoom);
        return;
    }
    const Table* expected = m.Arg(arg::RandomExpected).AsTable();
    uint8_t wantedMax = m.Arg(arg::RandomMaxPlayers).AsByte().value_or(0);
    // Takes the first match in creation order, which fills older rooms before newer ones. Rooms
    // with a password are passed over because this request has no way to supply one.
    for (const auto& room : rooms) {
        if (!room->isOpen || !room->isVisible || room->IsFull() || room->HasPassword()) continue;
        if (wantedMax != 0 && room->maxPlayers != wantedMax) continue;
        bool matches = true;
        for (size_t i = 0; expected && i < expected->Size() && matches; ++i) {
            const Value* have = room->properties.Find(expected->KeyAt(i));
            // An expected nil demands that the key be absent. Expecting {"map": 2, "mode": nil}
            // matches a room whose map is 2 and which has no "mode".
            matches = have ? *have == expected->ValueAt(i) : expected->ValueAt(i).IsNil();
        }
        if (matches) {
            // The search ends here even if entry fails, since EnterRoom has then already sent the
            // error.
            EnterRoom(c, *room, Op::JoinRandomRoom);
            return;
        }
    }
    Fail(c, Op::JoinRandomRoom, OperationError::NoMatchFound);
}

void RoomService::Impl::OnFindFriends(ServiceConnection& c, const Message& m) {
    Array result;
    // The answer has one entry per requested id, in the order asked and with duplicates kept, so
    // the client can match them by position. One non-string voids the whole request.
    for (const Value& v : *m.Arg(arg::FriendsUserIds).AsArray()) {
        const std::string* userId = v.AsString();
        if (!userId) {
            Bad(c, true, "friend id is not a string");
            return;
        }
        Table entry{{key::kUserId, *userId}, {key::kOnline, false}, {key::kRoomName, ""}};
        for (const auto& [id, other] : connections) {
            // Connections still waiting for their hello are not online, and an empty id matches
            // nobody, so clients that gave none are not found through it. If several connections
            // share an id, the first one visited decides the answer.
            if (other.ready && !userId->empty() && other.userId == *userId) {
                entry.Set(key::kOnline, true);
                if (other.room) entry.Set(key::kRoomName, other.room->name);
                break;
            }
        }
        result.emplace_back(std::move(entry));
    }
    Send(c.id, Ev::FriendsResult, {std::move(result)});
}

// --- membership --------------------------------------------------------------------------

Table RoomService::Impl::PlayerTable(const ServiceRoom& room, const ServiceMember& m) const {
    Table t{{key::kActor, m.actor}, {key::kNickname, m.nickname}, {key::kProperties, m.properties}};
    // The user id reaches other players only when the room was created to publish it.
    if (room.publishUserId) t.Set(key::kUserId, m.userId);
    return t;
}

// The values must stay in the order of arg::JoinedRoom, because the receiver reads them by index.
// Joiner and master are parameters so that EnterRoom can encode the state before it commits either
// to the room.
std::vector<Value> RoomService::Impl::JoinState(const ServiceRoom& room, int32_t joiner,
                                                int32_t master) const {
    Array players;
    for (const ServiceMember& m : room.members) players.emplace_back(PlayerTable(room, m));
    return {room.name,
            joiner,
            master,
            room.maxPlayers,
            room.isOpen,
            room.isVisible,
            room.cleanupOnLeave,
            room.properties,
            std::move(players),
            ToArray(room.lobbyKeys),
            ToArray(room.fixedKeys),
            now};
}

// Tests the budget without reserving, so the caller must add to heldBytes itself. With 900 held
// and a limit of 1000, 100 more fits and 101 does not. Each refusal is counted in the statistics.
bool RoomService::Impl::HeldFits(size_t more) {
    if (heldBytes + more <= settings.maxHeldBytes) return true;
    ++stats.overBudget;
    return false;
}

// Measures the join state by encoding it as the next joiner would receive it, then moves the
// room's charge to the new size. On false neither total has changed, and a caller that enlarged
// the room has to undo that itself.
bool RoomService::Impl::UpdateStateBytes(ServiceRoom& room) {
    auto bytes = EncodeMessage(Ev::JoinedRoom, JoinState(room, room.nextActor, room.master), settings.limits);
    if (!bytes) return false;
    size_t size = bytes->size();
    // Only growth has to fit: going from 500 to 700 bytes asks for 200, and shrinking asks for
    // nothing.
    if (size > room.stateBytes && !HeldFits(size - room.stateBytes)) return false;
    heldBytes = heldBytes - room.stateBytes + size;
    room.stateBytes = size;
    return true;
}

// Adds the member provisionally, encodes the join state with it included, and commits only if that
// encodes and fits the budget. Callers have already checked that the client is in no room and that
// the room may be entered.
void RoomService::Impl::EnterRoom(ServiceConnection& c, ServiceRoom& room, Op op) {
    ServiceMember member;
    member.actor = room.nextActor;
    member.connection = c.id;
    member.nickname = c.nickname;
    member.userId = c.userId;
    room.members.push_back(member);  // actors only grow, so the list stays sorted
    // Master 0 means the room has none yet, so its first member takes the role.
    const int32_t master = room.master == 0 ? member.actor : room.master;
    auto joined = EncodeMessage(Ev::JoinedRoom, JoinState(room, member.actor, master), settings.limits);
    bool held = joined && (joined->size() <= room.stateBytes || HeldFits(joined->size() - room.stateBytes));
    if (!held) {
        // Nobody has heard of this member yet: taking it back leaves no trace.
        room.members.pop_back();
        // Only a room just created can be empty here. Removing it destroys `room`, so nothing
        // below may use it.
        if (room.members.empty()) RemoveRoom(room);
        // Without an encoding the join state is too much for one message, which is answered as a
        // full room; otherwise the budget was the obstacle.
        Fail(c, op, joined ? OperationError::ServerBusy : OperationError::RoomFull);
        return;
    }
    heldBytes = heldBytes - room.stateBytes + joined->size();
    room.stateBytes = joined->size();
    if (c.inLobby) {
        c.inLobby = false;
        lobby.erase(c.id);
    }
    // Advanced only on success, so a failed join uses up no actor number.
    ++room.nextActor;
    room.master = master;
    c.room = &room;
    c.actor = member.actor;
    roomListDirty = true;

    // The joiner gets the room state first, then the cached messages that build on it, in the
    // order they were kept. The others hear of the joiner last; it is left out of that broadcast
    // because its own JoinedRoom already lists it.
    Send(c.id, FindMessageSpec(Direction::ToClient, static_cast<uint8_t>(Ev::JoinedRoom))->channel, *joined);
    for (const CacheEntry& e : room.cache) Send(c.id, Channel::Reliable, e.bytes);
    Broadcast(room, Ev::PlayerJoined, {PlayerTable(room, room.members.back())}, member.actor);
}

// Does nothing outside a room, so the closing paths call it without checking. The connection is
// detached before anything is sent, so a nested call for the same client stops at the first line.
void RoomService::Impl::LeaveRoom(ServiceConnection& c, bool notifyLeaver) {
    if (!c.room) return;
    ServiceRoom& room = *c.room;
    int32_t actor = c.actor;
    c.room = nullptr;
    c.actor = 0;
    room.members.erase(std::remove_if(room.members.begin(), room.members.end(),
                                      [&](const ServiceMember& m) { return m.actor == actor; }),
                       room.members.end());
    if (notifyLeaver) Send(c.id, Ev::LeftRoom, {});
    roomListDirty = true;
    // A room lives only as long as it has members. RemoveRoom destroys it, so the return must
    // follow at once.
    if (room.members.empty()) {
        RemoveRoom(room);
        return;
    }
    if (room.cleanupOnLeave) RemoveObjectsOf(room, actor);
    Broadcast(room, Ev::PlayerLeft, {actor});
    // The list is sorted by actor, so the front is the member who has been in the room longest:
    // when master 2 leaves members 2, 5 and 7, actor 5 takes over.
    if (room.master == actor) SetMaster(room, room.members.front().actor);
    UpdateStateBytes(room);  // smaller now: always fits
}

// Returns the room's whole charge to the budget, then destroys it. The name entry goes first
// because its key is read from the room. References to the room are dead afterwards.
void RoomService::Impl::RemoveRoom(ServiceRoom& room) {
    heldBytes -= room.cacheBytes + room.stateBytes;
    roomsByName.erase(room.name);
    rooms.erase(std::remove_if(rooms.begin(), rooms.end(), [&](const auto& r) { return r.get() == &room; }),
                rooms.end());
    roomListDirty = true;
}

Value RoomService::Impl::RoomListValue() const {
    // The list travels as one message: the rooms past what it can hold are left out, so that
    // many rooms or large published properties never cost the lobby its whole list.
    const ArgSpec& spec = FindMessageSpec(Direction::ToClient, static_cast<uint8_t>(Ev::RoomList))->args[0];
    const size_t maxRooms = std::min<size_t>(spec.maxLength, settings.limits.maxCount);
    constexpr size_t kEnvelopeBytes = 64;  // message code, argument tags and the list's count
    size_t bytes = kEnvelopeBytes;
    Array list;
    for (const auto& room : rooms) {
        if (list.size() >= maxRooms) break;
        if (!room->isVisible) continue;
        Table published;
        // Only the keys chosen at creation are shown to the lobby, and those without a value are
        // left out.
        for (const std::string& k : room->lobbyKeys) {
            if (const Value* v = room->properties.Find(k)) published.Set(k, *v);
        }
        Value entry(Table{{key::kRoomName, room->name},
                          {key::kPlayerCount, static_cast<int32_t>(room->members.size())},
                          {key::kMaxPlayers, static_cast<int32_t>(room->maxPlayers)},
                          {key::kIsOpen, room->isOpen},
                          {key::kIsVisible, room->isVisible},
                          {key::kHasPassword, room->HasPassword()},
                          {key::kProperties, std::move(published)}});
        const auto encoded = EncodeToBytes(entry, settings.limits);
        // Skips this room rather than ending the list, so one with large properties does not hide
        // smaller ones behind it. After the 64 envelope bytes, 1,048,512 of the 1,048,576 remain
        // for entries.
        if (!encoded || bytes + encoded->size() > kMaxMessageBytes) continue;
        bytes += encoded->size();
        list.push_back(std::move(entry));
    }
    return Value(std::move(list));
}

void RoomService::Impl::SendRoomList(ConnectionId to) {
    Send(to, Ev::RoomList, {RoomListValue()});
}

}  // namespace net
