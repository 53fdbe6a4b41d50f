/*
 * Gives a game object its network identity and finds the components that serve it. Ownership
 * questions and outgoing calls go to the world's NetworkSystem and its client, while NetworkSystem
 * comes back here for the handlers of an incoming call and the observers of a stream. Handlers are
 * cached and rebuilt when the object's components change; observers are collected anew each time.
 */
#include "platform/net/engine/NetworkView.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/net/engine/NetworkSystem.h"

namespace net {

namespace rpc {

// The index counts from zero and the text from one, so index 0 reads as "argument 1".
std::string DescribeMismatch(size_t index, const char* expected, const Value& got) {
    return "argument " + std::to_string(index + 1) + " should be " + expected + ", not " +
           ValueTypeName(got.Type());
}

std::string DescribeCount(size_t expected, size_t got) {
    // The number received comes first: expected 2 and got 3 reads "3 arguments for 2".
    return std::to_string(got) + " arguments for " + std::to_string(expected);
}

}  // namespace rpc

const char* RpcRuleName(RpcRule rule) {
    switch (rule) {
        case RpcRule::Anyone:
            return "anyone";
        case RpcRule::MasterOnly:
            return "master only";
        case RpcRule::OwnerOnly:
            return "owner only";
        case RpcRule::ControllerOnly:
            return "controller only";
    }
    return "unknown";
}

NetworkSystem* NetworkView::System() const {
    return NetworkSystem::Of(gameObject().world());
}

void NetworkView::Awake() {
    // In a world without a network system the view stays unregistered, and the queries below
    // answer as for an object that is not networked.
    if (NetworkSystem* system = System()) system->RegisterView(*this);
}

void NetworkView::OnDestroy() {
    if (NetworkSystem* system = System()) system->UnregisterView(*this);
}

void NetworkView::BindRecord(const ObjectRecord& record, eng::GameObject& root) {
    viewID = record.viewId;
    m_networkObject = true;
    m_creator = record.creator;
    m_data = record.data;
    m_root = eng::Ref<eng::GameObject>(&root);
}

eng::GameObject& NetworkView::Root() const {
    eng::GameObject* root = m_root.Get();
    return root ? *root : gameObject();
}

bool NetworkView::IsRoomObject() const {
    // Owner 0 stands for the room. OwnerActor gives -1 when there is no system or no valid id, so
    // such a view is not taken for a room object.
    return m_networkObject && OwnerActor() == 0;
}

int32_t NetworkView::OwnerActor() const {
    NetworkSystem* system = System();
    if (!system || viewID <= 0) return -1;
    return system->GetClient().ViewOwner(viewID);
}

const Player* NetworkView::Owner() const {
    NetworkSystem* system = System();
    int32_t owner = OwnerActor();
    // Both 0 and -1 give null, as neither names a player.
    return system && owner > 0 ? system->GetClient().FindPlayer(owner) : nullptr;
}

bool NetworkView::IsMine() const {
    NetworkSystem* system = System();
    return system && viewID > 0 && system->GetClient().IsMine(viewID);
}

bool NetworkView::RpcValues(std::string_view method, RpcTarget target, const Array& args) {
    NetworkSystem* system = System();
    if (!system || viewID <= 0) {
        core::LogWarning("network: call '" + std::string(method) + "' on '" + gameObject().name() +
                         "', which is not networked");
        return false;
    }
    return system->GetClient().Rpc(viewID, method, target, args);
}

bool NetworkView::RpcToValues(std::string_view method, int32_t actor, const Array& args) {
    NetworkSystem* system = System();
    if (!system || viewID <= 0) {
        core::LogWarning("network: call '" + std::string(method) + "' on '" + gameObject().name() +
                         "', which is not networked");
        return false;
    }
    return system->GetClient().RpcTo(viewID, method, actor, args);
}

void NetworkView::Observe(eng::Component& component) {
    if (!dynamic_cast<StreamObserver*>(&component)) {
        core::LogError("network: a component observed by '" + gameObject().name() + "' does not stream");
        return;
    }
    // Kept as a reference, so CollectObservers can pass over the component once it is gone.
    m_extraObserved.emplace_back(&component);
}

std::vector<StreamObserver*> NetworkView::Observers() {
    std::vector<StreamObserver*> out;
    CollectObservers(out);
    return out;
}

// The order built here is the order in which observers write and read one shared record, so peers
// need the same components, names and Observe calls in the same sequence.
void NetworkView::CollectObservers(std::vector<StreamObserver*>& out) {
    out.clear();
    const auto& components = gameObject().Components();
    if (observed.empty()) {
        for (const auto& c : components) {
            if (auto* o = dynamic_cast<StreamObserver*>(c.get())) out.push_back(o);
        }
    } else {
        for (const std::string& name : observed) {
            // Takes the first component of that type; a second one of the same type has to be
            // added through Observe.
            auto it = std::find_if(components.begin(), components.end(),
                                   [&](const auto& c) { return name == c->TypeName(); });
            auto* o = it != components.end() ? dynamic_cast<StreamObserver*>(it->get()) : nullptr;
            if (o) {
                out.push_back(o);
            } else if (!m_warnedMissingObserved) {
                // This runs for every tick and record, so a view warns once and then stays quiet,
                // even about other missing names.
                m_warnedMissingObserved = true;
                core::LogWarning("network: '" + gameObject().name() + "' observes '" + name +
                                 "', which it has not (or which does not stream)");
            }
        }
    }
    for (const auto& ref : m_extraObserved) {
        if (auto* o = ref ? dynamic_cast<StreamObserver*>(ref.Get()) : nullptr) {
            // Without this check a component found above and also passed to Observe would stream
            // twice in one record.
            if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
        }
    }
}

void NetworkView::RebuildHandlers() {
    m_handlers.clear();
    const auto& components = gameObject().Components();
    // Remembered so that FindHandlers can notice components added or removed since.
    m_handlersForComponents = components.size();
    for (const auto& c : components) {
        auto* receiver = dynamic_cast<RpcReceiver*>(c.get());
        if (!receiver) continue;
        RpcTable table(*c);
        receiver->RegisterRpcs(table);
        for (RpcTable::Entry& e : table.Entries()) {
            m_handlers.push_back(
                {std::move(e.name), Handler{eng::Ref<eng::Component>(c.get()), std::move(e.invoke), e.rule}});
        }
    }
}

std::vector<const NetworkView::Handler*> NetworkView::FindHandlers(std::string_view method) {
    // The count alone misses a swap: with one component removed and another added, 3 stays 3. The
    // dead reference in the next line reveals it if the removed one had handlers.
    bool stale = m_handlersForComponents != gameObject().Components().size();
    for (const NamedHandler& h : m_handlers) stale = stale || !h.handler.component;
    if (stale || !m_handlersBuilt) {
        RebuildHandlers();
        m_handlersBuilt = true;
    }
    // The pointers lead into m_handlers and hold until the next rebuild, so callers must not store
    // them.
    std::vector<const Handler*> out;
    for (const NamedHandler& h : m_handlers) {
        if (h.name == method) out.push_back(&h.handler);
    }
    return out;
}

}  // namespace net
