#pragma once
// One peer, one world: its objects, clock, scheduler, systems, random streams and log sink.
// Worlds are stepped in turn on one thread; World::Current() is the one being stepped.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace eng {

class Behaviour;
class ComponentRegistry;
class Scheduler;
class Transform;

struct WorldOptions {
    std::string name = "world";
    uint64_t seed = 1;
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 1.0 / 3.0;  // a long frame runs at most this much physics
    bool isMobile = false;                // the phone build: touch input, cursor always "locked"
    std::filesystem::path dataDir;        // profile data (settings, credentials); empty: none
    std::filesystem::path contentRoot;    // content/ folder; empty: resolved from the environment
    std::shared_ptr<const ComponentRegistry> registry;
    core::LogLevel consoleLevel = core::LogLevel::Warning;  // lines at or above go to stderr
    bool echoToConsole = true;
};

// A per-world service driven by the frame loop (physics, input, network, http, animation...).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnLatchInput() {}
    virtual void OnPhysicsSimulate(double dt) {}  // inside each physics step, after FixedUpdate
    virtual void OnNetworkReceive() {}
    virtual void OnAfterUpdate() {}  // after Update, before tasks and timers
    virtual void OnAnimate(double dt) {}
    virtual void OnLateFrame() {}   // after LateUpdate: send streams, flush
    virtual void OnEndOfFrame() {}  // after deferred destroys
    virtual void OnSceneUnloading() {}
    virtual void OnSceneLoaded(const std::string& sceneName) {}
};

// Where scenes come from (the JSON content loader, or scenes built in C++ by tests).
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual bool Has(const std::string& name) const = 0;
    virtual std::string NameOfIndex(int index) const = 0;        // empty when out of range
    virtual int IndexOfName(const std::string& name) const = 0;  // -1 when not in the build list
    // Checks that the scene can be built (parsed, every reference resolved) without touching the world.
    virtual bool Validate(const std::string& name, std::string& error) { return Has(name); }
    // Builds the scene's objects into the world; false (with `error` set) leaves nothing behind.
    virtual bool Build(World& world, const std::string& name, std::string& error) = 0;
};

struct WorldStats {
    uint64_t frames = 0;
    uint64_t physicsSteps = 0;
    uint64_t updateCalls = 0;
    uint64_t fixedUpdateCalls = 0;
    uint64_t lateUpdateCalls = 0;
    uint64_t taskResumes = 0;
    uint64_t timerCalls = 0;
    uint64_t exceptionsCaught = 0;
};

// Forwards to the console and keeps a capture when asked.
class WorldLogSink final : public core::LogSink {
public:
    void Write(core::LogLevel level, std::string_view text) override;
    core::CaptureLogSink capture;
    bool capturing = false;
    bool echo = true;
    core::LogLevel consoleLevel = core::LogLevel::Warning;
    std::string prefix;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();

    const std::string& Name() const { return m_options.name; }
    const WorldOptions& Options() const { return m_options; }
    bool IsMobile() const { return m_options.isMobile; }

    // --- objects
    GameObject& CreateGameObject(std::string name = "GameObject");
    // Destruction takes effect at the end of the frame (or after `delay` seconds).
    void Destroy(Object& object, double delay = 0);
    void DestroyImmediate(Object& object);
    void DontDestroyOnLoad(GameObject& object);
    // By name, or by path "A/B/C" from a root; active objects only.
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    std::vector<GameObject*> RootObjects() const;
    size_t ObjectCount() const { return m_objects.size(); }

    // Objects made while a construction scope is open wake (Awake, OnEnable) together when the
    // outermost scope closes, in creation order, so that they can find each other in Awake.
    class ConstructionScope {
    public:
        explicit ConstructionScope(World& world);
        ~ConstructionScope();
        ConstructionScope(const ConstructionScope&) = delete;
        ConstructionScope& operator=(const ConstructionScope&) = delete;

    private:
        World& m_world;
    };
    bool IsConstructing() const { return m_constructionDepth > 0; }

    // --- frame
    void Step(double dt);
    const TimeState& Time() const { return m_time; }
    TimeState& MutableTime() { return m_time; }
    const WorldStats& Stats() const { return m_stats; }
    // Counts transform edits, so that systems holding poses (physics) can tell when to re-read them.
    uint64_t TransformVersion() const { return m_transformVersion; }
    void NoteTransformChange() { ++m_transformVersion; }
    // Counts components attached, so that systems caching who implements an interface can tell
    // when to look again.
    uint64_t ComponentsAttached() const { return m_componentsAttached; }
    Scheduler& Tasks() { return *m_scheduler; }

