/*
 * Runs one world: it owns the game objects, wakes and starts their behaviours, drives the frame
 * and tears everything down. Step fixes the order of a frame: input, physics steps, Start and
 * Update, tasks and timers, animation, LateUpdate, then deferred destruction and a pending scene
 * load. Behaviours join the hook lists when they go live and leave a null entry when they stop, so
 * a running pass keeps its indices. User code goes through Guard, so an exception is logged and
 * the frame goes on. While m_stepping is set, destroyed objects keep their memory, since their
 * hooks may still be on the stack.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/Scheduler.h"
#include "platform/engine/Transform.h"

namespace eng {

namespace {
// One pointer per thread, set and restored by WorldScope; null outside any scope.
thread_local World* t_currentWorld = nullptr;
// Slack for summed floating-point times, so that a step or a destroy due exactly now is not put
// off a frame by rounding.
constexpr double kStepEpsilon = 1e-9;
// A slot number indexes m_hooks, kSlotBits and each behaviour's m_listIndex, so all three must
// keep the same order.
enum HookSlot { kUpdateSlot = 0, kFixedSlot = 1, kLateSlot = 2 };
constexpr uint32_t kSlotBits[3] = {kHookUpdate, kHookFixedUpdate, kHookLateUpdate};
}  // namespace

void WorldLogSink::Write(core::LogLevel level, std::string_view text) {
    // The capture takes lines of every level; echo and consoleLevel limit only what reaches
    // stderr.
    if (capturing) capture.Write(level, text);
    if (echo && static_cast<int>(level) >= static_cast<int>(consoleLevel)) {
        // The view need not end in a null character, hence the explicit length in %.*s.
        std::fprintf(stderr, "%s[%s] %.*s\n", prefix.c_str(), core::LogLevelName(level),
                     static_cast<int>(text.size()), text.data());
    }
}

// The previous world is read before it is overwritten, so scopes nest, but they must close in
// reverse order of opening.
WorldScope::WorldScope(World& world) : m_previous(t_currentWorld), m_sink(world.LogSink()) {
    t_currentWorld = &world;
}
WorldScope::~WorldScope() {
    t_currentWorld = m_previous;
}

World& World::Current() {
    if (!t_currentWorld) {
        std::fprintf(stderr, "kx: engine call outside of any world\n");
        std::abort();
    }
    return *t_currentWorld;
}
World* World::CurrentOrNull() {
    return t_currentWorld;
}

// Members initialise in declaration order, so m_options is ready when the random streams read the
// seed. The scheduler receives a world whose later members, such as m_objects, do not exist yet.
// Presentation draws have their own stream and so do not shift the main one.
World::World(WorldOptions options)
    : m_options(std::move(options)),
      m_random(m_options.seed),
      m_presentationRandom(core::DeriveSeed(m_options.seed, "presentation")),
      m_scheduler(std::make_unique<Scheduler>(*this)) {
    m_time.fixedDeltaTime = m_options.fixedDeltaTime;
    m_time.maximumDeltaTime = m_options.maximumDeltaTime;
    m_log.echo = m_options.echoToConsole;
    m_log.consoleLevel = m_options.consoleLevel;
    m_log.prefix = "[" + m_options.name + "] ";
}

World::~World() {
    WorldScope scope(*this);
    // Objects go first, while the scheduler and systems still exist: DestroyBehaviour calls the
    // scheduler, and OnDestroy hooks may use either.
    DestroyRoots(true);
    m_scheduler.reset();
    // One at a time, newest first, each taken out before it is destroyed: a destructor may still
    // look up a system or a world-local slot, and must never see a container half-cleared.
    while (!m_systems.empty()) {
        std::unique_ptr<WorldSystem> last = std::move(m_systems.back());
        m_systems.pop_back();
        last.reset();
    }
    m_objects.clear();
    // A slot's destructor may call Local and create a new slot, so the loop runs until the map is
    // empty. The cap stops slots that keep recreating each other.
    for (int guard = 0; guard < 100000 && !m_locals.empty(); ++guard) {
        auto node = m_locals.extract(m_locals.begin());
        node.mapped().reset();
    }
}

core::CaptureLogSink& World::CaptureLog() {
    m_log.capturing = true;
    return m_log.capture;
}

// ---------------------------------------------------------------- objects

GameObject& World::CreateGameObject(std::string name) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& ref = *object;
    ref.m_sceneGeneration = m_sceneGeneration;
    m_objects.push_back(std::move(object));
    // Inside a construction scope the object is only noted here, and FinishConstruction wakes its
    // components. The Ref lets that step notice an object destroyed in the meantime.
    if (m_constructionDepth > 0) m_constructed.emplace_back(&ref);
    return ref;
}

void World::Destroy(Object& object, double delay) {
    if (object.IsDestroying()) return;
    if (dynamic_cast<Transform*>(&object)) {
        core::LogError("A transform cannot be destroyed; destroy its game object instead");
        return;
    }
    // The deadline uses the current game time: a call at time 2 with delay 3 falls due at 5.
    // Negative and non-finite delays count as 0, which means the end of this frame.
    double due = m_time.time + (std::isfinite(delay) ? std::max(0.0, delay) : 0.0);
    m_pendingDestroy.push_back({object.Control(), due});
}

void World::DestroyImmediate(Object& object) {
    DestroyNow(object);
}

void World::DontDestroyOnLoad(GameObject& object) {
    // DestroyRoots checks the persistent flag on roots only, so the mark goes on the topmost
    // ancestor and the whole tree survives a scene load.
    Transform* root = &object.transform();
    while (root->parent()) root = root->parent();
    root->gameObject().m_persistent = true;
}

GameObject* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        if (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // For "/Player/Arm/Hand" the leading slash is dropped, first becomes "Player" and rest
        // "Arm/Hand". A trailing slash, as in "Player/", leaves rest empty and yields the root
        // itself.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        for (auto& o : m_objects) {
            if (o->IsDestroying() || o->transform().parent() || o->name() != first) continue;
            Transform* t = rest.empty() ? &o->transform() : o->transform().Find(rest);
            // Roots may share a name, so a missing or inactive match moves the search on to the
            // next root.
            if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
        }
        return nullptr;
    }
    for (auto& o : m_objects)
        if (!o->IsDestroying() && o->name() == nameOrPath && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : m_objects)
        if (!o->IsDestroying() && o->tag() == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (!o->IsDestroying() && o->tag() == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (!o->IsDestroying() && !o->transform().parent()) out.push_back(o.get());
    return out;
}

World::ConstructionScope::ConstructionScope(World& world) : m_world(world) {
    ++m_world.m_constructionDepth;
}
World::ConstructionScope::~ConstructionScope() {
    // The depth drops to zero before the wake-up, so objects created by an Awake are no longer
    // added to the list of constructed objects.
    if (--m_world.m_constructionDepth == 0) m_world.FinishConstruction();
}

void World::FinishConstruction() {
    std::vector<Ref<GameObject>> made;
    // Swapped out first, because an Awake may open its own construction scope and refill
    // m_constructed while this loop runs. An object listed twice does no harm: m_awoken and m_live
    // stop WakeComponent from repeating its hooks.
    made.swap(m_constructed);
    for (auto& ref : made) {
        GameObject* o = ref.Get();
        if (!o || o->IsDestroying() || !o->activeInHierarchy()) continue;
        // Copy: Awake may add components.
        std::vector<Component*> comps;
        for (auto& c : o->m_components) comps.push_back(c.get());
        for (Component* c : comps) WakeComponent(*c);
    }
}

// ---------------------------------------------------------------- lifecycle

void World::WakeComponent(Component& c) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b) return;
    GameObject& o = b->gameObject();
    if (o.IsDestroying() || !o.activeInHierarchy()) return;
    Ref<Behaviour> alive(b);
    if (!b->m_awoken) {
        // Set before the hook runs, so a nested wake cannot call Awake a second time.
        b->m_awoken = true;
        Guard("Awake", [&] { b->OnLifecycle(LifecycleEvent::Awake); });
        if (b->HookMask() & kHookAwake) Guard("Awake", [&] { b->Awake(); });
        // Awake may destroy or deactivate its own object. OnEnable is then skipped, and since
        // m_awoken stays set, a later activation goes straight to the enable step.
        if (!alive || o.IsDestroying() || !o.activeInHierarchy()) return;
    }
    if (b->m_enabled && !b->m_live) {
        // The behaviour is live and on the hook lists before OnEnable runs, so an OnEnable that
        // switches it off again finds a complete state to undo.
        b->m_live = true;
        OnBehaviourLive(*b);
        Guard("OnEnable", [&] { b->OnLifecycle(LifecycleEvent::Enable); });
        if (b->HookMask() & kHookOnEnable) Guard("OnEnable", [&] { b->OnEnable(); });
        // Start runs once in a lifetime, so enabling again after Start queues nothing. Switching
        // off and on before Start may queue it twice; RunStarts drops the second entry.
        if (alive && b->m_live && !b->m_started) QueueStart(*b);
    }
}

void World::PropagateActive(GameObject& object, bool nowActive) {
    std::vector<Component*> comps;
    for (auto& c : object.m_components) comps.push_back(c.get());
    if (nowActive) {
        if (m_constructionDepth > 0) {
            // Waking waits for the outermost construction scope to close, as it does for newly
            // created objects.
            m_constructed.emplace_back(&object);
        } else {
            for (Component* c : comps) WakeComponent(*c);
        }
    } else {
        for (Component* c : comps) {
            auto* b = dynamic_cast<Behaviour*>(c);
            if (!b) continue;
            if (b->m_live) DisableBehaviour(*b);
            // Tasks end with their object's activity; timers keep running.
            m_scheduler->StopOwned(b->Control().get());
        }
    }
    // A copy, because the hooks called below may re-parent children and change the live list.
    std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) {
        GameObject& co = child->gameObject();
        // A child switched off by its own flag was inactive before and stays so; its subtree needs
        // no change.
        if (co.m_activeSelf && !co.IsDestroying()) PropagateActive(co, nowActive);
    }
}

void World::OnBehaviourLive(Behaviour& b) {
    for (int slot = 0; slot < 3; ++slot) {
        // An index of -1 means the behaviour is not in that list; the check keeps it from being
        // entered twice.
        if (!(b.HookMask() & kSlotBits[slot]) || b.m_listIndex[slot] >= 0) continue;
        b.m_listIndex[slot] = static_cast<int>(m_hooks[slot].items.size());
        m_hooks[slot].items.push_back(&b);
    }
}

void World::OnBehaviourDead(Behaviour& b) {
    for (int slot = 0; slot < 3; ++slot) {
        int i = b.m_listIndex[slot];
        if (i < 0) continue;
        // The entry is nulled, not erased, so a pass in progress neither skips nor repeats a
        // neighbour. Compact closes the gap once no pass is running.
        m_hooks[slot].items[static_cast<size_t>(i)] = nullptr;
        m_hooks[slot].dirty = true;
        b.m_listIndex[slot] = -1;
    }
}

void World::DisableBehaviour(Behaviour& b) {
    // Cleared before OnDisable, so a hook that disables the behaviour again finds it already
    // stopped.
    b.m_live = false;
    OnBehaviourDead(b);
    Guard("OnDisable", [&] { b.OnLifecycle(LifecycleEvent::Disable); });
    if (b.HookMask() & kHookOnDisable) Guard("OnDisable", [&] { b.OnDisable(); });
}

void World::DestroyBehaviour(Behaviour& b) {
    m_scheduler->StopOwned(b.Control().get());
    m_scheduler->CancelTimers(b.Control().get(), {}, true);
    // OnDestroy pairs with Awake: a behaviour that never woke gets neither, but its tasks and
    // timers have still been ended.
    if (!b.m_awoken) return;
    Guard("OnDestroy", [&] { b.OnLifecycle(LifecycleEvent::Destroy); });
    if (b.HookMask() & kHookOnDestroy) Guard("OnDestroy", [&] { b.OnDestroy(); });
}

void World::QueueStart(Behaviour& b) {
    m_pendingStart.emplace_back(&b);
}

void World::RunStarts() {
    // Starts may instantiate objects whose Starts are due before the same frame's updates.
    for (int round = 0; round < 16 && !m_pendingStart.empty(); ++round) {
        std::vector<Ref<Behaviour>> batch;
        batch.swap(m_pendingStart);
        for (auto& ref : batch) {
            Behaviour* b = ref.Get();
            // A behaviour that is off at this moment loses its place; WakeComponent queues it
            // again when it is next enabled.
            if (!b || b->m_started || !b->m_live || b->gameObject().IsDestroying()) continue;
            b->m_started = true;
            if (b->HookMask() & kHookStart) Guard("Start", [&] { b->Start(); });
        }
    }
}

void World::Compact(HookList& list, int slot) {
    size_t w = 0;
    for (size_t r = 0; r < list.items.size(); ++r) {
        Behaviour* b = list.items[r];
        if (!b) continue;
        // Entries keep their order and get their new index: [A, null, C] becomes A at 0 and C at
        // 1. With a stale index, OnBehaviourDead would null another behaviour's entry.
        b->m_listIndex[slot] = static_cast<int>(w);
        list.items[w++] = b;
    }
    list.items.resize(w);
    list.dirty = false;
}

void World::RunHook(HookList& list, int slot, void (Behaviour::*hook)(), uint64_t& counter) {
    if (list.dirty && list.passDepth == 0) Compact(list, slot);
    ++list.passDepth;
    // The count is fixed up front, so behaviours that go live during the pass get their first call
    // in the next one. Entries are read by index because such additions may reallocate the vector.
    const size_t count = list.items.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = list.items[i];
        if (!b) continue;
        ++counter;
        Guard("a frame hook", [&] { (b->*hook)(); });
    }
    --list.passDepth;
    // Only the outermost pass compacts; shrinking the list under an outer pass would break its
    // count and indices.
    if (list.dirty && list.passDepth == 0) Compact(list, slot);
}

// ---------------------------------------------------------------- frame

template <typename F>
void World::ForEachSystem(const char* what, F&& f) {
    // By index: a hook may add a system, which then joins from the next phase on.
    const size_t count = m_systems.size();
    for (size_t i = 0; i < count && i < m_systems.size(); ++i) {
        // The vector holds pointers, so this reference stays valid when a hook adds a system and
        // the vector grows.
        WorldSystem& system = *m_systems[i];
        Guard(what, [&] { f(system); });
    }
}

void World::Step(double dt) {
    WorldScope scope(*this);
    if (!std::isfinite(dt) || dt < 0) {
        core::LogError("World step with an invalid frame time; using 0");
        // The frame still runs all its phases, but no time passes.
        dt = 0;
    }
    m_stepping = true;
    TimeState& t = m_time;
    ++t.frameCount;
    ++m_stats.frames;
    t.unscaledDeltaTime = dt;
    t.unscaledTime += dt;
    // The cap applies before the time scale, while unscaledTime takes the full dt. With a cap of
    // 1/3 and a scale of 1, a frame of 1 second advances game time by about 0.333.
    const double scaled = std::min(dt, t.maximumDeltaTime) * t.timeScale;
    t.frameDeltaTime = scaled;
    t.frameTime += scaled;

    ForEachSystem("input", [&](WorldSystem& s) { s.OnLatchInput(); });

    // Physics catches up in whole steps and the remainder carries over. With 0.02 steps from zero,
    // a 0.05 frame runs steps at 0.02 and 0.04; the next 0.05 frame reaches 0.10 and runs three.
    while (t.fixedTime + t.fixedDeltaTime <= t.frameTime + kStepEpsilon) {
        t.fixedTime += t.fixedDeltaTime;
        RunPhysicsStep();
    }
    // Physics steps overwrite time and deltaTime with fixed values, so the frame's own values go
    // back in before Update.
    t.time = t.frameTime;
    t.deltaTime = t.frameDeltaTime;

    ForEachSystem("network receive", [&](WorldSystem& s) { s.OnNetworkReceive(); });
    RunStarts();
    RunHook(m_hooks[kUpdateSlot], kUpdateSlot, &Behaviour::Update, m_stats.updateCalls);
    ForEachSystem("after update", [&](WorldSystem& s) { s.OnAfterUpdate(); });
    m_scheduler->ResumeFrameWaits();
    m_scheduler->RunTimers();
    ForEachSystem("animation", [&](WorldSystem& s) { s.OnAnimate(t.deltaTime); });
    RunHook(m_hooks[kLateSlot], kLateSlot, &Behaviour::LateUpdate, m_stats.lateUpdateCalls);
    ForEachSystem("late frame", [&](WorldSystem& s) { s.OnLateFrame(); });
    m_scheduler->ResumeEndOfFrameWaits();
    RunDeferredDestroys();
    // Still stepping here: the old scene's objects are marked destroyed but keep their memory
    // until a later FreeDestroyed, normally next frame's.
    ApplySceneLoad();
    ForEachSystem("end of frame", [&](WorldSystem& s) { s.OnEndOfFrame(); });
    m_stepping = false;
}

void World::RunPhysicsStep() {
    TimeState& t = m_time;
    t.inFixedStep = true;
    // Code that reads time or deltaTime during the step sees the physics clock, not the frame
    // clock.
    t.time = t.fixedTime;
    t.deltaTime = t.fixedDeltaTime;
    ++t.physicsStepCount;
    ++m_stats.physicsSteps;
    // Starts run here too, so a behaviour that went live before this step gets Start before its
    // first FixedUpdate.
    RunStarts();
    RunHook(m_hooks[kFixedSlot], kFixedSlot, &Behaviour::FixedUpdate, m_stats.fixedUpdateCalls);
    m_scheduler->ResumePhysicsStepWaits();
    ForEachSystem("physics", [&](WorldSystem& s) { s.OnPhysicsSimulate(t.fixedDeltaTime); });
    t.inFixedStep = false;
}

void World::Quit() {
    WorldScope scope(*this);
    m_quit = true;
    for (auto& o : m_objects) {
        for (auto& c : o->m_components) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            // Tests m_awoken rather than m_live, so disabled behaviours are told as well. Nothing
            // is destroyed here.
            if (b && b->m_awoken && (b->HookMask() & kHookApplicationQuit))
                Guard("OnApplicationQuit", [&] { b->OnApplicationQuit(); });
        }
    }
}

// ---------------------------------------------------------------- destruction

void World::RunDeferredDestroys() {
    if (!m_pendingDestroy.empty()) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : m_pendingDestroy) (p.due <= m_time.time + kStepEpsilon ? due : later).push_back(p);
        // The later list goes in before any hook runs, so a Destroy called from OnDestroy lands in
        // the member list and waits for the next call.
        m_pendingDestroy.swap(later);
        for (auto& p : due)
            if (p.target && p.target->object) DestroyNow(*p.target->object);
    }
    FreeDestroyed();
}

void World::FreeDestroyed() {
    // Free the memory of destroyed objects; no hook holds them past this point.
    if (m_objectsDirty) {
        std::erase_if(m_objects, [](const std::unique_ptr<GameObject>& o) { return o->IsDestroying(); });
        m_objectsDirty = false;
    }
    m_componentGraveyard.clear();
}

void World::DestroyNow(Object& object) {
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        DestroyGameObjectTree(*go);
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        // Destroy makes the same check, but DestroyImmediate arrives here directly.
        if (dynamic_cast<Transform*>(c)) {
            core::LogError("A transform cannot be destroyed; destroy its game object instead");
            return;
        }
        DestroyComponentNow(*c);
    }
}

void World::DestroyGameObjectTree(GameObject& root) {
    if (root.IsDestroying()) return;
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->IsDestroying()) continue;
        // The whole tree is marked before any hook runs, so a hook that destroys part of it again
        // returns at once.
        o->m_destroying = true;
        tree.push_back(o);
        auto& kids = o->transform().children();
        // Pushed in reverse so that children pop in sibling order: a root R with children A and B,
        // where A has child A1, gives R, A, A1, B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    // Each phase covers the whole tree before the next: every OnDisable, then every OnDestroy,
    // then Invalidate. Hooks can thus still reach other objects of the tree.
    for (GameObject* o : tree) {
        for (auto& c : o->m_components) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && b->m_live) DisableBehaviour(*b);
        }
    }
    for (GameObject* o : tree) {
        for (auto& c : o->m_components) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) DestroyBehaviour(*b);
        }
    }
    // Only the link to the surviving parent needs cutting; links inside the tree disappear with
    // it.
    if (Transform* parent = root.transform().parent()) parent->RemoveChild(&root.transform());
    root.transform().m_parent = nullptr;
    for (GameObject* o : tree) {
        for (auto& c : o->m_components) c->Invalidate();
        o->Invalidate();
    }
    m_objectsDirty = true;
    if (!m_stepping) FreeDestroyed();
}

void World::DestroyRoots(bool includePersistent) {
    std::vector<Ref<GameObject>> roots;
    for (GameObject* root : RootObjects())
        if (includePersistent || !root->m_persistent) roots.emplace_back(root);
    // Refs: an OnDestroy may take another root with it.
    for (auto& r : roots)
        if (GameObject* o = r.Get()) DestroyGameObjectTree(*o);
}

void World::DestroyComponentNow(Component& component) {
    GameObject& o = component.gameObject();
    auto it = std::find_if(o.m_components.begin(), o.m_components.end(),
                           [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
    if (it == o.m_components.end() || component.IsDestroying()) return;
    // Set before the hooks, so a nested request to destroy this component returns early.
    component.m_destroying = true;
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        if (b->m_live) DisableBehaviour(*b);
        DestroyBehaviour(*b);
    }
    component.Invalidate();
    // Keep the memory until the object itself goes: a hook of this component may be on the stack.
    m_componentGraveyard.push_back(std::move(*it));
    o.m_components.erase(std::find_if(o.m_components.begin(), o.m_components.end(),
                                      [](const std::unique_ptr<Component>& c) { return !c; }));
    if (!m_stepping) FreeDestroyed();
}

// ---------------------------------------------------------------- scenes

int World::ActiveSceneIndex() const {
    return m_sceneSource && !m_sceneName.empty() ? m_sceneSource->IndexOfName(m_sceneName) : -1;
}

bool World::LoadScene(const std::string& name) {
    std::string error;
    if (!m_sceneSource || !m_sceneSource->Has(name)) {
        core::LogError("Scene '" + name + "' couldn't be loaded because it is not in the build list");
        return false;
    }
    if (!m_sceneSource->Validate(name, error)) {
        core::LogError(error);
        return false;
    }
    // Only a validated name is stored. A second request in the same frame replaces the first, and
    // a refused one leaves an earlier request standing.
    m_pendingScene = name;
    return true;
}

bool World::LoadScene(int buildIndex) {
    std::string name = m_sceneSource ? m_sceneSource->NameOfIndex(buildIndex) : std::string();
    if (name.empty()) {
        core::LogError("Scene with build index " + std::to_string(buildIndex) +
                       " couldn't be loaded because it is not in the build list");
        return false;
    }
    return LoadScene(name);
}

bool World::LoadSceneNow(const std::string& name) {
    // This may be called outside Step, where no world is current, so the load brings its own
    // scope.
    WorldScope scope(*this);
    if (!LoadScene(name)) return false;
    return ApplySceneLoad();
}

bool World::ApplySceneLoad() {
    if (m_pendingScene.empty()) return false;
    std::string name;
    // Emptied before any hook runs, so a LoadScene call made during this load is kept as the next
    // request.
    name.swap(m_pendingScene);
    ForEachSystem("scene unloading", [&](WorldSystem& s) { s.OnSceneUnloading(); });
    DestroyRoots(false);
    std::erase_if(m_pendingDestroy, [](const PendingDestroy& p) { return !p.target || !p.target->object; });
    // Raised before Build, so new objects carry the new number while persistent ones keep the old.
    ++m_sceneGeneration;
    m_sceneName = name;
    std::string error;
    bool ok = false;
    {
        // Closing this scope wakes the new objects, so their Awake and OnEnable have run before
        // systems and sceneLoaded listeners hear of the scene.
        ConstructionScope construction(*this);
        ok = m_sceneSource->Build(*this, name, error);
    }
    // The previous scene is already gone at this point; LoadScene's Validate call is the check
    // that comes before anything is torn down.
    if (!ok) {
        core::LogError(error.empty() ? "Scene '" + name + "' failed to load" : error);
        return false;
    }
    ForEachSystem("scene loaded", [&](WorldSystem& s) { s.OnSceneLoaded(name); });
    sceneLoaded.Raise(name);
    return true;
}

}  // namespace eng
