/*
 * Registers the bots' component types by handing one registry to each group's own function. The
 * field lists stay with their classes, so a new group needs its call added here.
 */
#include "game/ai/AIComponents.h"

#include "game/ai/kx_AIAnimation.h"
#include "game/ai/kx_AICovertPointManager.h"
#include "game/ai/kx_AIGrenade.h"
#include "game/ai/kx_AIHitBox.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/ai/kx_AIShooterWeapon.h"

void RegisterAIComponents(eng::ComponentRegistry& reg) {
    RegisterAIWeaponTypes(reg);
    RegisterAICoverTypes(reg);
    RegisterAIAgentTypes(reg);
    RegisterAIHealthTypes(reg);
    RegisterAIManagerTypes(reg);
    RegisterAIAnimationTypes(reg);
    RegisterAIHitBoxTypes(reg);
    RegisterAIGrenadeTypes(reg);
}
