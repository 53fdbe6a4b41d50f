#pragma once
// The look pad: follows the free finger of kx_TouchHelper::GetUsableTouch and keeps its movement
// in pixels during the last frame.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/input/Input.h"

class kx_TouchPad : public eng::Behaviour {
public:
    float Vertical = 0;
    float Horizontal = 0;
    eng::Touch m_Touch;
    int m_TouchID = -1;

    static kx_TouchPad* Instance();
    // The look input of this frame: the finger's movement times sensitivity and frame time.
    // (0, 0) when the scene has no look pad.
    static eng::Vector2 GetInput(float sensitivity);

    void Update() override;

private:
    static inline const eng::SceneInstance<kx_TouchPad> s_instance;
};
