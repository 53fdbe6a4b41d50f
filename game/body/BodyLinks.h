#pragma once
// Where the body meets the match layer: the game's events it follows and raises, the damage
// manager it asks for fall damage and switches for friendly fire, the player's look settings,
// the room's mode and the local body. Kept in one place so the body's classes read as the game
// describes them.
#include <functional>
#include <string>

#include "platform/engine/Math.h"

namespace eng {
class Component;
class GameObject;
class Transform;
}  // namespace eng

struct LookSettings {
    float sensitivity = 2;
    float sensitivityAim = 2;
    bool invertHorizontal = false;
    bool invertVertical = false;
};

namespace BodyLinks {
// Subscriptions tied to `owner` (removed by Unsubscribe(owner)).
void OnLocalPlayerSpawn(const void* owner, std::function<void()> handler);
void OnRoundEnd(const void* owner, std::function<void()> handler);
void OnChangeWeapon(const void* owner, std::function<void(int)> handler);
void Unsubscribe(const void* owner);
void RaiseSmallImpact();

// Fall damage for the local body through its damage manager.
void FallDamage(eng::GameObject& body, float damage);
// The look settings of the scene's pause menu; false when the scene has none.
bool GetLookSettings(LookSettings& out);
// The room's game mode is battle royale.
bool IsBattleRoyale();
// The room's game mode has a single team (every other body is an enemy).
bool IsOneTeamMode();
// The body's damage manager (a component of the body), or nullptr.
eng::Component* DamageManager(eng::GameObject& body);
// The damage manager takes damage from this peer.
void SetDamageEnabled(eng::Component& damageManager, bool enabled);
// The local pause menu is in spectator mode (enemy name tags are shown).
bool IsSpectating();
// The local player's current body, if it has one.
eng::GameObject* LocalBody();
}  // namespace BodyLinks
