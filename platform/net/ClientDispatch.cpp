// What the client does with messages from the service.
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/net/Client.h"

namespace net {

namespace {

// An offset measured on one quick exchange can stay in use until eight newer pongs have pushed it
// out, while round trips are kept for the last four pongs.
constexpr size_t kTimeSamples = 8;
constexpr size_t kPingSamples = 4;

// Gaps are filled in instead of failing: a missing actor becomes 0, which PlayerJoined then turns
// away. isLocal is worked out by comparison, so the caller must already know the local actor
// number.
Player ReadPlayer(const Table& t, int32_t localActor) {
    Player p;
    p.actor = t.GetInt(key::kActor, 0);
    p.nickname = t.GetString(key::kNickname).value_or("");
    p.userId = t.GetString(key::kUserId).value_or("");
    if (const Value* props = t.Find(key::kProperties); props && props->AsTable())
        p.properties = *props->AsTable();
    p.isLocal = p.actor == localActor;
    return p;
}

std::vector<std::string> ReadStrings(const Value& v) {
    std::vector<std::string> out;
    if (const Array* a = v.AsArray()) {
        for (const Value& e : *a) {
            if (const std::string* s = e.AsString()) out.push_back(*s);
        }
    }
    return out;
}

}  // namespace

void Client::OnTransportConnected() {
    if (m_state != ClientState::Connecting) return;
    m_transportUp = true;
    SendOp(Op::Hello, {m_settings.appVersion, m_settings.region, m_nickname, m_userId, kProtocolVersion});
}

// Takes one message from raw bytes to its handler or to the queue. It is counted as received
// before decoding, so a malformed message raises both counters.
void Client::OnTransportReceived(Channel channel, std::span<const uint8_t> bytes) {
    if (m_state == ClientState::Disconnected) return;
    ++m_stats.received;
    // Decoded into the client's own message, whose memory the next one reuses; a message that
    // arrives while another is being handled gets one of its own.
    Message nested;
    // The first byte is compared with the message code to choose a buffer before decoding. Stream
    // data has its own, so other messages arriving in between do not replace the storage it
    // reuses.
    const bool stream = !bytes.empty() && bytes[0] == static_cast<uint8_t>(Ev::StreamData);
    Message& m = m_receiveDepth > 0 ? nested : stream ? m_incomingStream : m_incoming;
    if (!DecodeMessageInto(Direction::ToClient, bytes, m, m_settings.limits)) {
        ++m_stats.malformed;
        core::LogWarning("network: dropped a malformed message from the room service");
        return;
    }
    Ev ev = static_cast<Ev>(m.code);
    // Connection upkeep is never paused: it keeps the clock and the link alive.
    if (ev == Ev::Pong) {
        OnPong(m);
        return;
    }
    // The cause is only stored here, until OnTransportDisconnected reports it. This comes ahead of
    // the queue, so the cause is known even if the link drops while delivery is paused.
    if (ev == Ev::Refused) {
        m_refusedCause = static_cast<DisconnectCause>(*m.Arg(arg::RefusedCause).AsByte());
        return;
    }
    // A queue that still holds messages blocks direct delivery even when not paused, or a new
    // message would overtake older ones.
    if (m_paused || !m_queue.empty()) {
        m_queue.push_back(std::move(m));
        return;
    }
    // The depth makes a message received from inside a listener decode into nested. Without it,
    // that message would overwrite m while the outer handler and its listeners still hold
    // references into it.
    ++m_receiveDepth;
    Dispatch(m);
    --m_receiveDepth;
}

void Client::OnTransportDisconnected(DisconnectCause cause) {
    if (m_state == ClientState::Disconnected) return;
    // A cause stored from Refused wins over the transport's. With no refusal and a transport cause
    // of None, listeners get DisconnectByServer, so None is never reported as the reason.
    if (m_refusedCause != DisconnectCause::None) cause = m_refusedCause;
    if (cause == DisconnectCause::None) cause = DisconnectCause::DisconnectByServer;
    ClearRoom();
    m_queue.clear();
    m_roomList.clear();
    SetState(ClientState::Disconnected);
    m_lastCause = cause;
    m_offline = false;
    Notify([cause](ClientListener& l) { l.OnDisconnected(cause); });
}

// Estimates how far the service clock is ahead of the local one, taking the server's stamp as made
// halfway through the round trip. Sent at 9.9, stamped 500.0 by the server and received at 10.0,
// the round trip is 0.1 and the offset 500.0 + 0.05 - 10.0 = 490.05.
void Client::OnPong(const Message& m) {
    double now = Transport().ArrivalTime();
    // Clamped at zero because a negative round trip would win the search for the shortest one
    // below.
    double rtt = std::max(0.0, now - *m.Arg(arg::PongClientTime).AsDouble());
    double offset = *m.Arg(arg::PongServerTime).AsDouble() + rtt / 2 - now;
    m_rttSamples.push_back(rtt);
    if (m_rttSamples.size() > kPingSamples) m_rttSamples.erase(m_rttSamples.begin());
    // The round trip comes first in the pair because min_element compares pairs by their first
    // member; the offset decides only between equal round trips.
    m_offsetSamples.emplace_back(rtt, offset);
    if (m_offsetSamples.size() > kTimeSamples) m_offsetSamples.erase(m_offsetSamples.begin());
    // The exchange with the shortest round trip has the least asymmetry in it.
    auto best = std::min_element(m_offsetSamples.begin(), m_offsetSamples.end());
    m_timeOffset = best->second;
    m_timeSynced = true;
}

// Resets what belongs to one room, on leaving, on disconnecting and again just before a new room
// is filled in. State, message queue and room list are left to the caller.
void Client::ClearRoom() {
    m_room = CurrentRoom{};
    m_players.clear();
    m_objects.clear();
    m_pending.clear();
    m_localActor = 0;
    m_master = 0;
    m_nextViewIndex = 1;
}

// Forgets a local property write once its echo or refusal has arrived; an unknown id changes
// nothing. Only the id is compared, so code handling an echo first checks that the sender is the
// local actor, as another client's id could match.
void Client::DropPending(int32_t writeId) {
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&](const PendingWrite& w) { return w.writeId == writeId; }),
                    m_pending.end());
}

