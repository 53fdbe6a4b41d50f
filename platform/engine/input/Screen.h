#pragma once
// The display of a world's device: size in pixels, density and orientation. Settable, so that tests
// and the window can say what the player sees; canvases and cameras read it every time.
#include "platform/engine/Math.h"

namespace eng {

class World;

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct ScreenState {
    int width = 1920;
    int height = 1080;
    float dpi = 96;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool initialised = false;  // filled from the world's device kind on first use
};

struct Screen {
    static int width();
    static int height();
    static float dpi();
    static ScreenOrientation orientation();
    // Turning between portrait and landscape swaps width and height.
    static void SetOrientation(ScreenOrientation orientation);
    // Sizes below 1 pixel are refused with an error.
    static void SetResolution(int width, int height);
    static void SetDpi(float dpi);
    static ScreenState& Of(World& world);
};

}  // namespace eng
