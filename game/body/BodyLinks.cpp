/*
 * Turns the body's requests into calls on the match layer's events, singletons and stored
 * preferences. Nothing is cached: each query looks up the room, menu, game data or manager again,
 * so answers follow the current match. Subscriptions are filed under an owner pointer, and the
 * owner must call Unsubscribe before it dies if its handlers capture it. When a singleton or
 * component is absent, the queries fall back to false, null or defaults, and the damage calls do
 * nothing.
 */
#include "game/body/BodyLinks.h"

#include "game/body/kx_FirstPersonController.h"
#include "game/core/GameTypes.h"
#include "game/core/LocalPlayerSettings.h"
#include "game/core/kx_GameData.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_RoomMenu.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/net/engine/Network.h"

namespace {
// Compares the room's mode property, stored as text, with the text form of each listed mode.
// Without a room, or before the property is set, the answer is false for every mode.
bool ModeIs(std::initializer_list<GameMode> modes) {
    const net::CurrentRoom* room = net::Network::Room();
    if (!room) return false;
    std::optional<std::string> name = room->properties.GetString(PropertiesKeys::GameModeKey);
    if (!name) return false;
    for (GameMode m : modes)
        if (*name == ToString(m)) return true;
    return false;
}
}  // namespace

namespace BodyLinks {

void OnLocalPlayerSpawn(const void* owner, std::function<void()> handler) {
    kx_EventHandler::OnLocalPlayerSpawn().Subscribe(std::move(handler), owner);
}

void OnRoundEnd(const void* owner, std::function<void()> handler) {
    kx_EventHandler::OnRoundEnd().Subscribe(std::move(handler), owner);
}

void OnChangeWeapon(const void* owner, std::function<void(int)> handler) {
    kx_EventHandler::OnChangeWeapon().Subscribe(std::move(handler), owner);
}

// Has to name each event that the functions above subscribe to. A new subscription function needs
// a matching line here, or its handlers outlive their owner.
void Unsubscribe(const void* owner) {
    kx_EventHandler::OnLocalPlayerSpawn().UnsubscribeOwner(owner);
    kx_EventHandler::OnRoundEnd().UnsubscribeOwner(owner);
    kx_EventHandler::OnChangeWeapon().UnsubscribeOwner(owner);
}

void RaiseSmallImpact() {
    kx_EventHandler::OnSmallImpactEvent();
}

void FallDamage(eng::GameObject& body, float damage) {
    if (auto* manager = body.GetComponent<kx_PlayerDamageManager>()) manager->GetFallDamage(damage);
}

bool GetLookSettings(LookSettings& out) {
    // The pause menu and the lobby's options write these keys as the player changes them.
    const kx_GameData* data = kx_GameData::Instance();
    // A stored preference wins, then the game data's defaults, then the struct's own initial
    // values when there is no game data.
    const DefaultSettingsData defaults = data ? data->DefaultSettings : DefaultSettingsData{};
    out.sensitivity = eng::Prefs::GetFloat(LocalPlayerSettings::SensitivityKey, defaults.DefaultSensitivity);
    out.sensitivityAim =
        eng::Prefs::GetFloat(LocalPlayerSettings::SensitivityAimKey, defaults.DefaultSensitivityAim);
    // Only a stored 1 inverts the axis; a missing key reads as 0 and leaves it normal.
    out.invertVertical = eng::Prefs::GetInt(LocalPlayerSettings::InvertVerticalKey, 0) == 1;
    out.invertHorizontal = eng::Prefs::GetInt(LocalPlayerSettings::InvertHorizontalKey, 0) == 1;
    return true;
}

bool IsBattleRoyale() {
    return ModeIs({GameMode::BR});
}

// Battle royale is in this list as well, so in a BR room both this and IsBattleRoyale are true.
bool IsOneTeamMode() {
    return ModeIs({GameMode::FFA, GameMode::GR, GameMode::BR});
}

eng::Component* DamageManager(eng::GameObject& body) {
    return body.GetComponent<kx_PlayerDamageManager>();
}

// Callers hold the manager as a plain component, so its type is checked here; a component of
// another type is left alone.
void SetDamageEnabled(eng::Component& damageManager, bool enabled) {
    if (auto* manager = dynamic_cast<kx_PlayerDamageManager*>(&damageManager))
        manager->DamageEnabled = enabled;
}

bool IsSpectating() {
    const kx_RoomMenu* menu = kx_RoomMenu::Instance();
    return menu && menu->SpectatorMode;
}

eng::GameObject* LocalBody() {
    if (kx_GameManager* manager = kx_GameManager::Instance())
        if (eng::GameObject* body = manager->OurPlayer.Get()) return body;
    // A body the game manager did not spawn (a training map, a test): the one this peer drives.
    for (kx_FirstPersonController* c : eng::World::Current().FindObjectsOfType<kx_FirstPersonController>())
        if (c->IsLocal()) return &c->transform().root().gameObject();
    return nullptr;
}

}  // namespace BodyLinks