// State is changed before listeners are told, so they see the new one. Arguments are dereferenced
// with no test, so m must already hold each argument its code calls for, in the expected type;
// list entries that are not tables are skipped.
void Client::Dispatch(Message& m) {
    switch (static_cast<Ev>(m.code)) {
        case Ev::Welcome: {
            if (m_state != ClientState::Connecting) return;
            // A first rough offset that ignores travel time, used until a pong has been measured.
            // Once m_timeSynced is set, the measured offset is kept.
            if (!m_timeSynced) m_timeOffset = *m.Arg(arg::WelcomeServerTime).AsDouble() - Transport().Now();
            SetState(ClientState::Connected);
            m_nextPing = Transport().Now();  // measure at once
            Notify([](ClientListener& l) { l.OnConnected(); });
            return;
        }
        case Ev::JoinedLobby:
            if (m_state != ClientState::Connected) return;
            SetState(ClientState::InLobby);
            Notify([](ClientListener& l) { l.OnJoinedLobby(); });
            return;
        case Ev::LeftLobby:
            if (m_state != ClientState::InLobby) return;
            SetState(ClientState::Connected);
            m_roomList.clear();
            Notify([](ClientListener& l) { l.OnLeftLobby(); });
            return;
        case Ev::RoomList: {
            if (m_state != ClientState::InLobby) return;
            m_roomList.clear();
            for (const Value& v : *m.Arg(arg::RoomListRooms).AsArray()) {
                const Table* t = v.AsTable();
                if (!t) continue;
                RoomInfo info;
                info.name = t->GetString(key::kRoomName).value_or("");
                info.playerCount = t->GetInt(key::kPlayerCount, 0);
                info.maxPlayers = t->GetInt(key::kMaxPlayers, 0);
                info.isOpen = t->GetBool(key::kIsOpen, true);
                info.isVisible = t->GetBool(key::kIsVisible, true);
                info.hasPassword = t->GetBool(key::kHasPassword, false);
                if (const Value* p = t->Find(key::kProperties); p && p->AsTable())
                    info.properties = *p->AsTable();
                m_roomList.push_back(std::move(info));
            }
            // A message handled inside a listener may clear or rebuild m_roomList, so listeners
            // are given a copy that such a message cannot touch.
            std::vector<RoomInfo> copy = m_roomList;
            Notify([&](ClientListener& l) { l.OnRoomListUpdate(copy); });
            return;
        }
        case Ev::OperationFailed:
            OnOperationFailed(m);
            return;
        case Ev::JoinedRoom:
            OnJoinedRoomMessage(m);
            return;
        case Ev::LeftRoom:
            if (m_state != ClientState::Leaving && m_state != ClientState::InRoom) return;
            ClearRoom();
            SetState(ClientState::Connected);
            Notify([](ClientListener& l) { l.OnLeftRoom(); });
            return;
        case Ev::FriendsResult: {
            std::vector<FriendInfo> friends;
            for (const Value& v : *m.Arg(arg::FriendsList).AsArray()) {
                const Table* t = v.AsTable();
                if (!t) continue;
                friends.push_back({t->GetString(key::kUserId).value_or(""), t->GetBool(key::kOnline, false),
                                   t->GetString(key::kRoomName).value_or("")});
            }
            Notify([&](ClientListener& l) { l.OnFriendList(friends); });
            return;
        }
        default:
            // Room traffic that was under way while we left is void.
            if (m_state == ClientState::InRoom) DispatchRoom(m);
            return;
    }
}

