#pragma once
// The network identity of a game object: its view id (from the scene file for scene views,
// assigned at creation for networked objects), its owner, remote calls by name, and the state
// stream of its observed components.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/net/Protocol.h"
#include "platform/net/StreamData.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class GameObject;
}

namespace net {

class NetworkSystem;
struct ObjectRecord;
struct Player;

// Implemented by components whose state travels in their view's stream. The owner's side writes
// a record at the serialization rate; every other peer reads it, in the same order of observed
// components. A read of the wrong type fails that read and every later one of the record, so an
// observer applies what it read only when its reads succeeded.
class StreamObserver {
public:
    virtual ~StreamObserver() = default;
    virtual void OnSerializeView(StreamWriter& stream) = 0;
    virtual void OnSerializeView(StreamReader& stream, const NetworkMessageInfo& info) = 0;
};

enum class ViewSynchronization : uint8_t {
    Off,                 // no stream
    Unreliable,          // a record at every tick
    UnreliableOnChange,  // a record only when it differs from the last one sent
};

class NetworkView : public eng::Behaviour {
public:
    // Scene views: 1..99999, unique in the scene. Networked objects get theirs at creation.
    int viewID = 0;
    ViewSynchronization synchronization = ViewSynchronization::Unreliable;
    // Type names of the components on this object whose state is streamed, in stream order;
    // empty: every StreamObserver on this object, in component order.
    std::vector<std::string> observed;

    int32_t ViewId() const { return viewID; }
    bool IsSceneView() const { return IsSceneViewId(viewID); }
    // Created over the network (as opposed to placed in the scene).
    bool IsNetworkObject() const { return m_networkObject; }
    // Owned by the room (driven by the current master).
    bool IsRoomObject() const;
    // The owner's actor number: 0 for room objects and scene views, -1 when unknown.
    int32_t OwnerActor() const;
    int32_t CreatorActor() const { return m_creator; }
    // The owner while it is in the room; nullptr otherwise.
    const Player* Owner() const;
    // This peer drives the view: it owns it, or it is the master and the view belongs to the
    // room, the scene or a player who has left.
    bool IsMine() const;
    const Array& InstantiationData() const { return m_data; }
    // The object the network created (this view's object or an ancestor); this object for scene views.
    eng::GameObject& Root() const;

    // Remote calls. All and AllBuffered run the local copy before returning.
    template <typename... A>
    bool Rpc(std::string_view method, RpcTarget target, A&&... args) {
        return RpcValues(method, target, Array{rpc::ToValue(std::forward<A>(args))...});
    }
    template <typename... A>
    bool RpcTo(std::string_view method, int32_t actor, A&&... args) {
        return RpcToValues(method, actor, Array{rpc::ToValue(std::forward<A>(args))...});
    }
    template <typename... A>
    bool RpcTo(std::string_view method, PlayerRef player, A&&... args) {
        return RpcToValues(method, player.actor, Array{rpc::ToValue(std::forward<A>(args))...});
    }
    bool RpcValues(std::string_view method, RpcTarget target, const Array& args);
    bool RpcToValues(std::string_view method, int32_t actor, const Array& args);

    // Adds a component to the stream after those named in `observed`.
    void Observe(eng::Component& component);
    // The stream's observers, in order (components named but missing are skipped with a warning once).
    std::vector<StreamObserver*> Observers();
    // The same into `out` (emptied first), so that a caller streaming every tick reuses its list.
    void CollectObservers(std::vector<StreamObserver*>& out);

    // Handlers for `method` on this object's components (rebuilt when components change).
    struct Handler {
        eng::Ref<eng::Component> component;
        rpc::Invoker invoke;
        RpcRule rule = RpcRule::Anyone;
    };
    std::vector<const Handler*> FindHandlers(std::string_view method);

    void Awake() override;
    void OnDestroy() override;

private:
    friend class NetworkSystem;
    void BindRecord(const ObjectRecord& record, eng::GameObject& root);
    NetworkSystem* System() const;
    void RebuildHandlers();

    bool m_networkObject = false;
    int32_t m_creator = 0;
    Array m_data;
    eng::Ref<eng::GameObject> m_root;
    std::vector<eng::Ref<eng::Component>> m_extraObserved;
    struct NamedHandler {
        std::string name;
        Handler handler;
    };
    std::vector<NamedHandler> m_handlers;
    size_t m_handlersForComponents = 0;  // component count the handlers were built for
    bool m_handlersBuilt = false;
    bool m_warnedMissingObserved = false;
};

}  // namespace net
