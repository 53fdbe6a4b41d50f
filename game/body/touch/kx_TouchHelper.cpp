/*
 * Joins the on-screen controls to the game and picks the finger that may turn the view. Controls
 * add and remove finger IDs through Claim and Release, and GetUsableTouch leaves those fingers out
 * when the look pad asks each frame. The claims live in the scene's instance, while the followed
 * finger lives in the per-world Events record.
 */
#include "game/body/touch/kx_TouchHelper.h"

#include <algorithm>
#include <string>

#include "game/body/BodyLinks.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/Debug.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/InputField.h"

kx_TouchHelper* kx_TouchHelper::Instance() {
    return s_instance.Get(true);
}

void kx_TouchHelper::Awake() {
    ActiveIgnoreTouches.clear();
    if (!m_Canvas) m_Canvas = eng::Ref<eng::Canvas>(GetComponentInParent<eng::Canvas>());
    s_instance.Set(this);
    BodyLinks::OnLocalPlayerSpawn(this, [this] { OnLocalPlayerSpawn(); });
    if (eng::Canvas* canvas = m_Canvas.Get()) canvas->SetEnabled(false);
}

// The spawn callback captures this, so it must be unsubscribed before the object goes. The cached
// instance is cleared only if it is still this one, so a canvas that registered later stays
// cached.
void kx_TouchHelper::OnDestroy() {
    BodyLinks::Unsubscribe(this);
    if (s_instance.Cached() == this) s_instance.Clear();
}

void kx_TouchHelper::OnLocalPlayerSpawn() {
    if (eng::Canvas* canvas = m_Canvas.Get()) canvas->SetEnabled(true);
}

void kx_TouchHelper::OnChat() {
    kx_GameData* data = kx_GameData::Instance();
    if (!data) return;
    // The panel and the field both follow this one shared flag, which kx_ChatRoom also flips and
    // reads.
    data->isChating = !data->isChating;
    if (eng::GameObject* panel = ChatPanel.Get()) panel->SetActive(data->isChating);
    if (eng::InputField* input = ChatInput.Get()) {
        input->SetText("");
        if (data->isChating)
            input->ActivateInputField();
        else
            input->DeactivateInputField();
    }
}

void kx_TouchHelper::OnPushToTalkChange(bool active) {
    if (eng::GameObject* button = PushToTalkButton.Get()) button->SetActive(active);
}

// Keeps at most one entry per finger, so that a single Release frees it completely.
void kx_TouchHelper::Claim(int fingerId) {
    if (std::find(ActiveIgnoreTouches.begin(), ActiveIgnoreTouches.end(), fingerId) !=
        ActiveIgnoreTouches.end()) {
        eng::Debug::LogWarning("Touch " + std::to_string(fingerId) +
                               " is already in the list of active touches to ignore!");
        return;
    }
    ActiveIgnoreTouches.push_back(fingerId);
}

void kx_TouchHelper::Release(int fingerId) {
    auto it = std::find(ActiveIgnoreTouches.begin(), ActiveIgnoreTouches.end(), fingerId);
    // Erasing the end iterator would be undefined behaviour, so an unknown finger is logged and
    // skipped.
    if (it == ActiveIgnoreTouches.end()) {
        eng::Debug::LogWarning("Touch " + std::to_string(fingerId) +
                               " is not in the list of active touches to ignore!");
        return;
    }
    ActiveIgnoreTouches.erase(it);
}

int kx_TouchHelper::GetUsableTouch() {
    Events& c = Class();
    const std::vector<eng::Touch> touches = eng::Input::touches();
    if (touches.empty()) {
        c.m_Touch = -1;
        return c.m_Touch;
    }
    kx_TouchHelper* helper = Instance();
    c.m_Touches.clear();
    for (const eng::Touch& t : touches) {
        // A finger lifted this frame is still listed once; it can no longer turn the view.
        if (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled) continue;
        if (helper && std::find(helper->ActiveIgnoreTouches.begin(), helper->ActiveIgnoreTouches.end(),
                                t.fingerId) != helper->ActiveIgnoreTouches.end())
            continue;
        c.m_Touches.push_back(t.fingerId);
    }
    if (c.m_Touches.empty()) {
        c.m_Touch = -1;
    } else if (std::find(c.m_Touches.begin(), c.m_Touches.end(), c.m_Touch) == c.m_Touches.end()) {
        // The choice is sticky: with finger 2 followed and 1 and 2 usable, 2 stays. Once 2 is
        // lifted or claimed, the first usable finger, 1, takes over.
        c.m_Touch = c.m_Touches.front();
    }
    return c.m_Touch;
}
