#pragma once
// What a weapon hands its bullet before every shot (refilled each time).
#include <string>

#include "game/body/PlayerState.h"
#include "game/match/DamageData.h"
#include "platform/engine/Math.h"

struct BulletData {
    std::string WeaponName;
    float Damage = 0;
    eng::Vector3 Position;  // the shooter's position
    float ImpactForce = 0;
    float MaxSpread = 0;
    float Spread = 0;
    float Speed = 0;
    float LifeTime = 0;
    int WeaponID = 0;
    bool isNetwork = false;  // a remote replay: shown, never damaging
    // Set by the shooter's peer: the shooter's nickname (damage "From") and actor number.
    std::string From;
    int Actor = 0;
    // Player for a player's weapon; a bot's weapon sets Bot and its own name in From.
    DamageCause Cause = DamageCause::Player;
};
