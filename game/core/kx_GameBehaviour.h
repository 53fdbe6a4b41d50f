#pragma once
// Base of the game's behaviours. Instead of one engine callback per object, each registers with the
// scene's dispatcher (kx_UpdateManager), which drives the hooks its class overrides.
#include <cstdint>

#include "platform/engine/Component.h"

enum kx_DispatchBit : uint32_t {
    kx_DispatchUpdate = 1u << 0,
    kx_DispatchPhysicsStep = 1u << 1,
    kx_DispatchAfterFrame = 1u << 2,
    kx_DispatchSlowUpdate = 1u << 3,
};

class kx_GameBehaviour : public eng::Behaviour {
public:
    // Currently registered with the dispatcher.
    bool isRegister = false;

    virtual void OnUpdate() {}
    virtual void OnPhysicsStep() {}
    virtual void OnAfterFrame() {}
    virtual void OnSlowUpdate() {}

    // Which of the four hooks the most-derived class D overrides (stored by the engine per instance).
    template <typename D>
    static constexpr uint32_t ClassMaskFor() {
        using Hook = void (kx_GameBehaviour::*)();
        uint32_t m = 0;
        if (!std::is_same_v<decltype(&D::OnUpdate), Hook>) m |= kx_DispatchUpdate;
        if (!std::is_same_v<decltype(&D::OnPhysicsStep), Hook>) m |= kx_DispatchPhysicsStep;
        if (!std::is_same_v<decltype(&D::OnAfterFrame), Hook>) m |= kx_DispatchAfterFrame;
        if (!std::is_same_v<decltype(&D::OnSlowUpdate), Hook>) m |= kx_DispatchSlowUpdate;
        return m;
    }

protected:
    void OnLifecycle(eng::LifecycleEvent event) override;

private:
    friend class kx_UpdateManager;
    uint64_t m_lastPass[4] = {0, 0, 0, 0};  // the dispatcher pass that last called each hook
    int m_slot[4] = {-1, -1, -1, -1};       // index in each of the dispatcher's lists, -1 when out
    void Register();
    void Unregister();
};