// A refused call or object leaves the state as it is. Any other failure counts as the end of a
// join attempt and matters only in Joining.
void Client::OnOperationFailed(const Message& m) {
    auto op = static_cast<Op>(*m.Arg(arg::FailedOp).AsByte());
    auto error = static_cast<OperationError>(*m.Arg(arg::FailedError).AsByte());
    if (op == Op::Rpc || op == Op::Instantiate) {
        // Delivered to those present (a call) or undone (an object), but not kept for joiners.
        ++m_stats.refusedForJoiners;
        core::LogWarning(std::string("network: the service did not keep a ") +
                         (op == Op::Rpc ? "buffered call" : "networked object") + ": " +
                         OperationErrorText(error));
        return;
    }
    if (m_state != ClientState::Joining) return;
    // Restored before the listeners run, so they see the client out of Joining, and a second
    // failure for the same attempt is dropped by the check above.
    SetState(m_stateBeforeJoin);
    switch (op) {
        case Op::CreateRoom:
            Notify([error](ClientListener& l) { l.OnCreateRoomFailed(error); });
            break;
        case Op::JoinRandomRoom:
            Notify([error](ClientListener& l) { l.OnJoinRandomFailed(error); });
            break;
        default:
            Notify([error](ClientListener& l) { l.OnJoinRoomFailed(error); });
            break;
    }
}

// Enters a room from a full snapshot. Remains of an earlier room are cleared first, and the state
// turns InRoom only when everything is filled in, so listeners see a complete room.
void Client::OnJoinedRoomMessage(const Message& m) {
    if (m_state != ClientState::Joining) return;
    ClearRoom();
    // Must be set before the players are read below, as ReadPlayer compares each actor with it to
    // mark the local player.
    m_localActor = *m.Arg(arg::JoinedActor).AsInt();
    m_master = *m.Arg(arg::JoinedMaster).AsInt();
    m_room.name = *m.Arg(arg::JoinedName).AsString();
    m_room.maxPlayers = *m.Arg(arg::JoinedMaxPlayers).AsByte();
    m_room.isOpen = *m.Arg(arg::JoinedIsOpen).AsBool();
    m_room.isVisible = *m.Arg(arg::JoinedIsVisible).AsBool();
    m_room.cleanupCacheOnLeave = *m.Arg(arg::JoinedCleanupOnLeave).AsBool();
    m_room.properties = *m.Arg(arg::JoinedProperties).AsTable();
    m_room.lobbyProperties = ReadStrings(m.Arg(arg::JoinedLobbyKeys));
    m_room.fixedProperties = ReadStrings(m.Arg(arg::JoinedFixedKeys));
    for (const Value& v : *m.Arg(arg::JoinedPlayers).AsArray()) {
        if (const Table* t = v.AsTable()) m_players.push_back(ReadPlayer(*t, m_localActor));
    }
    // The order by actor must be kept from here on: PlayerJoined finds its insertion point by
    // binary search, which needs a sorted list.
    std::sort(m_players.begin(), m_players.end(),
              [](const Player& a, const Player& b) { return a.actor < b.actor; });
    SetState(ClientState::InRoom);
    if (m_joinOp == Op::CreateRoom) Notify([](ClientListener& l) { l.OnCreatedRoom(); });
    Notify([](ClientListener& l) { l.OnJoinedRoom(); });
    // The state is checked again because a listener may have left the room by now. Once m_paused
    // is set, OnTransportReceived queues what follows.
    if (m_settings.pauseDeliveryOnJoin && m_state == ClientState::InRoom) m_paused = true;
}

