/*
 * Drives one peer's side of the room protocol. Requests check the connection state, encode their
 * arguments and hand the bytes to whichever transport is active; the connection state and the
 * room's records change only after that succeeds, so a refused message leaves them as they were.
 * Service runs the other way: it drains the queue held back by a pause, polls the transport
 * through the stored handlers, then checks the connect timeout and sends pings. Listeners hear of
 * both directions through Notify, which allows them to be added or removed during a callback.
 */
#include "platform/net/Client.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/net/OfflineTransport.h"

namespace net {

const char* ClientStateName(ClientState state) {
    switch (state) {
        case ClientState::Disconnected:
            return "Disconnected";
        case ClientState::Connecting:
            return "Connecting";
        case ClientState::Connected:
            return "Connected";
        case ClientState::InLobby:
            return "InLobby";
        case ClientState::Joining:
            return "Joining";
        case ClientState::InRoom:
            return "InRoom";
        case ClientState::Leaving:
            return "Leaving";
    }
    // There is no default case, so only a value outside the enumeration gets here.
    return "Unknown";
}

Client::Client(std::unique_ptr<ClientTransport> transport, ClientSettings settings)
    : m_transport(std::move(transport)), m_settings(std::move(settings)) {
    m_rttSamples.reserve(8);
    m_offsetSamples.reserve(16);
    // The handlers capture `this`, so the client must stay at one address for its whole life.
    // Service passes the same set to Poll for the online and the offline transport.
    m_handlers.connected = [this] { OnTransportConnected(); };
    m_handlers.received = [this](Channel c, std::span<const uint8_t> b) { OnTransportReceived(c, b); };
    m_handlers.disconnected = [this](DisconnectCause cause) { OnTransportDisconnected(cause); };
}

Client::~Client() {
    if (m_state != ClientState::Disconnected) Transport().Disconnect();
}

ClientTransport& Client::Transport() const {
    // All sending, polling and clock reads go through this choice, so m_offline must be set before
    // a connection starts and must not change until that transport has been disconnected.
    return m_offline ? *m_offlineTransport : *m_transport;
}

void Client::AddListener(ClientListener& listener) {
    // A listener added twice is kept once, so it gets one callback per event and one
    // RemoveListener is enough.
    if (std::find(m_listeners.begin(), m_listeners.end(), &listener) == m_listeners.end()) {
        m_listeners.push_back(&listener);
    }
}

void Client::RemoveListener(ClientListener& listener) {
    auto it = std::find(m_listeners.begin(), m_listeners.end(), &listener);
    if (it == m_listeners.end()) return;
    // Erasing here would shift the later entries under the loop in Notify, and the listener after
    // the removed one would miss the event. A null entry keeps the indices steady.
    if (m_notifyDepth > 0) {
        *it = nullptr;  // compacted when the current notification ends
    } else {
        m_listeners.erase(it);
    }
}

void Client::Notify(const std::function<void(ClientListener&)>& f) {
    ++m_notifyDepth;
    // Walks by index and reads the size afresh, since a callback may add a listener and make the
    // vector reallocate. A listener added this way also hears the current event.
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        if (ClientListener* l = m_listeners[i]) f(*l);
    }
    // Callbacks may cause further notifications, so only the outermost one compacts the list; an
    // inner one would move entries the outer loop has yet to reach.
    if (--m_notifyDepth == 0) {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
    }
}

bool Client::SendOp(Op op, std::vector<Value> args) {
    auto bytes = EncodeMessage(op, std::move(args), m_settings.limits);
    if (!bytes) {
        core::LogError(std::string("network: ") +
                       FindMessageSpec(Direction::ToService, static_cast<uint8_t>(op))->name +
                       " not sent: a value is of the wrong type, too large or not finite");
        return false;
    }
    ++m_stats.sent;
    Transport().Send(FindMessageSpec(Direction::ToService, static_cast<uint8_t>(op))->channel, *bytes);
    // True means the message was encoded and given to the transport, not that the service accepted
    // it. The lookup above is used unchecked, so an op needs a message spec before it is sent
    // through here.
    return true;
}