    // --- systems (created on first AddSystem, in order; driven by the frame loop)
    template <typename T, typename... Args>
    T& AddSystem(Args&&... args) {
        auto system = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *system;
        m_systems.push_back(std::move(system));
        return ref;
    }
    template <typename T>
    T* GetSystem() const {
        for (auto& s : m_systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    template <typename T, typename... Args>
    T& GetOrAddSystem(Args&&... args) {
        if (auto* t = GetSystem<T>()) return *t;
        return AddSystem<T>(std::forward<Args>(args)...);
    }

    // --- world-local slots (see WorldLocal)
    template <typename T>
    T& Local(const void* key) {
        auto it = m_locals.find(key);
        if (it == m_locals.end()) {
            it = m_locals.emplace(key, std::make_unique<LocalSlot<T>>()).first;
        }
        return static_cast<LocalSlot<T>*>(it->second.get())->value;
    }

    // --- scenes
    void SetSceneSource(std::shared_ptr<SceneSource> source) { m_sceneSource = std::move(source); }
    SceneSource* GetSceneSource() const { return m_sceneSource.get(); }
    // Replaces the scene at the end of the frame; an unknown name logs an error and returns false.
    bool LoadScene(const std::string& name);
    bool LoadScene(int buildIndex);
    // Loads at once (start-up and tests); returns false with an error line on failure.
    bool LoadSceneNow(const std::string& name);
    const std::string& ActiveSceneName() const { return m_sceneName; }
    int ActiveSceneIndex() const;
    int SceneGeneration() const { return m_sceneGeneration; }
    Event<const std::string&> sceneLoaded;

    // --- services every world has
    core::Random& Random() { return m_random; }
    core::Random& PresentationRandom() { return m_presentationRandom; }
    WorldLogSink& LogSink() { return m_log; }
    // Starts keeping every log line of this world (tests read them back).
    core::CaptureLogSink& CaptureLog();
    const ComponentRegistry* Registry() const { return m_options.registry.get(); }

    void Quit();
    bool QuitRequested() const { return m_quit; }

    // --- used by the object model
    void OnBehaviourLive(Behaviour& b);
    void OnBehaviourDead(Behaviour& b);
    void DisableBehaviour(Behaviour& b);  // a live behaviour stops: off the hook lists, then OnDisable
    void QueueStart(Behaviour& b);
    void WakeComponent(Component& c);  // Awake + OnEnable as the object's state allows
    void PropagateActive(GameObject& object, bool nowActive);
    template <typename F>
    bool Guard(const char* what, F&& f);  // runs f, logging and counting any exception

private:
    struct LocalSlotBase {
        virtual ~LocalSlotBase() = default;
    };
    template <typename T>
    struct LocalSlot : LocalSlotBase {
        T value{};
    };
    struct PendingDestroy {
        std::shared_ptr<ObjectControl> target;
        double due;
    };
    struct HookList {
        std::vector<Behaviour*> items;  // nulled on removal, compacted after each pass
        int passDepth = 0;
        bool dirty = false;
    };

    friend class GameObject;
    friend class Scheduler;
    void RunStarts();
    void RunPhysicsStep();
    void RunHook(HookList& list, int slot, void (Behaviour::*hook)(), uint64_t& counter);
    void Compact(HookList& list, int slot);
    void DestroyBehaviour(Behaviour& b);  // its tasks and timers end, then OnDestroy if it woke
    void RunDeferredDestroys();
    void FreeDestroyed();
    void DestroyNow(Object& object);
    void DestroyGameObjectTree(GameObject& object);
    void DestroyRoots(bool includePersistent);
    void DestroyComponentNow(Component& component);
    bool ApplySceneLoad();
    template <typename F>
    void ForEachSystem(const char* what, F&& f);
    void FinishConstruction();

    WorldOptions m_options;
    WorldLogSink m_log;
    core::Random m_random;
    core::Random m_presentationRandom;
    TimeState m_time;
    WorldStats m_stats;
    std::unique_ptr<Scheduler> m_scheduler;
    std::vector<std::unique_ptr<GameObject>> m_objects;  // creation order
    bool m_objectsDirty = false;
    std::vector<std::unique_ptr<Component>> m_componentGraveyard;
    HookList m_hooks[3];  // Update, FixedUpdate, LateUpdate
    std::vector<Ref<Behaviour>> m_pendingStart;
    std::vector<PendingDestroy> m_pendingDestroy;
    std::vector<Ref<GameObject>> m_constructed;
    int m_constructionDepth = 0;
    std::vector<std::unique_ptr<WorldSystem>> m_systems;
    std::unordered_map<const void*, std::unique_ptr<LocalSlotBase>> m_locals;
    std::shared_ptr<SceneSource> m_sceneSource;
    std::string m_sceneName;
    std::string m_pendingScene;
    int m_sceneGeneration = 0;
    bool m_quit = false;
    bool m_stepping = false;
    uint64_t m_transformVersion = 0;
    uint64_t m_componentsAttached = 0;
};

// Makes `world` current on this thread (and its log sink) for the scope's lifetime.
class WorldScope {
public:
    explicit WorldScope(World& world);
    ~WorldScope();
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

private:
    World* m_previous;
    core::ScopedLogSink m_sink;
};

template <typename T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (auto& o : m_objects) {
        if (o->IsDestroying() || (!includeInactive && !o->activeInHierarchy())) continue;
        if (auto* c = o->GetComponent<T>()) return c;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (auto& o : m_objects) {
        if (o->IsDestroying() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (auto* c : o->GetComponents<T>()) out.push_back(c);
    }
    return out;
}

template <typename F>
bool World::Guard(const char* what, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        WorldScope scope(*this);  // the line goes to this world's log wherever it was caught
        ++m_stats.exceptionsCaught;
        core::LogError(std::string("Exception in ") + what + ": " + e.what());
    } catch (...) {
        WorldScope scope(*this);
        ++m_stats.exceptionsCaught;
        core::LogError(std::string("Exception in ") + what);
    }
    return false;
}

}  // namespace eng
