/*
 * Thin forwards to the engine's cursor, platform and scene services, with the cursor's lock state
 * and visibility changed together.
 */
#include "game/core/kx_UtilityHelper.h"

#include "platform/engine/Application.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"

void kx_UtilityHelper::LockCursor(bool lock) {
    eng::Cursor::SetLockState(lock ? eng::CursorLockMode::Locked : eng::CursorLockMode::None);
    eng::Cursor::SetVisible(!lock);
}

bool kx_UtilityHelper::GetCursorState() {
    // Decided before the engine's lock state is read, so on mobile LockCursor has no effect on the
    // result.
    if (isMobile()) return true;
    return eng::Cursor::lockState() == eng::CursorLockMode::Locked;
}

bool kx_UtilityHelper::isMobile() {
    return eng::Application::isMobile();
}

bool kx_UtilityHelper::LoadLevel(const std::string& scene) {
    return eng::World::Current().LoadScene(scene);
}
