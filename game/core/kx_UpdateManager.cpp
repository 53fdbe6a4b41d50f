#include "game/core/kx_UpdateManager.h"

#include <exception>
#include <string>

#include "game/core/kx_GameBehaviour.h"
#include "platform/core/Log.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace {
const eng::SceneInstance<kx_UpdateManager> s_instance;
constexpr uint32_t kListBits[4] = {kx_DispatchUpdate, kx_DispatchPhysicsStep, kx_DispatchAfterFrame,
                                   kx_DispatchSlowUpdate};
}  // namespace

kx_UpdateManager* kx_UpdateManager::instance() {
    return s_instance.Get();
}

bool kx_UpdateManager::AddItem(kx_GameBehaviour& behaviour) {
    kx_UpdateManager* manager = instance();
    return manager && manager->Add(behaviour);
}

void kx_UpdateManager::RemoveSpecificItem(kx_GameBehaviour& behaviour) {
    if (kx_UpdateManager* manager = instance()) manager->Remove(behaviour);
}

void kx_UpdateManager::RemoveSpecificItemAndDestroyIt(kx_GameBehaviour& behaviour) {
    RemoveSpecificItem(behaviour);
    behaviour.world().Destroy(behaviour.gameObject());
}

bool kx_UpdateManager::Add(kx_GameBehaviour& b) {
    if (IsDestroying()) return false;
    const uint32_t mask = b.ClassMask();
    for (int i = 0; i < 4; ++i) {
        if (!(mask & kListBits[i])) continue;
        List& list = m_lists[i];
        const int slot = b.m_slot[i];
        if (slot >= 0 && static_cast<size_t>(slot) < list.items.size() &&
            list.items[static_cast<size_t>(slot)] == &b)
            continue;  // already in this list
        b.m_slot[i] = static_cast<int>(list.items.size());
        list.items.push_back(&b);
        ++list.count;
    }
    return true;
}

void kx_UpdateManager::Remove(kx_GameBehaviour& b) {
    for (int i = 0; i < 4; ++i) {
        List& list = m_lists[i];
        const int slot = b.m_slot[i];
        // The slot must hold this behaviour: it may have been registered with another dispatcher.
        if (slot < 0 || static_cast<size_t>(slot) >= list.items.size() ||
            list.items[static_cast<size_t>(slot)] != &b)
            continue;
        const size_t at = static_cast<size_t>(slot);
        --list.count;
        // Already driven by the running pass: remember it, in case it is added again meanwhile.
        if (list.passDepth > 0 && at <= list.cursor) b.m_lastPass[i] = list.serial;
        list.items[at] = nullptr;
        b.m_slot[i] = -1;
        ++list.holes;
        if (list.passDepth == 0 && list.holes > list.items.size() / 2) Squeeze(i);
    }
}

void kx_UpdateManager::Squeeze(int listId) {
    List& list = m_lists[listId];
    size_t w = 0;
    for (kx_GameBehaviour* b : list.items) {
        if (!b) continue;
        b->m_slot[listId] = static_cast<int>(w);
        list.items[w++] = b;
    }
    list.items.resize(w);
    list.holes = 0;
}

template <typename F>
void kx_UpdateManager::Pass(int listId, F&& call) {
    List& list = m_lists[listId];
    eng::World& owner = world();
    const uint64_t serial = ++m_passSerial;
    const size_t outerCursor = list.cursor;
    const uint64_t outerSerial = list.serial;
    list.serial = serial;
    ++list.passDepth;
    // Behaviours added during the pass are appended and reached by the same pass; one removed and
    // added again is not called a second time.
    for (size_t i = 0; i < list.items.size(); ++i) {
        kx_GameBehaviour* b = list.items[i];
        if (!b || b->m_lastPass[listId] == serial) continue;
        list.cursor = i;
        ++list.calls;
        // As the engine does for its own hooks: one failing behaviour costs only its own call.
        owner.Guard("a dispatched hook", [&] { call(*b); });
    }
    list.cursor = outerCursor;
    list.serial = outerSerial;
    if (--list.passDepth == 0 && list.holes) Squeeze(listId);
}

void kx_UpdateManager::Awake() {
    // Behaviours that outlived the previous scene's dispatcher (or woke before any existed) are
    // live but unregistered: take them on, or nothing would drive them until their next enable.
    for (kx_GameBehaviour* b : world().FindObjectsOfType<kx_GameBehaviour>())
        if (!b->isRegister && b->isActiveAndEnabled()) b->isRegister = Add(*b);
}

void kx_UpdateManager::Start() {
    Initializate = true;
}

void kx_UpdateManager::Update() {
    if (!Initializate) return;
    const float now = static_cast<float>(eng::Time::time());
    List& slow = m_lists[kSlow];
    if (slow.count != 0 && now - lastSlowCall >= SlowUpdateTime) {
        lastSlowCall = now;
        Pass(kSlow, [](kx_GameBehaviour& b) {
            if (b.enabled()) b.OnSlowUpdate();
        });
    }
    Pass(kRegular, [](kx_GameBehaviour& b) {
        if (b.enabled()) b.OnUpdate();
    });
}

void kx_UpdateManager::FixedUpdate() {
    if (!Initializate) return;
    // A disabled behaviour has normally removed itself; these two lists do not test it again.
    Pass(kFixed, [](kx_GameBehaviour& b) { b.OnPhysicsStep(); });
}

void kx_UpdateManager::LateUpdate() {
    if (!Initializate) return;
    Pass(kLate, [](kx_GameBehaviour& b) { b.OnAfterFrame(); });
}

void kx_UpdateManager::OnDestroy() {
    for (int i = 0; i < 4; ++i) {
        List& list = m_lists[i];
        // Survivors (objects kept across a scene change) must register again with the next one.
        for (kx_GameBehaviour* b : list.items) {
            if (!b) continue;
            b->isRegister = false;
            b->m_slot[i] = -1;
        }
        list.items.clear();
        list.count = 0;
        list.holes = 0;
    }
}
