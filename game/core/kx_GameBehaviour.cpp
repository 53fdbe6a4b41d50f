#include "game/core/kx_GameBehaviour.h"

#include "game/core/kx_UpdateManager.h"

void kx_GameBehaviour::OnLifecycle(eng::LifecycleEvent event) {
    switch (event) {
        case eng::LifecycleEvent::Awake:
        case eng::LifecycleEvent::Enable:
            Register();
            break;
        case eng::LifecycleEvent::Disable:
        case eng::LifecycleEvent::Destroy:
            Unregister();
            break;
    }
}

void kx_GameBehaviour::Register() {
    // Marked only when the dispatcher really took it, so a later enable can try again.
    if (!isRegister) isRegister = kx_UpdateManager::AddItem(*this);
}

void kx_GameBehaviour::Unregister() {
    if (!isRegister) return;
    kx_UpdateManager::RemoveSpecificItem(*this);
    isRegister = false;
}