// Applies room traffic to the local copy first and tells listeners afterwards, so what they read
// agrees with what they are told. m is not const because RpcCall moves the argument array out of
// it.
void Client::DispatchRoom(Message& m) {
    switch (static_cast<Ev>(m.code)) {
        case Ev::PlayerJoined: {
            Player p = ReadPlayer(*m.Arg(arg::JoinedPlayer).AsTable(), m_localActor);
            if (p.actor <= 0 || FindPlayer(p.actor)) return;
            // With actors 1, 3 and 7 present, actor 5 goes in before 7.
            auto at = std::lower_bound(m_players.begin(), m_players.end(), p.actor,
                                       [](const Player& q, int32_t a) { return q.actor < a; });
            m_players.insert(at, p);
            Notify([&](ClientListener& l) { l.OnPlayerEnteredRoom(p); });
            return;
        }
        case Ev::PlayerLeft: {
            int32_t actor = *m.Arg(arg::LeftActor).AsInt();
            const Player* found = FindPlayer(actor);
            if (!found) return;
            // Copied before the erase, after which found would point at another player or past the
            // end. The position to erase is found's distance from the start of the array.
            Player gone = *found;
            m_players.erase(m_players.begin() + (found - m_players.data()));
            Notify([&](ClientListener& l) { l.OnPlayerLeftRoom(gone); });
            return;
        }
        case Ev::MasterChanged: {
            m_master = *m.Arg(arg::NewMaster).AsInt();
            Player master = FindPlayer(m_master) ? *FindPlayer(m_master) : Player{};
            Notify([&](ClientListener& l) { l.OnMasterClientSwitched(master); });
            return;
        }
        case Ev::RoomPropertiesChanged: {
            const Table& changes = *m.Arg(arg::RoomChangedTable).AsTable();
            m_room.properties.Merge(changes);
            if (*m.Arg(arg::RoomChangedSender).AsInt() == m_localActor)
                DropPending(*m.Arg(arg::RoomChangedWriteId).AsInt());
            Notify([&](ClientListener& l) { l.OnRoomPropertiesUpdate(changes); });
            return;
        }
        case Ev::PlayerPropertiesChanged: {
            const Table& changes = *m.Arg(arg::PlayerChangedTable).AsTable();
            // Done before the player is looked up, so the local write is settled even if the
            // player it was meant for has left.
            if (*m.Arg(arg::PlayerChangedSender).AsInt() == m_localActor) {
                DropPending(*m.Arg(arg::PlayerChangedWriteId).AsInt());
            }
            Player* p = MutablePlayer(*m.Arg(arg::PlayerChangedActor).AsInt());
            if (!p) return;
            p->properties.Merge(changes);
            Player copy = *p;
            Notify([&](ClientListener& l) { l.OnPlayerPropertiesUpdate(copy, changes); });
            return;
        }
        case Ev::PropertiesRefused: {
            DropPending(*m.Arg(arg::RefusedWriteId).AsInt());
            int32_t actor = *m.Arg(arg::RefusedActor).AsInt();
            auto reason = static_cast<RefuseReason>(*m.Arg(arg::RefusedReasonCode).AsByte());
            core::LogWarning(std::string("network: property write refused: ") + RefuseReasonText(reason));
            Notify([&](ClientListener& l) { l.OnPropertiesRefused(actor, reason); });
            return;
        }
        case Ev::RoomFlagsChanged: {
            m_room.isOpen = *m.Arg(arg::FlagsChangedOpen).AsBool();
            m_room.isVisible = *m.Arg(arg::FlagsChangedVisible).AsBool();
            bool open = m_room.isOpen, visible = m_room.isVisible;
            Notify([&](ClientListener& l) { l.OnRoomFlagsChanged(open, visible); });
            return;
        }
        case Ev::RpcCall: {
            int32_t viewId = *m.Arg(arg::CallViewId).AsInt();
            RemoteCall call{
                viewId, *m.Arg(arg::CallMethod).AsString(), std::move(*m.args[arg::CallArgs].AsArray()),
                MessageInfo{*m.Arg(arg::CallSender).AsInt(), *m.Arg(arg::CallServerTime).AsDouble(), viewId,
                            *m.Arg(arg::CallAuthority).AsByte()}};
            Notify([&](ClientListener& l) { l.OnRemoteCall(call); });
            return;
        }
        case Ev::Instantiated: {
            int32_t viewId = *m.Arg(arg::CreatedViewId).AsInt();
            ObjectRecord record{viewId,
                                *m.Arg(arg::CreatedTemplate).AsString(),
                                *m.Arg(arg::CreatedPosition).AsVector3(),
                                *m.Arg(arg::CreatedRotation).AsQuaternion(),
                                *m.Arg(arg::CreatedOwner).AsInt(),
                                *m.Arg(arg::CreatedCreator).AsInt(),
                                *m.Arg(arg::CreatedData).AsArray(),
                                MessageInfo{*m.Arg(arg::CreatedCreator).AsInt(),
                                            *m.Arg(arg::CreatedServerTime).AsDouble(), viewId}};
            // A second object under the same view id replaces the first. Listeners get the local
            // record, which stays valid if a nested Destroyed erases the stored one.
            m_objects[viewId] = record;
            Notify([&](ClientListener& l) { l.OnInstantiate(record); });
            return;
        }
        case Ev::Destroyed: {
            int32_t viewId = *m.Arg(arg::DestroyedViewId).AsInt();
            int32_t sender = *m.Arg(arg::DestroyedSender).AsInt();
            m_objects.erase(viewId);
            Notify([&](ClientListener& l) { l.OnDestroy(viewId, sender); });
            return;
        }
        case Ev::StreamData: {
            int32_t viewId = *m.Arg(arg::StreamViewIdIn).AsInt();
            const std::string& bytes = *m.Arg(arg::StreamDataIn).AsString();
            // The kept array is taken for this record and put back after it, so a steady stream
            // decodes without allocating (a record delivered inside a listener gets its own).
            StreamRecord record{
                viewId,
                {},
                MessageInfo{*m.Arg(arg::StreamSender).AsInt(),
                            StreamTimeFrom(*m.Arg(arg::StreamTimeIn).AsInt(), ServerTime()), viewId}};
            record.data.swap(m_recordValues);
            if (!DecodeStreamRecordInto(
                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), record.data,
                    m_settings.limits)) {
                ++m_stats.badRecords;  // another peer's fault: not applied, and not ours to log each time
            } else {
                Notify([&](ClientListener& l) { l.OnStream(record); });
            }
            // Runs after a failed decode too, or the array's storage would be lost with record.
            // Values left in it serve only as room for the next decode.
            m_recordValues.swap(record.data);
            return;
        }
        case Ev::Event: {
            CustomEvent event{*m.Arg(arg::EvCode).AsByte(), m.Arg(arg::EvContent),
                              *m.Arg(arg::EvSender).AsInt(), *m.Arg(arg::EvServerTime).AsDouble()};
            Notify([&](ClientListener& l) { l.OnEvent(event); });
            return;
        }
        default:
            return;
    }
}

}  // namespace net