bool Client::SendValues(Op op, std::span<const Value* const> args) {
    const MessageSpec* spec = FindMessageSpec(Direction::ToService, static_cast<uint8_t>(op));
    // Encodes into the kept m_sendBytes instead of a new vector, and takes pointers so that the
    // arguments are not copied. The next call overwrites those bytes.
    if (!EncodeMessageInto(Direction::ToService, static_cast<uint8_t>(op), args, m_sendBytes,
                           m_settings.limits)) {
        core::LogError(std::string("network: ") + spec->name +
                       " not sent: a value is of the wrong type, too large or not finite");
        return false;
    }
    ++m_stats.sent;
    Transport().Send(spec->channel, m_sendBytes);
    return true;
}

bool Client::RequireRoom(const char* what) const {
    // Joining and Leaving do not count as being in a room, so room calls are refused from the
    // moment LeaveRoom has been sent.
    if (m_state == ClientState::InRoom) return true;
    core::LogWarning(std::string("network: ") + what + " needs a room; state is " + ClientStateName(m_state));
    return false;
}

// --- connection --------------------------------------------------------------------------

bool Client::IsConnected() const {
    return m_state != ClientState::Disconnected && m_state != ClientState::Connecting;
}

void Client::StartConnection() {
    m_lastCause = DisconnectCause::None;
    m_refusedCause = DisconnectCause::None;
    m_transportUp = false;
    m_timeSynced = false;
    m_timeOffset = 0;
    m_lastServerTime = 0;  // another service keeps another clock
    m_rttSamples.clear();
    m_offsetSamples.clear();
    SetState(ClientState::Connecting);
    // Read from the same clock that Service later compares it with, which is why callers set
    // m_offline before they get here.
    m_connectStarted = Transport().Now();
    Transport().Connect();
}

bool Client::Connect() {
    if (m_state != ClientState::Disconnected) {
        core::LogWarning(std::string("network: Connect while ") + ClientStateName(m_state));
        return false;
    }
    m_offline = false;
    StartConnection();
    return true;
}

bool Client::ConnectOffline() {
    if (m_state != ClientState::Disconnected) {
        core::LogWarning(std::string("network: offline mode while ") + ClientStateName(m_state));
        return false;
    }
    ClientTransport* clock = m_transport.get();
    // The offline service borrows the real transport's clock through a raw pointer. That holds
    // because m_transport is declared before m_offlineTransport and so is destroyed after it.
    m_offlineTransport = std::make_unique<OfflineTransport>([clock] { return clock->Now(); });
    m_offline = true;
    StartConnection();
    return true;
}

void Client::Disconnect() {
    if (m_state == ClientState::Disconnected) return;
    // Must come before m_offline is cleared: afterwards Transport() would name the online
    // transport and the offline one would stay connected.
    Transport().Disconnect();
    m_offline = false;
    ClearRoom();
    m_queue.clear();
    m_roomList.clear();
    SetState(ClientState::Disconnected);
    // State and cause are both set before the listeners run, because a callback may call Connect
    // again. That needs the Disconnected state and resets the cause, which a later write here
    // would overwrite.
    m_lastCause = DisconnectCause::DisconnectByClient;
    Notify([](ClientListener& l) { l.OnDisconnected(DisconnectCause::DisconnectByClient); });
}

// --- lobby and rooms ---------------------------------------------------------------------

bool Client::JoinLobby() {
    if (m_state != ClientState::Connected) {
        core::LogWarning(std::string("network: JoinLobby while ") + ClientStateName(m_state));
        return false;
    }
    return SendOp(Op::JoinLobby, {});
}

bool Client::LeaveLobby() {
    if (m_state != ClientState::InLobby) return false;
    return SendOp(Op::LeaveLobby, {});
}

