#pragma once
// The damage direction indicator of the local body: a picture on the HUD, turned about its pivot
// towards where the last damage came from, seen from the camera that renders the scene, and
// fading over three seconds.
#include "game/core/kx_GameBehaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace eng {
class Image;
class Transform;
}  // namespace eng

class kx_DamageIndicator : public kx_GameBehaviour {
public:
    eng::Ref<eng::Image> Picture;
    eng::Ref<eng::Transform> Pivot;  // turned about its roll; this object's own when empty
    eng::Vector3 attackDirection{0, 0, 0};
    float alpha = 0;
    float rotationOffset = 0;

    // The damage came from `dir` (a position); a zero vector is ignored.
    void AttackFrom(eng::Vector3 dir);
    void Awake() override;
    void OnUpdate() override;
    void OnDisable() override;

    // The roll offset for damage from `dir` seen by a body at `bodyPosition` looking along
    // `forward`: 0 ahead, 90 on the right, -90 on the left, -180 behind.
    static float Offset(eng::Vector3 dir, eng::Vector3 bodyPosition, eng::Vector3 forward);

private:
    eng::Vector3 m_euler{0, 0, 0};  // the pivot's authored angles
};
