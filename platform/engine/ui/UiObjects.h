#pragma once
// The UI components of a world that the event system visits, registered as they wake.
#include <vector>

#include "platform/engine/Ref.h"

namespace eng {

class World;
class Canvas;
class LayoutGroup;
class Graphic;

struct UiObjects {
    std::vector<Ref<Canvas>> canvases;
    std::vector<Ref<LayoutGroup>> layouts;
    std::vector<Ref<Graphic>> fading;  // graphics with a colour fade running
    static UiObjects& Of(World& world);
};

}  // namespace eng