bool Client::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (m_state != ClientState::Connected && m_state != ClientState::InLobby) {
        core::LogWarning(std::string("network: CreateRoom while ") + ClientStateName(m_state));
        return false;
    }
    Array lobbyKeys, fixedKeys;
    for (const std::string& k : options.lobbyProperties) lobbyKeys.emplace_back(k);
    for (const std::string& k : options.fixedProperties) fixedKeys.emplace_back(k);
    // The values go by position, so their order must match the argument order of the CreateRoom
    // message.
    if (!SendOp(Op::CreateRoom, {name, options.maxPlayers, options.isOpen, options.isVisible,
                                 options.cleanupCacheOnLeave, options.publishUserId, options.password,
                                 options.customProperties, std::move(lobbyKeys), std::move(fixedKeys)})) {
        return false;
    }
    // Must be read before SetState: afterwards m_state is Joining, and whether the client came
    // from the lobby is lost.
    m_stateBeforeJoin = m_state;
    m_joinOp = Op::CreateRoom;
    SetState(ClientState::Joining);
    return true;
}

bool Client::JoinRoom(const std::string& name, const std::string& password) {
    if (m_state != ClientState::Connected && m_state != ClientState::InLobby) {
        core::LogWarning(std::string("network: JoinRoom while ") + ClientStateName(m_state));
        return false;
    }
    if (!SendOp(Op::JoinRoom, {name, password})) return false;
    m_stateBeforeJoin = m_state;
    m_joinOp = Op::JoinRoom;
    SetState(ClientState::Joining);
    return true;
}

bool Client::JoinRandomRoom(const Table& expected, uint8_t maxPlayers) {
    if (m_state != ClientState::Connected && m_state != ClientState::InLobby) {
        core::LogWarning(std::string("network: JoinRandomRoom while ") + ClientStateName(m_state));
        return false;
    }
    if (!SendOp(Op::JoinRandomRoom, {expected, maxPlayers})) return false;
    m_stateBeforeJoin = m_state;
    m_joinOp = Op::JoinRandomRoom;
    SetState(ClientState::Joining);
    return true;
}

bool Client::LeaveRoom() {
    if (!RequireRoom("LeaveRoom") || !SendOp(Op::LeaveRoom, {})) return false;
    SetState(ClientState::Leaving);
    return true;
}

bool Client::FindFriends(const std::vector<std::string>& userIds) {
    if (!IsConnected()) return false;
    Array ids;
    for (const std::string& id : userIds) ids.emplace_back(id);
    return SendOp(Op::FindFriends, {std::move(ids)});
}

// --- room state --------------------------------------------------------------------------

const Player* Client::FindPlayer(int32_t actor) const {
    // A binary search, so m_players must stay sorted by actor number. With actors 1, 3 and 4, a
    // search for 2 stops at 3 and the equality check turns that into nullptr. The pointer holds
    // only until the list changes.
    auto it = std::lower_bound(m_players.begin(), m_players.end(), actor,
                               [](const Player& p, int32_t a) { return p.actor < a; });
    return it != m_players.end() && it->actor == actor ? &*it : nullptr;
}

Player* Client::MutablePlayer(int32_t actor) {
    return const_cast<Player*>(FindPlayer(actor));
}

Table Client::RoomPropertiesWithPending() const {
    Table t = m_room.properties;
    // Later writes win. With a confirmed score of 5, a first increment queues 6; a second one
    // reads 6 from here and queues 7, although the confirmed table still says 5.
    for (const PendingWrite& w : m_pending) {
        if (w.actor == 0) t.Merge(w.changes);
    }
    return t;
}

Table Client::PlayerPropertiesWithPending(int32_t actor) const {
    const Player* p = FindPlayer(actor);
    Table t = p ? p->properties : Table{};
    for (const PendingWrite& w : m_pending) {
        if (w.actor == actor) t.Merge(w.changes);
    }
    return t;
}

bool Client::SetRoomProperties(const Table& changes, const Table* expected) {
    if (!RequireRoom("SetRoomProperties")) return false;
    int32_t writeId = m_nextWriteId++;
    if (!SendOp(Op::SetRoomProperties, {writeId, changes, expected ? Value(*expected) : Value()}))
        return false;
    // Queued only after the send succeeded. A write that was never sent would get no answer and
    // would go on colouring the reads that include pending writes.
    m_pending.push_back({writeId, 0, changes});
    return true;
}

