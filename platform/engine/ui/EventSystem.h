#pragma once
// Pointer events for UI: a handler is a behaviour that implements one of the interfaces below. The
// event system turns each frame's touches (on a touch device) or mouse into down, up, click and
// drag events, sent to the top-most raycast-target graphic under the pointer and from there up to
// the nearest object that handles them. It also keeps the selected object and feeds typed text
// to a focused input field, and refreshes layout groups.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/World.h"

namespace eng {

class GameObject;
class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Vector2 screenPosition;
};

struct PointerEventData {
    int pointerId = -1;  // finger id, or -1 for the left mouse button
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<GameObject> pointerPress;  // the object that took the press
    Ref<GameObject> pointerDrag;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
// Told when the event system selects or deselects the object.
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

class EventSystem final : public WorldSystem {
public:
    explicit EventSystem(World& world);
    ~EventSystem() override;
    static EventSystem& Of(World& world);
    // The current world's event system, or nullptr.
    static EventSystem* current();

    float pixelDragThreshold = 10;

    void OnLatchInput() override;
    void OnLateFrame() override;

    // Raycast-target graphics under `screenPoint`, top-most first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    bool IsPointerOverGameObject(int pointerId = -1) const;
    GameObject* currentSelectedGameObject() const { return m_selected.Get(); }
    void SetSelectedGameObject(GameObject* object);
    // Positions the children of every active layout group.
    void RefreshLayouts();

private:
    struct Pointer {
        PointerEventData data;
        Ref<GameObject> hovered;
        Ref<GameObject> clickTarget;
        bool down = false;
    };
    Pointer& PointerFor(int id);
    void Press(Pointer& p, Vector2 position);
    void Move(Pointer& p, Vector2 position);
    void Release(Pointer& p, Vector2 position, bool canceled);
    void Hover(Pointer& p);
    void FeedText();

    World& m_world;
    std::vector<Pointer> m_pointers;
    Ref<GameObject> m_selected;
};

// Adds the input and event systems to a world (best when it is made; the first canvas also does it).
void InstallUi(World& world);

}  // namespace eng
