/*
 * Ties one network client to the game objects of a world through a map from view id to view. Early
 * in the frame OnNetworkReceive services the client, and its listener calls turn into objects made
 * or destroyed, remote calls run, stream records read and room events passed on. Late in the frame
 * OnLateFrame writes the streams of the views this peer drives and flushes them. Game code and
 * callbacks may destroy views or objects in the middle of this, so loops work on copies or check
 * references again. A view must be bound to its record before it is registered, because
 * registration relies on the id and origin set there.
 */
#include "platform/net/engine/NetworkSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Transform.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/NetworkView.h"

namespace net {

namespace {

// Log lines for dropped calls and records stop after this many per world; the counters go on.
constexpr uint64_t kMaxDropLines = 20;

// The wire of a world that may only go offline: every connection attempt fails at once.
class NoWire final : public ClientTransport {
public:
    explicit NoWire(eng::World& world) : m_world(world) {}
    void Connect() override { m_failPending = true; }
    void Disconnect() override { m_failPending = false; }
    void Send(Channel, std::span<const uint8_t>) override {}
    void Poll(const Handlers& handlers) override {
        if (!m_failPending) return;
        // Cleared before the handler runs, so a handler that calls Connect again gets its own
        // failure at a later Poll.
        m_failPending = false;
        if (handlers.disconnected) handlers.disconnected(DisconnectCause::ConnectFailed);
    }
    double Now() const override { return m_world.Time().unscaledTime; }

private:
    eng::World& m_world;
    bool m_failPending = false;
};

}  // namespace

NetworkSystem::NetworkSystem(eng::World& world, std::unique_ptr<ClientTransport> transport,
                             ClientSettings settings)
    : m_world(world) {
    // The client thus gets a transport in either case, and an offline world needs no special path
    // elsewhere in this class.
    if (!transport) transport = std::make_unique<NoWire>(world);
    m_client = std::make_unique<Client>(std::move(transport), std::move(settings));
    // The client is given a reference to this object, which the destructor takes back while
    // m_client still exists.
    m_client->AddListener(*this);
}

NetworkSystem::~NetworkSystem() {
    m_client->RemoveListener(*this);
}

NetworkSystem& NetworkSystem::Install(eng::World& world, std::unique_ptr<ClientTransport> transport,
                                      ClientSettings settings) {
    if (NetworkSystem* existing = world.GetSystem<NetworkSystem>()) {
        // The transport passed in is destroyed with the parameter when this returns, and the
        // settings are ignored too.
        core::LogWarning("network: the world already has its network system; the new wire is not used");
        return *existing;
    }
    return world.AddSystem<NetworkSystem>(world, std::move(transport), std::move(settings));
}

NetworkSystem& NetworkSystem::InstallOffline(eng::World& world) {
    // Silent, unlike Install: a system that is already there serves as well, even if it was
    // installed with a real wire.
    if (NetworkSystem* existing = world.GetSystem<NetworkSystem>()) return *existing;
    return world.AddSystem<NetworkSystem>(world, nullptr, ClientSettings{});
}

NetworkSystem* NetworkSystem::Of(eng::World& world) {
    return world.GetSystem<NetworkSystem>();
}

void NetworkSystem::SetSerializationRate(double perSecond) {
    // Written as a negation so that NaN, which fails every comparison, is refused too. A refused
    // value leaves the old rate in force.
    if (!(perSecond > 0) || perSecond > 1000) {
        core::LogWarning("network: serialization rate must be in (0, 1000] per second");
        return;
    }
    // The tick already planned in m_nextSend stays as it is; the new interval counts from the tick
    // after it.
    m_rate = perSecond;
}

// The line budget is shared by the counters passed in here, so many drops of one kind also silence
// the others.
void NetworkSystem::Drop(uint64_t& counter, const std::string& line) {
    ++counter;
    if (m_dropLines < kMaxDropLines) {
        core::LogWarning("network: " + line);
        if (++m_dropLines == kMaxDropLines)
            core::LogWarning("network: further drops are counted, not logged");
    }
}

// --- views ---------------------------------------------------------------------------------

NetworkView* NetworkSystem::FindView(int32_t viewId) const {
    auto it = m_views.find(viewId);
    // An entry can outlast its view. The reference then gives null, so callers see the same answer
    // as for an id that was not registered.
    return it != m_views.end() ? it->second.Get() : nullptr;
}

// The first living view to claim an id keeps it. Registering the same view again changes nothing,
// which matters because a created object is registered by OnInstantiate and again by its own
// Awake.
void NetworkSystem::RegisterView(NetworkView& view) {
    int32_t id = view.viewID;
    if (id <= 0) return;  // not networked (yet)
    // Created objects skip the range check because BindRecord has already set m_networkObject;
    // registering one before binding it would have it judged as a scene view.
    if (!view.m_networkObject && !IsSceneViewId(id)) {
        core::LogError("network: scene view id " + std::to_string(id) + " on '" + view.gameObject().name() +
                       "' is outside 1.." + std::to_string(kViewIdsPerActor - 1));
        return;
    }
    // An existing entry is left untouched by try_emplace, so what follows can tell apart a view
    // meeting its own entry, an id held by another living view, and an entry whose view is gone,
    // which is taken over.
    auto [it, added] = m_views.try_emplace(id, &view);
    if (added || it->second.Get() == &view) return;
    if (it->second.Get()) {
        core::LogError("network: view id " + std::to_string(id) + " of '" + view.gameObject().name() +
                       "' is already used by '" + it->second->gameObject().name() + "'");
        return;
    }
    it->second = eng::Ref<NetworkView>(&view);
}

void NetworkSystem::UnregisterView(NetworkView& view) {
    auto it = m_views.find(view.viewID);
    // A view that lost a clash over its id was not entered in the map, so its removal must not
    // erase the entry of the view that holds the id. Entries whose view is gone may go whoever
    // asks.
    if (it != m_views.end() && (it->second.Get() == &view || !it->second)) m_views.erase(it);
    // Without this, a later view under the same id could have its first record held back for being
    // equal to one sent by its predecessor.
    m_lastSent.erase(view.viewID);
}

void NetworkSystem::OnSceneLoaded(const std::string&) {
    // Views of the scene that went are gone for good.
    for (auto it = m_views.begin(); it != m_views.end();) it = it->second ? std::next(it) : m_views.erase(it);
    // Views of inactive scene objects have not woken (awake ones registered themselves), but
    // calls to them must still find them.
    for (NetworkView* view : m_world.FindObjectsOfType<NetworkView>(true)) {
        // When such a view does wake, its Awake registers it again and meets its own entry.
        if (!view->HasAwoken()) RegisterView(*view);
    }
}

NetworkMessageInfo NetworkSystem::InfoFor(const MessageInfo& info, NetworkView* view,
                                          uint8_t authority) const {
    NetworkMessageInfo out;
    out.sender = info.sender;
    out.serverTime = info.serverTime;
    out.viewId = info.viewId;
    out.view = view;
    // Sender 0 does not count as local, even if LocalActor() is 0 as well.
    out.isLocal = info.sender != 0 && info.sender == m_client->LocalActor();
    out.senderIsMaster = (authority & authority::kMaster) != 0;
    out.senderIsOwner = (authority & authority::kOwner) != 0;
    out.senderIsController = (authority & authority::kController) != 0;
    return out;
}

// --- networked objects ---------------------------------------------------------------------

eng::GameObject* NetworkSystem::Instantiate(const std::string& templateName, core::Vector3 position,
                                            core::Quaternion rotation, Array data, bool roomObject) {
    std::string error;
    // Checked before the client hears of the request, so a template that cannot be made here takes
    // no view id.
    if (!eng::ValidateTemplate(m_world, templateName, error)) {
        core::LogError("network: cannot create '" + templateName + "': " + error);
        return nullptr;
    }
    int32_t viewId = m_client->Instantiate(templateName, position, rotation, std::move(data), roomObject);
    if (viewId == 0) return nullptr;
    // The object is made in OnInstantiate, which must have run inside the client's call for the
    // view to be found here. If making it failed there, the result is null although the client
    // returned an id.
    NetworkView* view = FindView(viewId);
    return view ? &view->Root() : nullptr;
}

bool NetworkSystem::Destroy(eng::GameObject& object) {
    NetworkView* view = object.GetComponent<NetworkView>();
    // The search below the object includes inactive children, so an object whose view sits on a
    // switched-off child can still be destroyed.
    if (!view) view = object.GetComponentInChildren<NetworkView>(true);
    if (!view) {
        core::LogError("network: '" + object.name() + "' has no network view to destroy it by");
        return false;
    }
    return Destroy(*view);
}

bool NetworkSystem::Destroy(NetworkView& view) {
    if (!m_client->InRoom()) {
        // Nobody else can have it: an ordinary local removal.
        UnregisterView(view);
        // Root() is the object bound to the view's record, or the view's own object for a scene
        // view. The id was released first, so lookups stop finding the view whenever the world
        // carries out the removal.
        m_world.Destroy(view.Root());
        return true;
    }
    if (view.viewID <= 0) {
        core::LogError("network: '" + view.gameObject().name() + "' is not networked");
        return false;
    }
    return m_client->Destroy(view.viewID);  // OnDestroy removes it
}

void NetworkSystem::OnInstantiate(const ObjectRecord& record) {
    m_world.Guard("network instantiate", [&] {
        // The object that holds the id stays as it is, and the duplicate record is not counted in
        // objectsFailed.
        if (FindView(record.viewId)) {
            core::LogError("network: view id " + std::to_string(record.viewId) + " already exists here");
            return;
        }
        eng::GameObject* root = nullptr;
        {
            // The view is bound before the object wakes, so Awake already knows who owns it.
            eng::World::ConstructionScope scope(m_world);
            root = eng::Instantiate(m_world, record.templateName, eng::Pose{record.position, record.rotation},
                                    nullptr);
            if (!root) {
                ++m_stats.objectsFailed;
                return;  // Instantiate logged why
            }
            std::vector<NetworkView*> views = root->GetComponentsInChildren<NetworkView>(true);
            if (views.empty()) {
                ++m_stats.objectsFailed;
                core::LogError("network: template '" + record.templateName +
                               "' has no network view; its copies cannot be reached");
                return;
            }
            if (views.size() > 1) {
                core::LogWarning("network: template '" + record.templateName +
                                 "' has several network views; only the first is networked");
            }
            // Binding comes first: it sets viewID, the key of the map, and marks the view as a
            // network object, which lifts the scene id range check in RegisterView.
            views.front()->BindRecord(record, *root);
            RegisterView(*views.front());
        }
        ++m_stats.objectsCreated;
    });
}

// The view's own OnDestroy unregisters it a second time. If the id has passed to another living
// view by then, the identity check in UnregisterView keeps that entry.
void NetworkSystem::OnDestroy(int32_t viewId, int32_t) {
    m_world.Guard("network destroy", [&] {
        NetworkView* view = FindView(viewId);
        if (!view) return;  // never made here (its template failed) or already gone
        eng::GameObject& root = view->Root();
        UnregisterView(*view);
        m_world.Destroy(root);
    });
}

void NetworkSystem::RemoveNetworkObjects() {
    // Roots are collected first and destroyed after the loop, because a destroyed view unregisters
    // itself and would erase from m_views while it is being walked. Scene views stay registered,
    // since their objects belong to the scene.
    std::vector<eng::GameObject*> roots;
    for (auto it = m_views.begin(); it != m_views.end();) {
        NetworkView* view = it->second.Get();
        if (!view || view->IsNetworkObject()) {
            if (view) roots.push_back(&view->Root());
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    // Record comparison starts afresh, so unchanged scene views send a full record in the next
    // room.
    m_lastSent.clear();
    for (eng::GameObject* root : roots) m_world.Destroy(*root);
}

// --- calls and streams ---------------------------------------------------------------------

void NetworkSystem::OnRemoteCall(const RemoteCall& call) {
    NetworkView* view = FindView(call.viewId);
    // An object on its way out can still be in the map until its view is unregistered, so being
    // found is not enough.
    if (!view || view->IsDestroying() || view->gameObject().IsDestroying()) {
        Drop(m_stats.callsToUnknownView,
             "call '" + call.method + "' to view " + std::to_string(call.viewId) + " dropped: no such view");
        return;
    }
    std::vector<const NetworkView::Handler*> handlers = view->FindHandlers(call.method);
    if (handlers.empty()) {
        Drop(m_stats.callsToUnknownMethod, "call '" + call.method + "' dropped: '" +
                                               view->gameObject().name() + "' (view " +
                                               std::to_string(call.viewId) + ") has no such method");
        return;
    }
    // The roles the service stamped when the call was sent, not the roles held now.
    NetworkMessageInfo info = InfoFor(call.info, view, call.info.authority);
    // The handler pointers lead into the view's own list. A handler may destroy the view, so the
    // loop tests this reference before it touches the next pointer.
    eng::Ref<NetworkView> alive(view);
    bool delivered = false;
    for (const NetworkView::Handler* h : handlers) {
        if (!alive || !h->component) continue;
        // The rule is checked for each handler, so one call can be refused by one component and
        // run by another.
        if (!RuleAllows(h->rule, info)) {
            Drop(m_stats.callsRefusedByRule, "call '" + call.method + "' from actor " +
                                                 std::to_string(call.info.sender) +
                                                 " dropped: the handler is " + RpcRuleName(h->rule));
            continue;
        }
        std::string error;
        m_world.Guard("remote call", [&] { error = h->invoke(call.args, info); });
        if (!error.empty()) {
            Drop(m_stats.callsWithBadArguments, "call '" + call.method + "' from actor " +
                                                    std::to_string(call.info.sender) + " dropped: " + error);
        } else {
            delivered = true;
        }
    }
    // Counted once per call, however many handlers ran. With three handlers of which one refuses
    // by rule and two accept, callsDelivered and callsRefusedByRule each rise by 1.
    if (delivered) ++m_stats.callsDelivered;
}

void NetworkSystem::OnStream(const StreamRecord& record) {
    NetworkView* view = FindView(record.viewId);
    if (!view) {
        ++m_stats.streamsToUnknownView;  // common while a joiner's scene loads: not logged
        return;
    }
    if (m_client->IsMine(record.viewId)) return;  // we drive it; a record from before a switch
    ++m_stats.streamsReceived;
    // A call uses the authority stamped on it, while for a record the client is asked here which
    // roles the sender has.
    NetworkMessageInfo info =
        InfoFor(record.info, view, m_client->AuthorityOf(record.info.sender, record.viewId));
    // One reader serves all observers in turn, so each has to read exactly what its counterpart
    // wrote; reading more or less shifts the values for those after it.
    StreamReader reader(record.data);
    eng::Ref<NetworkView> alive(view);
    // The system's own list unless a reader's callback delivers another record meanwhile.
    std::vector<StreamObserver*> nested;
    // A nested delivery that used the shared list would clear it under the loop of the outer one.
    std::vector<StreamObserver*>& observers = m_reading ? nested : m_readObservers;
    view->CollectObservers(observers);
    const bool outer = !m_reading;
    m_reading = true;
    for (size_t i = 0; i < observers.size(); ++i) {
        StreamObserver* observer = observers[i];
        m_world.Guard("stream read", [&] { observer->OnSerializeView(reader, info); });
        // The observers are components beside the view or passed to it, and the list holds plain
        // pointers, so it is not walked further once the view is gone.
        if (!alive) break;
    }
    // A nested call leaves the flag set, because the outer one is still walking the shared list.
    if (outer) m_reading = false;
}

void NetworkSystem::OnNetworkReceive() {
    m_client->Service();
}

void NetworkSystem::OnLateFrame() {
    SendDueStreams();
    // This frame's calls and records leave together, in as few datagrams as the wire allows.
    m_client->Flush();
}

void NetworkSystem::SendDueStreams() {
    if (!m_client->InRoom()) return;
    // Ticks fall on multiples of the interval in service time, so every peer of a room sends in
    // the same instant and the server can carry a tick of the whole room in one datagram per peer.
    double now = m_client->ServerTime();
    // The small tolerance lets a time that rounding left just below the tick count as having
    // reached it.
    if (now + 1e-9 < m_nextSend) return;
    // At 10 per second the interval is 0.1. A send at 12.34 gives floor(123.4) + 1 = 124, so the
    // next tick is 12.4. If a long frame then ends at 12.75, one send goes out and the next is due
    // at 12.8; the ticks at 12.5, 12.6 and 12.7 are skipped.
    double interval = 1.0 / m_rate;
    // Never more than one tick per frame, and no burst after a long frame.
    m_nextSend = (std::floor(now / interval + 1e-9) + 1) * interval;
    SendStreams();
}

void NetworkSystem::SendStreams() {
    if (m_client->Players().size() < 2) return;  // nobody to receive it
    // A copy of the list (an observer may create or destroy views), and one writer and observer
    // list for every view, all kept for their memory: a tick allocates nothing.
    m_sendViews.assign(m_views.begin(), m_views.end());
    for (auto& [id, ref] : m_sendViews) {
        NetworkView* view = ref.Get();
        // The reference is resolved when the view's turn comes, since an observer of an earlier
        // view may have destroyed this one.
        if (!view || view->synchronization == ViewSynchronization::Off) continue;
        if (!view->gameObject().activeInHierarchy() || !m_client->IsMine(id)) continue;
        view->CollectObservers(m_sendObservers);
        if (m_sendObservers.empty()) continue;
        m_writer.Clear();
        for (StreamObserver* observer : m_sendObservers) {
            m_world.Guard("stream write", [&] { observer->OnSerializeView(m_writer); });
        }
        // Observers that wrote nothing cause no record, and the last one remembered for the view
        // stays.
        if (m_writer.Data().empty()) continue;
        if (view->synchronization == ViewSynchronization::UnreliableOnChange) {
            auto last = m_lastSent.find(id);
            // The whole record is compared, so a change in one observer's values sends the values
            // of all of them again.
            if (last != m_lastSent.end() && last->second == m_writer.Data()) continue;
            m_lastSent[id] = m_writer.Data();
        }
        if (m_client->SendStream(id, m_writer.Record(), m_writer.Precision())) ++m_stats.streamsSent;
    }
    // Drops the references and keeps the allocated memory for the next tick.
    m_sendViews.clear();
}

// --- callbacks -----------------------------------------------------------------------------

template <typename F>
void NetworkSystem::ForEachCallbackTarget(const char* what, F&& f) {
    // Searching the whole world is costly, so it is repeated only when ComponentsAttached()
    // differs from its value at the last scan. The starting value UINT64_MAX forces the first one.
    // Removed components need no new scan, because their references stop resolving.
    if (m_targetsScannedAt != m_world.ComponentsAttached()) {
        m_targetsScannedAt = m_world.ComponentsAttached();
        m_targets.clear();
        for (NetworkCallbacks* cb : m_world.FindObjectsOfType<NetworkCallbacks>(true)) {
            // The callback interface is not a component itself, so the component is kept beside it
            // as a reference that tells whether the plain pointer may still be used.
            if (auto* c = dynamic_cast<eng::Component*>(cb))
                m_targets.push_back({eng::Ref<eng::Component>(c), cb});
        }
    }
    std::vector<CallbackTarget> targets = m_targets;  // a callback may add or remove listeners
    for (const CallbackTarget& t : targets) {
        eng::Component* c = t.component.Get();
        // State is tested right before each call, so a callback that disables or destroys a later
        // target also spares it the event. Inactive objects are in the list as well and receive
        // events once active, without another scan.
        if (!c || c->gameObject().IsDestroying()) continue;
        if (auto* b = dynamic_cast<eng::Behaviour*>(c)) {
            if (!b->isActiveAndEnabled()) continue;
        } else if (!c->gameObject().activeInHierarchy()) {
            continue;
        }
        m_world.Guard(what, [&] { f(*t.callbacks); });
    }
}

void NetworkSystem::OnConnected() {
    // Every target gets OnConnected before the first one gets OnConnectedToMaster.
    ForEachCallbackTarget("OnConnected", [](NetworkCallbacks& cb) { cb.OnConnected(); });
    ForEachCallbackTarget("OnConnectedToMaster", [](NetworkCallbacks& cb) { cb.OnConnectedToMaster(); });
}

void NetworkSystem::OnDisconnected(DisconnectCause cause) {
    // Done before the callbacks, so that they find the networked objects already unregistered and
    // can load a scene or reconnect without leftovers.
    RemoveNetworkObjects();
    ForEachCallbackTarget("OnDisconnected", [&](NetworkCallbacks& cb) { cb.OnDisconnected(cause); });
}

void NetworkSystem::OnJoinedLobby() {
    ForEachCallbackTarget("OnJoinedLobby", [](NetworkCallbacks& cb) { cb.OnJoinedLobby(); });
}

void NetworkSystem::OnLeftLobby() {
    ForEachCallbackTarget("OnLeftLobby", [](NetworkCallbacks& cb) { cb.OnLeftLobby(); });
}

void NetworkSystem::OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {
    ForEachCallbackTarget("OnRoomListUpdate", [&](NetworkCallbacks& cb) { cb.OnRoomListUpdate(rooms); });
}

void NetworkSystem::OnCreatedRoom() {
    ForEachCallbackTarget("OnCreatedRoom", [](NetworkCallbacks& cb) { cb.OnCreatedRoom(); });
}

void NetworkSystem::OnJoinedRoom() {
    // A deadline left from an earlier room could lie far ahead on the service clock and hold the
    // streams back; zero makes the first check after joining due.
    m_nextSend = 0;
    ForEachCallbackTarget("OnJoinedRoom", [](NetworkCallbacks& cb) { cb.OnJoinedRoom(); });
}

void NetworkSystem::OnCreateRoomFailed(OperationError error) {
    ForEachCallbackTarget("OnCreateRoomFailed", [&](NetworkCallbacks& cb) { cb.OnCreateRoomFailed(error); });
}

void NetworkSystem::OnJoinRoomFailed(OperationError error) {
    ForEachCallbackTarget("OnJoinRoomFailed", [&](NetworkCallbacks& cb) { cb.OnJoinRoomFailed(error); });
}

void NetworkSystem::OnJoinRandomFailed(OperationError error) {
    ForEachCallbackTarget("OnJoinRandomFailed", [&](NetworkCallbacks& cb) { cb.OnJoinRandomFailed(error); });
}

void NetworkSystem::OnLeftRoom() {
    // Same order as on a disconnect: listeners hear of it when the room's objects are already out
    // of the map.
    RemoveNetworkObjects();
    ForEachCallbackTarget("OnLeftRoom", [](NetworkCallbacks& cb) { cb.OnLeftRoom(); });
}

void NetworkSystem::OnPlayerEnteredRoom(const Player& player) {
    m_lastSent.clear();  // the newcomer needs a full record even from views that did not change
    ForEachCallbackTarget("OnPlayerEnteredRoom",
                          [&](NetworkCallbacks& cb) { cb.OnPlayerEnteredRoom(player); });
}

void NetworkSystem::OnPlayerLeftRoom(const Player& player) {
    ForEachCallbackTarget("OnPlayerLeftRoom", [&](NetworkCallbacks& cb) { cb.OnPlayerLeftRoom(player); });
}

void NetworkSystem::OnMasterClientSwitched(const Player& newMaster) {
    ForEachCallbackTarget("OnMasterClientSwitched",
                          [&](NetworkCallbacks& cb) { cb.OnMasterClientSwitched(newMaster); });
}

void NetworkSystem::OnRoomPropertiesUpdate(const Table& changed) {
    ForEachCallbackTarget("OnRoomPropertiesUpdate",
                          [&](NetworkCallbacks& cb) { cb.OnRoomPropertiesUpdate(changed); });
}

void NetworkSystem::OnPlayerPropertiesUpdate(const Player& player, const Table& changed) {
    ForEachCallbackTarget("OnPlayerPropertiesUpdate",
                          [&](NetworkCallbacks& cb) { cb.OnPlayerPropertiesUpdate(player, changed); });
}

void NetworkSystem::OnPropertiesRefused(int32_t actor, RefuseReason reason) {
    ForEachCallbackTarget("OnPropertiesRefused",
                          [&](NetworkCallbacks& cb) { cb.OnPropertiesRefused(actor, reason); });
}

void NetworkSystem::OnRoomFlagsChanged(bool isOpen, bool isVisible) {
    ForEachCallbackTarget("OnRoomFlagsChanged",
                          [&](NetworkCallbacks& cb) { cb.OnRoomFlagsChanged(isOpen, isVisible); });
}

void NetworkSystem::OnEvent(const CustomEvent& event) {
    ForEachCallbackTarget("OnEvent", [&](NetworkCallbacks& cb) { cb.OnEvent(event); });
}

void NetworkSystem::OnFriendList(const std::vector<FriendInfo>& friends) {
    ForEachCallbackTarget("OnFriendListUpdate",
                          [&](NetworkCallbacks& cb) { cb.OnFriendListUpdate(friends); });
}

}  // namespace net