bool Client::SetPlayerProperties(int32_t actor, const Table& changes, const Table* expected) {
    if (!RequireRoom("SetPlayerProperties")) return false;
    if (actor != m_localActor) {
        core::LogWarning("network: a client writes only its own player properties (actor " +
                         std::to_string(actor) + " is not local)");
        return false;
    }
    int32_t writeId = m_nextWriteId++;
    if (!SendOp(Op::SetPlayerProperties, {writeId, actor, changes, expected ? Value(*expected) : Value()})) {
        return false;
    }
    m_pending.push_back({writeId, actor, changes});
    return true;
}

bool Client::SetLocalPlayerProperties(const Table& changes, const Table* expected) {
    return SetPlayerProperties(m_localActor, changes, expected);
}

bool Client::SetRoomOpen(bool isOpen) {
    if (!RequireRoom("SetRoomOpen") || !IsMasterClient()) return false;
    // The message carries both flags; the nil value stands in the place of the one this call does
    // not set.
    return SendOp(Op::SetRoomFlags, {isOpen, Value()});
}

bool Client::SetRoomVisible(bool isVisible) {
    if (!RequireRoom("SetRoomVisible") || !IsMasterClient()) return false;
    return SendOp(Op::SetRoomFlags, {Value(), isVisible});
}

bool Client::SetMasterClient(int32_t actor) {
    if (!RequireRoom("SetMasterClient") || !IsMasterClient() || !FindPlayer(actor)) return false;
    return SendOp(Op::SetMasterClient, {actor});
}

// --- views -------------------------------------------------------------------------------

int32_t Client::AllocateViewId() {
    if (!RequireRoom("AllocateViewId")) return 0;
    // The second test keeps the multiplication below from overflowing. If a block held 1000 ids,
    // the highest actor allowed would be 2147482, whose last id, 2147482999, is still under
    // INT32_MAX.
    if (m_nextViewIndex >= kViewIdsPerActor || m_localActor > INT32_MAX / kViewIdsPerActor - 1) {
        core::LogError("network: the view ids of actor " + std::to_string(m_localActor) + " are used up");
        return 0;
    }
    return m_localActor * kViewIdsPerActor + m_nextViewIndex++;
}

void Client::DeliverLocalCall(int32_t viewId, std::string_view method, const Array& args) {
    RemoteCall call{viewId, std::string(method), args,
                    MessageInfo{m_localActor, ServerTime(), viewId, AuthorityOf(m_localActor, viewId)}};
    Notify([&](ClientListener& l) { l.OnRemoteCall(call); });
}

bool Client::Rpc(int32_t viewId, std::string_view method, RpcTarget target, const Array& args) {
    if (!RequireRoom("Rpc")) return false;
    if (target == RpcTarget::Player) {
        core::LogWarning("network: Rpc to one player goes through RpcTo");
        return false;
    }
    // On the master, a call aimed at the master has no other receiver, so it never goes on the
    // wire. For the Others targets nothing runs here, and for MasterClient on another peer the
    // call is only sent.
    bool localOnly = target == RpcTarget::MasterClient && IsMasterClient();
    bool runsHere = localOnly || target == RpcTarget::All || target == RpcTarget::AllBuffered;
    if (!localOnly) {
        // The service still learns of a buffered call whose local copy ran, for later joiners.
        if (!SendOp(Op::Rpc, {viewId, std::string(method), static_cast<uint8_t>(target), 0, args}))
            return false;
    } else if (!EncodeMessage(Op::Rpc, {viewId, std::string(method), static_cast<uint8_t>(target), 0, args},
                              m_settings.limits)) {
        return false;  // the same checks as a sent call, so behaviour does not depend on who is master
    }
    // Runs last, so a call the codec refuses has no local effect either, and messages sent by the
    // handler itself follow this call on the wire.
    if (runsHere) DeliverLocalCall(viewId, method, args);
    return true;
}

bool Client::RpcTo(int32_t viewId, std::string_view method, int32_t actor, const Array& args) {
    if (!RequireRoom("RpcTo")) return false;
    if (actor == m_localActor) {
        // Encoded only to apply the codec's checks; the bytes are dropped. A call to oneself
        // therefore fails on the same arguments as a call to another actor.
        if (!EncodeMessage(
                Op::Rpc, {viewId, std::string(method), static_cast<uint8_t>(RpcTarget::Player), actor, args},
                m_settings.limits)) {
            return false;
        }
        DeliverLocalCall(viewId, method, args);
        return true;
    }
    return SendOp(Op::Rpc,
                  {viewId, std::string(method), static_cast<uint8_t>(RpcTarget::Player), actor, args});
}

