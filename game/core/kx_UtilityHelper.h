#pragma once
// Small class-level helpers used throughout the game.
#include <string>

struct kx_UtilityHelper {
    // Locking hides the cursor and holds it in place; releasing shows it. It is never confined.
    static void LockCursor(bool lock);
    // True while the cursor is locked, and always on a touch device.
    static bool GetCursorState();
    static bool isMobile();
    // Replaces the scene by the named one at the end of the frame (an unknown name logs an error).
    static bool LoadLevel(const std::string& scene);
};
