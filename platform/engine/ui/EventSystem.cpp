/*
 * Turns latched mouse or touch input into events on UI objects. Each latch refreshes the layouts,
 * then feeds every pointer through Press, Move and Release, which raycast the canvases to find
 * what lies under it and send events to the nearest ancestor with a handler. A Pointer remembers
 * its press, drag, click and hover targets between calls, and Release clears all but the hover.
 * Typed text then goes to the selected input field, and the late frame refreshes the layouts again
 * and advances fades.
 */
#include "platform/engine/ui/EventSystem.h"

#include <algorithm>
#include <typeinfo>

#include "platform/engine/GameObject.h"
#include "platform/engine/WorldLocal.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/UiObjects.h"

namespace eng {
namespace {

const WorldLocal<UiObjects> kUi;

template <typename I>
bool Handles(const GameObject& o) {
    for (const auto& c : o.Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        // The handler interface is reached by a cast across from the component, so any behaviour
        // can take part just by implementing it.
        if (b && b->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
    }
    return false;
}

// The nearest object from `start` upwards with an active handler of I.
template <typename I>
GameObject* FindHandlerObject(GameObject* start) {
    // An object whose handlers are all disabled is passed over, and the search goes on with its
    // parent.
    for (GameObject* o = start; o;
         o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (Handles<I>(*o)) return o;
    return nullptr;
}

// Calls `fn` on every active handler of I on `object`.
template <typename I, typename F>
void Send(World& world, GameObject* object, F&& fn) {
    if (!object) return;
    // Targets are gathered as Refs first, because a handler may add or destroy components while
    // the events go out.
    std::vector<Ref<Behaviour>> targets;
    for (const auto& c : object->Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && dynamic_cast<I*>(c.get())) targets.emplace_back(b);
    }
    for (auto& t : targets) {
        // Checked again here: an earlier handler may have destroyed or disabled this one.
        if (!t || !t->isActiveAndEnabled()) continue;
        world.Guard("UI event", [&] { fn(*dynamic_cast<I*>(t.Get())); });
    }
}

// Walks a canvas tree in drawing order with each node's screen rectangle and whether the canvas
// groups above let it block the pointer, so that nothing is looked up twice.
void Collect(GameObject& node, const core::Rect& parentRect, bool blocks, bool root, Vector2 point,
             std::vector<RaycastResult>& out) {
    // Checking the node itself is enough, since the walk does not enter the children of an
    // inactive node.
    if (!node.activeSelf()) return;
    RectTransform* rt = nullptr;
    const auto& components = node.Components();
    // The three classes are final, so comparing the exact type is enough (and cheaper than a cast).
    for (const auto& c : components) {
        const Component& component = *c;
        const std::type_info& type = typeid(component);
        if (type == typeid(RectTransform)) {
            rt = static_cast<RectTransform*>(c.get());
        } else if (type == typeid(Canvas)) {
            // The root is exempt because RaycastAll has already checked it.
            if (!root && !static_cast<Canvas*>(c.get())->enabled()) return;  // a nested canvas switched off
        } else if (type == typeid(CanvasGroup)) {
            const auto* g = static_cast<CanvasGroup*>(c.get());
            // The same rule as GroupsBlockRaycasts, applied from the top down: under a parent that
            // does not block, a group with ignoreParentGroups and blocksRaycasts turns blocking on
            // again for its subtree.
            if (g->enabled())
                blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
        }
    }
    // The root covers the whole screen whatever its own rectangle says. A node without a
    // RectTransform hands its parent's rectangle on.
    const core::Rect rect = root || !rt ? parentRect : rt->RectIn(parentRect);
    if (rt && blocks && rect.Contains(point)) {
        for (const auto& c : components) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && g->enabled() && g->raycastTarget) out.push_back({&node, g, point});
        }
    }
    // Children are visited even when the point is outside this node, so a child that sticks out of
    // its parent can still be hit.
    for (Transform* child : node.transform().children())
        Collect(child->gameObject(), rect, blocks, false, point, out);
}

}  // namespace

UiObjects& UiObjects::Of(World& world) {
    return kUi.Get(world);
}

EventSystem::EventSystem(World& world) : m_world(world) {
    Input::Of(world);  // latches before the event system reads it
    // Widgets that a click shows may carry sounds and animators; their systems must already be
    // there, since none may be added while the event system's own callback runs.
    InstallPresentation(world);
}

EventSystem::~EventSystem() = default;

EventSystem& EventSystem::Of(World& world) {
    return world.GetOrAddSystem<EventSystem>(world);
}

// Null when no world is current or it has no event system; unlike Of, this does not create one.
EventSystem* EventSystem::current() {
    World* w = World::CurrentOrNull();
    return w ? w->GetSystem<EventSystem>() : nullptr;
}

void InstallUi(World& world) {
    Input::Of(world);
    EventSystem::Of(world);
}

