#pragma once
// One hit box of a body (tag "BodyPart"): adds its bonus to a weapon's damage and marks headshots.
#include <string>

#include "game/match/DamageData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class kx_PlayerDamageManager;

class kx_BodyPart : public eng::Behaviour {
public:
    float multiplier = 0;  // added to the weapon damage (not a factor)
    eng::Ref<kx_PlayerDamageManager> HealtScript;
    bool TakeHeatShot = false;

    void Awake() override;
    // Forwards to the body's damage manager; true when the request went out.
    bool GetDamage(float damage, const std::string& t_from, DamageCause cause, eng::Vector3 direction,
                   int weapon_ID);
};
