// What happens inside a room: properties, flags, the master, remote calls, networked objects,
// state streams and custom events.
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/net/ServiceState.h"

namespace net {

namespace {

// A room's or player's table may not grow past this many keys; the join state must stay
// encodable.
constexpr size_t kMaxKeysPerTable = 1024;

// Works as a compare-and-set guard: each expected key must still hold its expected value. A null
// `expected` skips the loop, so an unconditional write passes. An expected nil holds when the key
// is absent: {a: nil} against a table without `a` passes, while {a: 5} against the same table
// fails.
bool ExpectedHolds(const Table& current, const Table* expected) {
    for (size_t i = 0; expected && i < expected->Size(); ++i) {
        const Value* have = current.Find(expected->KeyAt(i));
        bool same = have ? *have == expected->ValueAt(i) : expected->ValueAt(i).IsNil();
        if (!same) return false;
    }
    return true;
}

// Counts only keys the write would add; overwriting an existing key is free, and a nil value
// neither adds nor earns room back. With 1020 keys, four new ones give 1024 and pass, five give
// 1025 and fail, even if the same write sets old keys to nil.
bool GrowsTooLarge(const Table& current, const Table& changes) {
    size_t added = 0;
    for (size_t i = 0; i < changes.Size(); ++i) {
        if (!changes.ValueAt(i).IsNil() && !current.Contains(changes.KeyAt(i))) ++added;
    }
    return current.Size() + added > kMaxKeysPerTable;
}

}  // namespace

// --- properties --------------------------------------------------------------------------

void RoomService::Impl::OnSetRoomProperties(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    // The dereferences need an argument list whose types were checked before the handler is
    // called. Only `expected` may be null.
    int32_t writeId = *m.Arg(arg::RoomPropsWriteId).AsInt();
    const Table& changes = *m.Arg(arg::RoomPropsChanges).AsTable();
    const Table* expected = m.Arg(arg::RoomPropsExpected).AsTable();
    auto refuse = [&](RefuseReason reason) {
        // The 0 takes the place where OnSetPlayerProperties puts the actor number, so one refusal
        // event serves both kinds of table.
        Send(c.id, Ev::PropertiesRefused, {writeId, 0, static_cast<uint8_t>(reason)});
    };
    bool touchesLobby = false;
    // All keys are looked at before anything changes, so one fixed key refuses the whole write and
    // never leaves half of it applied.
    for (size_t i = 0; i < changes.Size(); ++i) {
        if (room.IsFixedKey(changes.KeyAt(i))) {
            refuse(RefuseReason::FixedKey);
            return;
        }
        touchesLobby = touchesLobby || room.IsLobbyKey(changes.KeyAt(i));
    }
    if (!PropertiesFit(changes) || GrowsTooLarge(room.properties, changes)) {
        refuse(RefuseReason::TooLarge);
        return;
    }
    if (!ExpectedHolds(room.properties, expected)) {
        refuse(RefuseReason::ExpectedValueMismatch);
        return;
    }
    // The size check needs the merged table, so the write is applied first and the copy kept to
    // put back if the new state does not fit. Nothing is announced until that is settled.
    Table before = room.properties;
    room.properties.Merge(changes);
    if (!UpdateStateBytes(room)) {
        room.properties = std::move(before);
        refuse(RefuseReason::TooLarge);
        return;
    }
    if (touchesLobby) roomListDirty = true;
    // No actor is left out, so the writer hears of its own change too and can match it by writeId.
    Broadcast(room, Ev::RoomPropertiesChanged, {c.actor, writeId, changes});
}

void RoomService::Impl::OnSetPlayerProperties(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    int32_t writeId = *m.Arg(arg::PlayerPropsWriteId).AsInt();
    int32_t actor = *m.Arg(arg::PlayerPropsActor).AsInt();
    const Table& changes = *m.Arg(arg::PlayerPropsChanges).AsTable();
    const Table* expected = m.Arg(arg::PlayerPropsExpected).AsTable();
    auto refuse = [&](RefuseReason reason) {
        Send(c.id, Ev::PropertiesRefused, {writeId, actor, static_cast<uint8_t>(reason)});
    };
    // The refusal goes out before the offence is counted, because counting it may close the
    // connection.
    if (actor != c.actor) {
        // Our own client never sends this; someone is writing as another player.
        refuse(RefuseReason::NotOwnPlayer);
        Bad(c, false, "write to another player's properties");  // may close c: nothing after it
        return;
    }
    // `actor` equals the sender's own number from here on, so the lookup relies on the sender
    // being a member of this room.
    ServiceMember* member = room.FindMember(actor);
    if (!PropertiesFit(changes) || GrowsTooLarge(member->properties, changes)) {
        refuse(RefuseReason::TooLarge);
        return;
    }
    if (!ExpectedHolds(member->properties, expected)) {
        refuse(RefuseReason::ExpectedValueMismatch);
        return;
    }
    Table before = member->properties;
    member->properties.Merge(changes);
    if (!UpdateStateBytes(room)) {
        member->properties = std::move(before);
        refuse(RefuseReason::TooLarge);
        return;
    }
    Broadcast(room, Ev::PlayerPropertiesChanged, {c.actor, writeId, actor, changes});
}

void RoomService::Impl::OnSetRoomFlags(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    // A non-master can be here by a race with a master switch: void, not an offence.
    if (c.actor != room.master) {
        Dropped();
        return;
    }
    // An argument that is not a bool leaves its flag as it was, so a message can change one flag
    // alone. The broadcast below still carries the current value of both.
    if (auto open = m.Arg(arg::FlagsIsOpen).AsBool()) room.isOpen = *open;
    if (auto visible = m.Arg(arg::FlagsIsVisible).AsBool()) room.isVisible = *visible;
    roomListDirty = true;
    Broadcast(room, Ev::RoomFlagsChanged, {room.isOpen, room.isVisible});
}

void RoomService::Impl::OnSetMasterClient(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    int32_t actor = *m.Arg(arg::MasterActor).AsInt();
    if (c.actor != room.master || !room.FindMember(actor)) {
        Dropped();
        return;
    }
    // Naming the present master again does nothing: no broadcast, and the grace period that
    // Unauthorised measures from masterSince is not restarted.
    if (actor != room.master) SetMaster(room, actor);
}

// The old master must be saved before it is overwritten. Only one is remembered: after switches
// from 1 to 2 to 3, Unauthorised excuses late messages from 2 but no longer from 1.
void RoomService::Impl::SetMaster(ServiceRoom& room, int32_t actor) {
    room.previousMaster = room.master;
    room.masterSince = now;
    room.master = actor;
    Broadcast(room, Ev::MasterChanged, {actor});
}

// --- views -------------------------------------------------------------------------------

bool RoomService::Impl::ViewExists(const ServiceRoom& room, int32_t viewId) const {
    // Scene views are tracked by their absence: they exist until recorded as destroyed. Other
    // views exist only while they have an entry in `objects`.
    if (IsSceneViewId(viewId)) return !room.destroyedSceneViews.count(viewId);
    return room.objects.count(viewId) != 0;
}

// Callers must return straight after this, since the path through Bad may close the connection.
void RoomService::Impl::Unauthorised(ServiceConnection& c, ServiceRoom& room, const char* what) {
    // The master's role may have moved while its message travelled: void, not an offence.
    if (c.actor == room.previousMaster && now - room.masterSince < kRoleSwitchGrace) {
        Dropped();
        return;
    }
    Bad(c, false, what);
}

// Falls back to the master for scene views, which have no entry in `objects`, for room objects,
// whose owner is 0, and for an owner who is no longer a member.
int32_t RoomService::Impl::Controller(ServiceRoom& room, int32_t viewId) {
    auto it = room.objects.find(viewId);
    if (it != room.objects.end() && it->second.owner != 0 && room.FindMember(it->second.owner)) {
        return it->second.owner;
    }
    return room.master;
}

// The bits combine. A master calling on a scene view gets kMaster and kController; a plain member
// calling on its own object gets kOwner and kController; a plain member calling on someone else's
// gets 0.
uint8_t RoomService::Impl::Authority(ServiceRoom& room, int32_t actor, int32_t viewId) {
    uint8_t bits = 0;
    if (actor == room.master) bits |= authority::kMaster;
    auto it = room.objects.find(viewId);
    if (it != room.objects.end() && it->second.owner == actor) bits |= authority::kOwner;
    if (Controller(room, viewId) == actor) bits |= authority::kController;
    return bits;
}

// Removes the view's records of every kind and takes back exactly what AddToCache counted. The
// counters can be adjusted inside the predicate because remove_if applies it once per element. The
// remaining records keep their order.
void RoomService::Impl::EraseViewFromCache(ServiceRoom& room, int32_t viewId) {
    auto end = std::remove_if(room.cache.begin(), room.cache.end(), [&](const CacheEntry& e) {
        if (e.viewId != viewId) return false;
        if (e.kind == CacheEntry::Kind::Call) --room.bufferedCalls;
        room.cacheBytes -= EntryCost(e.bytes.size());
        heldBytes -= EntryCost(e.bytes.size());
        return true;
    });
    room.cache.erase(end, room.cache.end());
}

// Tests the room's budget and then the service-wide one, but reserves nothing: the caller adds the
// record itself afterwards. Landing exactly on the room's limit still fits.
bool RoomService::Impl::CacheHasRoom(const ServiceRoom& room, size_t bytes) {
    if (room.cacheBytes + EntryCost(bytes) > settings.maxBufferedBytesPerRoom) return false;
    return HeldFits(EntryCost(bytes));
}

// The cost is taken before the move, which would leave `entry.bytes` without its size. It must be
// the same formula that EraseViewFromCache subtracts, or the totals drift.
void RoomService::Impl::AddToCache(ServiceRoom& room, CacheEntry entry) {
    if (entry.kind == CacheEntry::Kind::Call) ++room.bufferedCalls;
    room.cacheBytes += EntryCost(entry.bytes.size());
    heldBytes += EntryCost(entry.bytes.size());
    room.cache.push_back(std::move(entry));
}

// The ids are gathered first because erasing from `objects` while looping over it would invalidate
// the iterator. Room objects have owner 0, so they stay when their creator goes.
void RoomService::Impl::RemoveObjectsOf(ServiceRoom& room, int32_t actor) {
    std::vector<int32_t> owned;
    for (const auto& [viewId, object] : room.objects) {
        if (object.owner == actor) owned.push_back(viewId);
    }
    // Sorting makes the Destroyed events go out in ascending view id, whatever order the container
    // yields.
    std::sort(owned.begin(), owned.end());
    for (int32_t viewId : owned) {
        room.objects.erase(viewId);
        EraseViewFromCache(room, viewId);
        Broadcast(room, Ev::Destroyed, {viewId, 0});
    }
}

void RoomService::Impl::OnRpc(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    int32_t viewId = *m.Arg(arg::RpcViewId).AsInt();
    const std::string& method = *m.Arg(arg::RpcMethod).AsString();
    auto target = static_cast<RpcTarget>(*m.Arg(arg::RpcTargetKind).AsByte());
    if (method.empty()) {
        Bad(c, true, "call without a method name");
        return;
    }
    if (!ViewExists(room, viewId)) {
        // Calls on destroyed views are void (the view may have gone while the call travelled).
        Dropped();
        return;
    }
    // Encoded once for all receivers. The time and authority bits are those of this moment, so a
    // buffered copy keeps them even if the master changes before it is replayed.
    std::vector<uint8_t> bytes = Encode(
        Ev::RpcCall,
        {c.actor, viewId, m.Arg(arg::RpcMethod), m.Arg(arg::RpcArgs), now, Authority(room, c.actor, viewId)});
    switch (target) {
        // Both kinds are sent alike: the sender is left out even for All.
        case RpcTarget::All:
        case RpcTarget::Others:
            BroadcastBytes(room, Channel::Reliable, bytes, c.actor);
            break;
        case RpcTarget::AllBuffered:
        case RpcTarget::OthersBuffered:
            BroadcastBytes(room, Channel::Reliable, bytes, c.actor);
            // Present members have been served by now, so a full buffer costs only later joiners.
            // The count limit covers calls alone, while the byte limit covers all records of the
            // room.
            if (room.bufferedCalls < settings.maxBufferedPerRoom && CacheHasRoom(room, bytes.size())) {
                AddToCache(room, {CacheEntry::Kind::Call, viewId, std::move(bytes)});
            } else {
                core::LogWarning("room service: buffer of room '" + room.name + "' is full; '" + method +
                                 "' reaches present members only");
                Fail(c, Op::Rpc, OperationError::BufferFull);
            }
            break;
        case RpcTarget::MasterClient:
            // The master's own call to the master ran on its peer already.
            if (room.master != c.actor) {
                if (ServiceMember* master = room.FindMember(room.master))
                    Send(master->connection, Channel::Reliable, bytes);
            }
            break;
        case RpcTarget::Player: {
            int32_t to = *m.Arg(arg::RpcTargetActor).AsInt();
            ServiceMember* member = room.FindMember(to);
            if (!member) {
                // A target that has left is counted as dropped; a call aimed at the sender itself
                // is skipped without being counted.
                Dropped();
            } else if (to != c.actor) {
                Send(member->connection, Channel::Reliable, bytes);
            }
            break;
        }
    }
}

void RoomService::Impl::OnInstantiate(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    int32_t viewId = *m.Arg(arg::InstViewId).AsInt();
    bool roomObject = *m.Arg(arg::InstRoomObject).AsBool();
    // A room object also takes its id from its creator's block, so this check comes before the one
    // for the master's role and applies to both kinds.
    if (ViewIdBlockOwner(viewId) != c.actor || room.objects.count(viewId)) {
        Bad(c, false, "view id outside the sender's block or in use");
        return;
    }
    if (roomObject && c.actor != room.master) {
        Dropped();
        return;
    }
    // Owner 0 makes Controller resolve to whoever is master at the time, and keeps RemoveObjectsOf
    // from taking the object away with its creator.
    int32_t owner = roomObject ? 0 : c.actor;
    std::vector<uint8_t> bytes =
        Encode(Ev::Instantiated, {c.actor, owner, viewId, m.Arg(arg::InstTemplate), m.Arg(arg::InstPosition),
                                  m.Arg(arg::InstRotation), m.Arg(arg::InstData), now});
    // Decided before anything is stored, so an object is never live without the record that
    // joiners need.
    if (room.objects.size() >= settings.maxBufferedPerRoom || !CacheHasRoom(room, bytes.size())) {
        // The creator made its copy already: it is told to take it back, as after a destroy.
        core::LogWarning("room service: room '" + room.name +
                         "' holds too many networked objects; one was undone");
        Send(c.id, Ev::Destroyed, {viewId, 0});
        Fail(c, Op::Instantiate, OperationError::BufferFull);
        Dropped();
        return;
    }
    room.objects[viewId] = ServiceObject{owner, c.actor};
    BroadcastBytes(room, Channel::Reliable, bytes, c.actor);
    // Comes after the broadcast because it moves `bytes` away.
    AddToCache(room, {CacheEntry::Kind::Instantiate, viewId, std::move(bytes)});
}

void RoomService::Impl::OnDestroy(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    int32_t viewId = *m.Arg(arg::DestroyViewId).AsInt();
    if (!ViewExists(room, viewId)) {
        Dropped();
        return;
    }
    if (IsSceneViewId(viewId)) {
        if (c.actor != room.master) {
            Unauthorised(c, room, "destroy of a scene view by a non-master");
            return;
        }
        // The old records must go before the SceneDestroy record is added, since
        // EraseViewFromCache matches on the view id alone and would remove the new one as well.
        room.destroyedSceneViews.insert(viewId);
        EraseViewFromCache(room, viewId);
        std::vector<uint8_t> bytes = Encode(Ev::Destroyed, {viewId, c.actor});
        BroadcastBytes(room, Channel::Reliable, bytes, c.actor);
        AddToCache(room, {CacheEntry::Kind::SceneDestroy, viewId, std::move(bytes)});
        return;
    }
    // ViewExists has passed and scene views were handled above, so `at` finds the entry. The
    // reference dies with the erase below.
    const ServiceObject& object = room.objects.at(viewId);
    if (object.owner != c.actor && c.actor != room.master) {
        Unauthorised(c, room, "destroy of a view the sender does not control");
        return;
    }
    // No destroy record is kept here, unlike for a scene view: with the Instantiate record gone,
    // joiners never learn of the object.
    room.objects.erase(viewId);
    EraseViewFromCache(room, viewId);
    Broadcast(room, Ev::Destroyed, {viewId, c.actor}, c.actor);
}

void RoomService::Impl::OnStream(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    int32_t viewId = *m.Arg(arg::StreamViewId).AsInt();
    if (!ViewExists(room, viewId)) {
        Dropped();  // destroyed while the record travelled
        return;
    }
    // Stricter than OnDestroy: while the owner is in the room, not even the master may stream for
    // its object.
    if (Controller(room, viewId) != c.actor) {
        Unauthorised(c, room, "stream on a view the sender does not control");
        return;
    }
    // The record is the clients' business: relayed as it came, checked by its readers. Into the
    // service's own buffer, the record by reference: a relay allocates nothing.
    const Value sender(c.actor), view(viewId), time(StreamTimeStamp(now));
    const Value* args[] = {&sender, &view, &m.Arg(arg::StreamData), &time};
    // `streamBytes` is overwritten by each stream message, so its content must be sent before the
    // next one is encoded.
    if (!EncodeMessageInto(Direction::ToClient, static_cast<uint8_t>(Ev::StreamData), args, streamBytes,
                           settings.limits)) {
        core::LogError("room service: could not encode StreamData");
        return;
    }
    BroadcastBytes(room, Channel::Unreliable, streamBytes, c.actor);
}

void RoomService::Impl::OnRaiseEvent(ServiceConnection& c, ServiceRoom& room, const Message& m) {
    std::vector<uint8_t> bytes =
        Encode(Ev::Event, {c.actor, m.Arg(arg::EventCode), m.Arg(arg::EventContent), now});
    // An explicit target list wins: the receivers kind is then not read at all.
    if (const Array* targets = m.Arg(arg::EventTargetActors).AsArray()) {
        std::vector<int32_t> actors;
        for (const Value& v : *targets) {
            auto actor = v.AsInt();
            // Sending starts only after the whole list is read, so one bad element means nobody
            // gets the event.
            if (!actor) {
                Bad(c, true, "event target is not an actor number");
                return;
            }
            actors.push_back(*actor);
        }
        // Duplicates are removed so each target gets one copy: {3, 1, 3} becomes {1, 3}. The
        // sender may name itself, and numbers with no member are passed over.
        std::sort(actors.begin(), actors.end());
        actors.erase(std::unique(actors.begin(), actors.end()), actors.end());
        for (int32_t actor : actors) {
            if (ServiceMember* member = room.FindMember(actor))
                Send(member->connection, Channel::Reliable, bytes);
        }
        return;
    }
    switch (static_cast<EventReceivers>(*m.Arg(arg::EventReceiversKind).AsByte())) {
        case EventReceivers::Others:
            BroadcastBytes(room, Channel::Reliable, bytes, c.actor);
            break;
        case EventReceivers::All:
            // Passing 0 leaves nobody out, so the sender gets its own event back, unlike a call
            // sent to All.
            BroadcastBytes(room, Channel::Reliable, bytes, 0);
            break;
        case EventReceivers::MasterClient:
            // A master raising this event receives it itself, whereas OnRpc skips a master's call
            // to the master.
            if (ServiceMember* master = room.FindMember(room.master))
                Send(master->connection, Channel::Reliable, bytes);
            break;
    }
}

}  // namespace net
