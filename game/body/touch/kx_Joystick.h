#pragma once
// The virtual movement stick. The first finger that presses the background owns the stick until it
// lifts; its position inside the background gives a vector of length at most 1 (x: strafe,
// z: forward). On release the vector is zero at once; with SmoothReturn the stick picture glides
// back to the centre over Duration instead of jumping.
#include "platform/core/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/ui/EventSystem.h"

namespace eng {
class Image;
class RectTransform;
}  // namespace eng

class kx_Joystick : public eng::Behaviour,
                    public eng::IPointerDownHandler,
                    public eng::IDragHandler,
                    public eng::IPointerUpHandler {
public:
    bool SmoothReturn = true;
    float EdgeWidth = 0.5f;
    core::Color NormalColor = core::Color::white;
    core::Color PressColor = core::Color::white;
    float Duration = 1;
    eng::Ref<eng::RectTransform> StickRect;

    int lastId = -2;
    eng::Ref<eng::Image> stickImage, backImage;
    eng::Vector3 _inputVector;

    float Horizontal() const { return _inputVector.x; }
    float Vertical() const { return _inputVector.z; }

    // The scene's stick, or none.
    static kx_Joystick* Instance();

    void Start() override;
    void Update() override;
    void OnPointerDown(eng::PointerEventData& data) override;
    void OnDrag(eng::PointerEventData& data) override;
    void OnPointerUp(eng::PointerEventData& data) override;

private:
    void Fade(core::Color color, float duration);
    bool m_returning = false;
    static inline const eng::SceneInstance<kx_Joystick> s_instance;
};