// Returns the hits with the topmost first, which is why callers take the front one. Nested
// canvases are left out as starting points because the walk from their root reaches them.
std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) const {
    auto& canvases = UiObjects::Of(m_world).canvases;
    std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
    std::vector<Canvas*> roots;
    for (auto& c : canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c.Get());
    // Stable, so canvases with equal order keep the order in which they woke. Canvases A, B and C
    // with orders 0, 5 and 0 are drawn A, C, B, and B is hit first.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<RaycastResult> drawn;  // in drawing order: the last one is on top
    const ScreenState& screen = Screen::Of(m_world);
    const core::Rect full{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    // Groups above the canvas object lie outside the walk, so their effect is worked out here and
    // passed in.
    for (Canvas* c : roots)
        Collect(c->gameObject(), full, GroupsBlockRaycasts(c->gameObject()), true, point, drawn);
    std::reverse(drawn.begin(), drawn.end());
    return drawn;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // The mouse has id -1 and touches use their finger id. An unknown pointer is over nothing.
    for (const auto& p : m_pointers)
        if (p.data.pointerId == pointerId) return p.data.pointerCurrentRaycast.gameObject != nullptr;
    return false;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    if (m_selected.Get() == object) return;
    GameObject* old = m_selected.Get();
    // Stored before the events go out, so handlers that ask already see the new selection. A null
    // object just clears it.
    m_selected = Ref<GameObject>(object);
    Send<IDeselectHandler>(m_world, old, [](IDeselectHandler& h) { h.OnDeselect(); });
    Send<ISelectHandler>(m_world, object, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::RefreshLayouts() {
    auto& layouts = UiObjects::Of(m_world).layouts;
    std::erase_if(layouts, [](const Ref<LayoutGroup>& l) { return !l; });
    for (auto& l : layouts)
        if (l->isActiveAndEnabled()) m_world.Guard("layout", [&] { l->Layout(); });
}

EventSystem::Pointer& EventSystem::PointerFor(int id) {
    for (auto& p : m_pointers)
        if (p.data.pointerId == id) return p;
    Pointer p;
    p.data.pointerId = id;
    // Growing the vector can move the pointers, so a reference from an earlier call must not be
    // kept across this one.
    m_pointers.push_back(p);
    return m_pointers.back();
}

void EventSystem::Hover(Pointer& p) {
    GameObject* now = p.data.pointerCurrentRaycast.gameObject;
    GameObject* enter = FindHandlerObject<IPointerEnterHandler>(now);
    // Moving between two children of the same handler object sends nothing.
    if (p.hovered.Get() == enter) return;
    Send<IPointerExitHandler>(m_world, p.hovered.Get(),
                              [&](IPointerExitHandler& h) { h.OnPointerExit(p.data); });
    p.hovered = Ref<GameObject>(enter);
    Send<IPointerEnterHandler>(m_world, enter, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p.data); });
}

void EventSystem::Press(Pointer& p, Vector2 position) {
    PointerEventData& d = p.data;
    d.position = d.pressPosition = position;
    d.delta = {};
    d.dragging = false;
    d.eligibleForClick = true;
    const auto hits = RaycastAll(position);
    d.pointerCurrentRaycast = d.pointerPressRaycast = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* hit = d.pointerCurrentRaycast.gameObject;
    // A touch has no move before its press, so the enter event is sent here, ahead of the down
    // event.
    Hover(p);

    GameObject* downTarget = FindHandlerObject<IPointerDownHandler>(hit);
    GameObject* clickTarget = FindHandlerObject<IPointerClickHandler>(hit);
    // With no down handler the click target takes the press, because Release demands a live
    // pointerPress before it sends a click.
    d.pointerPress = Ref<GameObject>(downTarget ? downTarget : clickTarget);
    p.clickTarget = Ref<GameObject>(clickTarget);
    d.pointerDrag = Ref<GameObject>(FindHandlerObject<IDragHandler>(hit));
    d.clickCount = 1;
    p.down = true;

    // Pressing where nothing is selectable clears the selection.
    SetSelectedGameObject(FindHandlerObject<ISelectHandler>(hit));
    Send<IPointerDownHandler>(m_world, downTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void EventSystem::Move(Pointer& p, Vector2 position) {
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    d.position = position;
    const auto hits = RaycastAll(position);
    d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    // While the button is held, hover stays as it was and the movement can only drive a drag.
    if (!p.down) {
        Hover(p);
        return;
    }
    GameObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    // Measured from the press point, not the last position. With a threshold of 10, a press at (0,
    // 0) moved to (6, 0) and then (6, 8) starts the drag on the second move, at distance 10.
    if (!d.dragging && (position - d.pressPosition).magnitude() >= pixelDragThreshold) {
        d.dragging = true;
        Send<IBeginDragHandler>(m_world, drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        // Dragging something other than what took the press ends that press without a click.
        if (d.pointerPress && d.pointerPress.Get() != drag) {
            Send<IPointerUpHandler>(m_world, d.pointerPress.Get(),
                                    [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            d.pointerPress.Reset();
        }
    }
    // The move that starts a drag also reaches this line, so OnBeginDrag is followed at once by a
    // first OnDrag.
    if (d.dragging && d.delta != Vector2{})
        Send<IDragHandler>(m_world, drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(Pointer& p, Vector2 position, bool canceled) {
    PointerEventData& d = p.data;
    if (position != d.position) {
        // This last move may itself start a drag and so end the press before the click is judged.
        Move(p, position);
    } else {
        // What was under a still pointer may be gone since (a scene change): look again.
        const auto hits = RaycastAll(position);
        d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    }
    GameObject* hit = d.pointerCurrentRaycast.gameObject;
    // If a drag has taken over, pointerPress is empty and no second up event is sent.
    Send<IPointerUpHandler>(m_world, d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* releaseClick = FindHandlerObject<IPointerClickHandler>(hit);
    // A click needs the same click target at press and release. A drag on the very object that
    // took the press does not rule it out.
    if (!canceled && d.eligibleForClick && d.pointerPress && releaseClick &&
        releaseClick == p.clickTarget.Get())
        Send<IPointerClickHandler>(m_world, releaseClick,
                                   [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging)
        Send<IEndDragHandler>(m_world, d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress.Reset();
    d.pointerDrag.Reset();
    p.clickTarget.Reset();
    p.down = false;
}

void EventSystem::OnLatchInput() {
    // Raycasts use the rectangles, so the layouts must be up to date before any pointer is
    // handled.
    RefreshLayouts();
    Input& in = Input::Of(m_world);
    WorldScope scope(m_world);
    if (m_world.IsMobile()) {
        for (const Touch& t : in.Touches()) {
            Pointer& p = PointerFor(t.fingerId);
            switch (t.phase) {
                case TouchPhase::Began:
                    // A new touch on a finger still marked down closes the old press as canceled,
                    // so its target gets an up event but no click.
                    if (p.down) Release(p, p.data.position, true);
                    Press(p, t.position);
                    break;
                case TouchPhase::Moved:
                    if (p.down) Move(p, t.position);
                    break;
                case TouchPhase::Stationary:
                    break;
                case TouchPhase::Ended:
                case TouchPhase::Canceled: {
                    if (p.down) Release(p, t.position, t.phase == TouchPhase::Canceled);
                    // A lifted finger hovers nothing.
                    p.data.pointerCurrentRaycast = {};
                    Hover(p);
                    break;
                }
            }
        }
        // Done after the loop, since removing pointers would invalidate the reference in use.
        // Fingers still down are kept.
        std::erase_if(m_pointers, [](const Pointer& p) { return !p.down && !p.hovered; });
    } else {
        Pointer& p = PointerFor(-1);
        const Vector2 pos{in.MousePosition().x, in.MousePosition().y};
        if (in.KeyDown(KeyCode::Mouse0)) {
            // Moving first lets the hover catch up before the press.
            if (pos != p.data.position) Move(p, pos);
            Press(p, pos);
        } else if (pos != p.data.position) {
            Move(p, pos);
        }
        // Not tied to the branch above, so a press and release in the same latch still make a
        // click.
        if (in.KeyUp(KeyCode::Mouse0) && p.down) Release(p, pos, false);
    }
    // Comes after the pointers, so the selection made by a press in this latch is the one that
    // gets the text.
    FeedText();
}

void EventSystem::FeedText() {
    GameObject* sel = m_selected.Get();
    if (!sel) return;
    auto* field = sel->GetComponent<InputField>();
    if (!field || !field->isFocused()) return;
    Input& in = Input::Of(m_world);
    std::string text = in.InputString();
    // Return and Backspace are added only when the input string does not already hold them, so one
    // key press is not typed twice.
    if ((in.KeyDown(KeyCode::Return) || in.KeyDown(KeyCode::KeypadEnter)) &&
        text.find('\n') == std::string::npos)
        text.push_back('\n');
    if (in.KeyDown(KeyCode::Backspace) && text.find('\b') == std::string::npos) text.push_back('\b');
    if (!text.empty()) m_world.Guard("text input", [&] { field->Type(text); });
}

void EventSystem::OnLateFrame() {
    RefreshLayouts();
    auto& fading = UiObjects::Of(m_world).fading;
    const TimeState& t = m_world.Time();
    for (auto& g : fading)
        if (g) g->AdvanceFade(t.deltaTime, t.unscaledDeltaTime);
    // Removed after advancing, so a fade that finishes in this frame leaves the list at once.
    std::erase_if(fading, [](const Ref<Graphic>& g) { return !g || !g->IsFading(); });
}

}  // namespace eng