int32_t Client::Instantiate(const std::string& templateName, core::Vector3 position,
                            core::Quaternion rotation, Array data, bool roomObject) {
    if (!RequireRoom("Instantiate")) return 0;
    if (roomObject && !IsMasterClient()) {
        core::LogWarning("network: only the master client creates room objects ('" + templateName + "')");
        return 0;
    }
    // The id is spent even if the send below fails; the next object simply gets a higher one.
    int32_t viewId = AllocateViewId();
    if (viewId == 0) return 0;
    if (!SendOp(Op::Instantiate, {viewId, templateName, position, rotation, roomObject, data})) return 0;
    ObjectRecord record{viewId,
                        templateName,
                        position,
                        rotation,
                        roomObject ? 0 : m_localActor,
                        m_localActor,
                        std::move(data),
                        MessageInfo{m_localActor, ServerTime(), viewId}};
    // The map gets its own copy and listeners see the local one, so a callback that destroys the
    // object at once does not leave later listeners with a dangling reference.
    m_objects[viewId] = record;
    Notify([&](ClientListener& l) { l.OnInstantiate(record); });
    return viewId;
}

bool Client::Destroy(int32_t viewId) {
    if (!RequireRoom("Destroy")) return false;
    auto it = m_objects.find(viewId);
    // Scene views have no record here, so only the master may destroy one. An id that is neither
    // recorded nor a scene view is refused for everyone.
    bool allowed = it != m_objects.end() ? (it->second.owner == m_localActor || IsMasterClient())
                                         : (IsSceneViewId(viewId) && IsMasterClient());
    if (!allowed) {
        core::LogWarning("network: Destroy of view " + std::to_string(viewId) +
                         " refused: not ours to destroy");
        return false;
    }
    if (!SendOp(Op::Destroy, {viewId})) return false;
    // Erased before the listeners run, so FindObject no longer finds the view inside OnDestroy.
    if (it != m_objects.end()) m_objects.erase(it);
    Notify([&](ClientListener& l) { l.OnDestroy(viewId, m_localActor); });
    return true;
}

bool Client::SendStream(int32_t viewId, const Array& data, std::span<const FieldPrecision> precision) {
    if (!InRoom() || !IsMine(viewId)) return false;
    if (!EncodeStreamRecordInto(data, precision, m_recordBytes, m_settings.limits)) {
        core::LogWarning("network: a stream record of view " + std::to_string(viewId) +
                         " cannot be sent (too large, or a number that is not finite)");
        return false;
    }
    // Into the kept argument, whose string keeps its memory between records.
    if (!m_recordValue.AsString()) m_recordValue = Value(std::string());
    // The string serves as a plain byte container and may hold zero bytes; it is not text.
    m_recordValue.AsString()->assign(m_recordBytes.begin(), m_recordBytes.end());
    const Value id(viewId);
    const Value* args[] = {&id, &m_recordValue};
    return SendValues(Op::Stream, args);
}

bool Client::SendStream(int32_t viewId, const Value& record, std::span<const FieldPrecision> precision) {
    const Array* data = record.AsArray();
    if (!data) {
        core::LogWarning("network: a stream record must be an array of values");
        return false;
    }
    return SendStream(viewId, *data, precision);
}

bool Client::RaiseEvent(uint8_t code, Value content, EventReceivers receivers,
                        const std::vector<int32_t>& targetActors) {
    if (!RequireRoom("RaiseEvent")) return false;
    Value targets;
    // Without listed actors the targets stay nil rather than becoming an empty array, and the
    // receiver group applies.
    if (!targetActors.empty()) targets = IntArray(targetActors);
    return SendOp(Op::RaiseEvent,
                  {code, std::move(content), static_cast<uint8_t>(receivers), std::move(targets)});
}

