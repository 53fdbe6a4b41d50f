/*
 * Holds which of the ladder's points is the current target and when the ladder was last left.
 * Choosing a point sets HasPending, while only SetToTop and JumpOut stamp LastTime and so start
 * the cooldown that CanUse checks.
 */
#include "game/body/kx_Ladder.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"

namespace {
constexpr float kCooldown = 1.5f;
}

void kx_Ladder::Awake() {
    if (phys::Collider* top = TopCollider.Get()) top->gameObject().SetName("TopTrigger");
    if (phys::Collider* bottom = BottomCollider.Get()) bottom->gameObject().SetName("BottomTrigger");
}

bool kx_Ladder::CanUse() const {
    // The comparison is strict: after an exit at 10 s, 11.5 s still refuses and any later time
    // allows.
    return static_cast<float>(eng::Time::time()) - LastTime > kCooldown;
}

void kx_Ladder::ToBottom() {
    CurrentPoint = 0;
    HasPending = true;
}

void kx_Ladder::ToMiddle() {
    CurrentPoint = 1;
    HasPending = true;
}

void kx_Ladder::SetToTop() {
    LastTime = static_cast<float>(eng::Time::time());
    CurrentPoint = 2;
    HasPending = true;
}

void kx_Ladder::JumpOut() {
    LastTime = static_cast<float>(eng::Time::time());
}

// Returns null for an index outside Points, so a ladder authored with fewer than three points is
// not read past its end.
eng::Transform* kx_Ladder::PointAt(int index) const {
    if (index < 0 || index >= static_cast<int>(Points.size())) return nullptr;
    return Points[static_cast<size_t>(index)].Get();
}
