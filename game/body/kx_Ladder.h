#pragma once
// A ladder in the map: three points (0 bottom, 1 middle, 2 top) and two trigger volumes through
// which a body enters or leaves it. The object's forward axis is the climbing direction (up the
// ladder); each trigger's forward axis faces the ladder, which is where a climber looks. A ladder
// is usable 1.5 s after its last exit, and (kept as the game has it) not in the first 1.5 s of
// play, since the last exit starts at time 0.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace phys {
class Collider;
}

class kx_Ladder : public eng::Behaviour {
public:
    std::vector<eng::Ref<eng::Transform>> Points;
    eng::Ref<phys::Collider> TopCollider;
    eng::Ref<phys::Collider> BottomCollider;
    bool HasPending = false;
    int CurrentPoint = 0;
    eng::Ref<eng::Transform> InsertionPoint;
    float LastTime = 0;

    bool CanUse() const;
    void ToBottom();
    void ToMiddle();
    void SetToTop();
    void JumpOut();
    eng::Transform* PointAt(int index) const;

    void Awake() override;
};
