#pragma once
// The UI components of a world that the event system visits, registered as they wake.
#include <vector>

#include "platform/engine/Ref.h"

namespace eng {

class World;
class Canvas;
class LayoutGroup;

struct UiObjects {
    std::vector<Ref<Canvas>> canvases;
    std::vector<Ref<LayoutGroup>> layouts;
    static UiObjects& Of(World& world);
};

}  // namespace eng