const ObjectRecord* Client::FindObject(int32_t viewId) const {
    auto it = m_objects.find(viewId);
    return it != m_objects.end() ? &it->second : nullptr;
}

int32_t Client::ViewOwner(int32_t viewId) const {
    if (const ObjectRecord* o = FindObject(viewId)) return o->owner;
    return IsSceneViewId(viewId) ? 0 : -1;
}

bool Client::IsMine(int32_t viewId) const {
    if (!InRoom()) return false;
    int32_t owner = ViewOwner(viewId);
    if (owner < 0) return false;
    if (owner == m_localActor) return true;
    // If the owner, actor 3, has left, the view falls to the master; while actor 3 is still in the
    // room, the master does not drive it. Unknown views (-1) were turned away above, even for the
    // master.
    return IsMasterClient() && (owner == 0 || !FindPlayer(owner));
}

uint8_t Client::AuthorityOf(int32_t actor, int32_t viewId) const {
    if (actor <= 0 || !InRoom()) return 0;
    uint8_t bits = 0;
    bool master = actor == MasterActor();
    if (master) bits |= authority::kMaster;
    int32_t owner = ViewOwner(viewId);
    if (owner > 0 && owner == actor) bits |= authority::kOwner;
    // The conditional binds last: an owner who is present decides alone, otherwise the master
    // controls. With owner 3 present, the master gets kMaster but not kController; once 3 is gone
    // it gets both. An unknown owner (-1) gives control to nobody.
    bool controls = owner > 0 && FindPlayer(owner) ? owner == actor : owner >= 0 && master;
    if (controls) bits |= authority::kController;
    return bits;
}

// --- time --------------------------------------------------------------------------------

double Client::ServerTime() const {
    if (!IsConnected()) return m_lastServerTime;
    double t = Transport().Now() + m_timeOffset;
    // A new sync may lower the offset. If it drops from 5.0 to 4.9 with the local clock at 10, the
    // sum falls from 15.0 to 14.9, and 15.0 is returned until the clock catches up.
    m_lastServerTime = std::max(m_lastServerTime, t);
    return m_lastServerTime;
}

int Client::Ping() const {
    // Zero also means that nothing has been measured yet. Samples of 0.04, 0.05 and 0.06 seconds
    // give 50.
    if (m_rttSamples.empty()) return 0;
    double sum = 0;
    for (double s : m_rttSamples) sum += s;
    return static_cast<int>(std::lround(sum / static_cast<double>(m_rttSamples.size()) * 1000.0));
}

void Client::SetPaused(bool paused) {
    // Resuming delivers nothing by itself; the queue is drained by the next Service call.
    m_paused = paused;
}

void Client::Flush() {
    Transport().Flush();
}

void Client::Service() {
    // Deliver what waited while paused before anything newer.
    while (!m_paused && !m_queue.empty()) {
        // Taken off the queue before dispatch, because a callback may call Disconnect, which
        // clears the queue. The loop tests m_paused again each time, so a callback that pauses
        // leaves the rest queued in order.
        Message m = std::move(m_queue.front());
        m_queue.pop_front();
        Dispatch(m);
    }
    Transport().Poll(m_handlers);
    double now = Transport().Now();
    // Runs until the client leaves Connecting, so a transport that is up but never welcomed also
    // times out. Polling first lets an answer that has already arrived count.
    if (m_state == ClientState::Connecting && now - m_connectStarted > m_settings.connectTimeout) {
        core::LogWarning("network: no answer from the room service in time");
        Transport().Disconnect();
        ClearRoom();
        m_queue.clear();
        SetState(ClientState::Disconnected);
        m_lastCause = DisconnectCause::ConnectFailed;
        Notify([](ClientListener& l) { l.OnDisconnected(DisconnectCause::ConnectFailed); });
        return;
    }
    if (IsConnected() && now >= m_nextPing) {
        // Counted from now rather than from the missed deadline, so a long stall is followed by
        // one ping and not a burst. The ping carries its own send time.
        m_nextPing = now + m_settings.pingInterval;
        const Value clientTime(now);
        const Value* args[] = {&clientTime};
        SendValues(Op::Ping, args);
    }
}

}  // namespace net
