/*
 * Keeps one display state per world and reads or changes it for whichever world is current.
 * Getters and setters reach the state through Of, which applies the device default once, on first
 * use, so no caller has to set anything up. Setters write into that same state, and the next read
 * sees the new values.
 */
#include "platform/engine/input/Screen.h"

#include "platform/core/Log.h"
#include "platform/engine/WorldLocal.h"

namespace eng {
namespace {

const WorldLocal<ScreenState> kScreen;

bool IsPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

}  // namespace

ScreenState& Screen::Of(World& world) {
    ScreenState& s = kScreen.Get(world);
    if (!s.initialised) {
        s.initialised = true;
        // A phone's screen is dense; the game is played in landscape.
        if (world.IsMobile()) s.dpi = 326;
    }
    return s;
}

int Screen::width() {
    return Of(World::Current()).width;
}
int Screen::height() {
    return Of(World::Current()).height;
}
float Screen::dpi() {
    return Of(World::Current()).dpi;
}
ScreenOrientation Screen::orientation() {
    return Of(World::Current()).orientation;
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    ScreenState& s = Of(World::Current());
    // AutoRotation names no shape, so changing to or from it leaves the size alone. From
    // LandscapeLeft at 1920x1080, Portrait gives 1080x1920, while LandscapeRight changes nothing
    // but the orientation.
    if (orientation != ScreenOrientation::AutoRotation &&
        IsPortrait(orientation) != IsPortrait(s.orientation) &&
        s.orientation != ScreenOrientation::AutoRotation) {
        std::swap(s.width, s.height);
    }
    s.orientation = orientation;
}

void Screen::SetResolution(int width, int height) {
    if (width < 1 || height < 1) {
        core::LogError("Screen resolution " + std::to_string(width) + "x" + std::to_string(height) +
                       " refused");
        return;
    }
    ScreenState& s = Of(World::Current());
    s.width = width;
    s.height = height;
}

void Screen::SetDpi(float dpi) {
    // Written as a negated test so that NaN is refused too.
    if (!(dpi > 0)) {
        core::LogError("Screen dpi must be positive");
        return;
    }
    Of(World::Current()).dpi = dpi;
}

}  // namespace eng
