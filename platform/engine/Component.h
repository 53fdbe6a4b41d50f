#pragma once
// Components live on game objects. Behaviours add an enabled flag, lifecycle hooks, tasks and timers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Task.h"

namespace phys {
class Collider;
struct Collision;
}  // namespace phys

namespace eng {

class GameObject;
class Transform;
class World;

// Which lifecycle hooks a concrete class overrides; computed from the type when it is created.
enum HookBit : uint32_t {
    kHookAwake = 1u << 0,
    kHookOnEnable = 1u << 1,
    kHookStart = 1u << 2,
    kHookOnDisable = 1u << 3,
    kHookOnDestroy = 1u << 4,
    kHookUpdate = 1u << 5,
    kHookFixedUpdate = 1u << 6,
    kHookLateUpdate = 1u << 7,
    kHookTriggerEnter = 1u << 8,
    kHookTriggerExit = 1u << 9,
    kHookCollisionEnter = 1u << 10,
    kHookAnimatorIK = 1u << 11,
    kHookApplicationQuit = 1u << 12,
};

class Component : public Object {
public:
    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    uint32_t HookMask() const { return m_hookMask; }
    // Extra per-class bits a subsystem computes from the concrete type (see ClassMaskOf).
    uint32_t ClassMask() const { return m_classMask; }
    // The registered type name, when the component was made through the registry or AddComponent.
    const char* TypeName() const { return m_typeName; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    GameObject* m_gameObject = nullptr;  // the owner; never outlives it
    uint32_t m_hookMask = 0;
    uint32_t m_classMask = 0;
    const char* m_typeName = "";
};

// Lifecycle moments a base class can observe without relying on subclasses calling it back.
enum class LifecycleEvent { Awake, Enable, Disable, Destroy };

class Behaviour : public Component {
public:
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks; the engine calls only those a class overrides.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(phys::Collider& other) {}
    virtual void OnTriggerExit(phys::Collider& other) {}
    virtual void OnCollisionEnter(const phys::Collision& collision) {}
    virtual void OnAnimatorIK(int layer) {}
    virtual void OnApplicationQuit() {}

    // Tasks: coroutines owned by this behaviour. They stop when it is destroyed or its object is
    // deactivated, or by handle or name. A started task runs to its first wait at once.
    TaskHandle StartTask(Task task, std::string name = {});
    void StopTask(TaskHandle handle);
    void StopTask(std::string_view name);
    void StopAllTasks();
    bool IsTaskRunning(TaskHandle handle) const;

    // Timers on the world clock, cancelled when the behaviour is destroyed.
    void Invoke(std::string name, double delay, std::function<void()> fn);
    void InvokeRepeating(std::string name, double first, double period, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    bool HasAwoken() const { return m_awoken; }
    bool HasStarted() const { return m_started; }

protected:
    // Called just before the matching user hook (Awake, OnEnable, OnDisable, OnDestroy), whether or
    // not the class overrides that hook.
    virtual void OnLifecycle(LifecycleEvent event) {}

private:
    friend class World;
    friend class GameObject;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false;                // OnEnable delivered and OnDisable not yet
    int m_listIndex[3] = {-1, -1, -1};  // slots in the world's Update/FixedUpdate/LateUpdate lists
};

template <typename Signature>
using BehaviourHookPtr = Signature Behaviour::*;

// Bits of the hooks `T` overrides (a hook is overridden when &T::Hook is not Behaviour's).
template <typename T>
constexpr uint32_t HookMaskOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        uint32_t m = 0;
#define KX_HOOK_BIT(hook, sig, bit) \
    if (!std::is_same_v<decltype(&T::hook), BehaviourHookPtr<sig>>) m |= bit;
        KX_HOOK_BIT(Awake, void(), kHookAwake)
        KX_HOOK_BIT(OnEnable, void(), kHookOnEnable)
        KX_HOOK_BIT(Start, void(), kHookStart)
        KX_HOOK_BIT(OnDisable, void(), kHookOnDisable)
        KX_HOOK_BIT(OnDestroy, void(), kHookOnDestroy)
        KX_HOOK_BIT(Update, void(), kHookUpdate)
        KX_HOOK_BIT(FixedUpdate, void(), kHookFixedUpdate)
        KX_HOOK_BIT(LateUpdate, void(), kHookLateUpdate)
        KX_HOOK_BIT(OnTriggerEnter, void(phys::Collider&), kHookTriggerEnter)
        KX_HOOK_BIT(OnTriggerExit, void(phys::Collider&), kHookTriggerExit)
        KX_HOOK_BIT(OnCollisionEnter, void(const phys::Collision&), kHookCollisionEnter)
        KX_HOOK_BIT(OnAnimatorIK, void(int), kHookAnimatorIK)
        KX_HOOK_BIT(OnApplicationQuit, void(), kHookApplicationQuit)
#undef KX_HOOK_BIT
        return m;
    }
}

// A class may publish extra per-class bits with `template <class D> static constexpr uint32_t
// ClassMaskFor()`; the engine stores them on every instance of D.
template <typename T>
constexpr uint32_t ClassMaskOf() {
    if constexpr (requires { T::template ClassMaskFor<T>(); }) {
        return T::template ClassMaskFor<T>();
    } else {
        return 0;
    }
}

}  // namespace eng
