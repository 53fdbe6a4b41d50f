#pragma once
// Something a player's bullet or knife can hurt that is not a player's hit box (kx_BodyPart): the
// bots' hit boxes implement it. Found on the hit collider's object or its parents.
#include "game/match/DamageData.h"

namespace phys {
struct RaycastHit;
}

class kx_BulletTarget {
public:
    virtual ~kx_BulletTarget() = default;
    // Takes the damage; true when it was accepted (the shooter then shows a hit marker).
    virtual bool OnBulletHit(const DamageData& damage, const phys::RaycastHit& hit) = 0;
};
