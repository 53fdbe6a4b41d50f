#include "game/body/BodyLinks.h"

#include "game/body/kx_FirstPersonController.h"
#include "game/core/GameTypes.h"
#include "game/match/PropertiesKeys.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {
struct Events {
    eng::Event<> localPlayerSpawn, roundEnd, smallImpact;
    eng::Event<int> changeWeapon;
};
const eng::WorldLocal<Events> s_events;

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
    s_events->localPlayerSpawn.Subscribe(std::move(handler), owner);
}

void OnRoundEnd(const void* owner, std::function<void()> handler) {
    s_events->roundEnd.Subscribe(std::move(handler), owner);
}

void OnChangeWeapon(const void* owner, std::function<void(int)> handler) {
    s_events->changeWeapon.Subscribe(std::move(handler), owner);
}

void Unsubscribe(const void* owner) {
    Events& e = *s_events;
    e.localPlayerSpawn.UnsubscribeOwner(owner);
    e.roundEnd.UnsubscribeOwner(owner);
    e.changeWeapon.UnsubscribeOwner(owner);
}

void RaiseSmallImpact() {
    s_events->smallImpact.Raise();
}

void FallDamage(eng::GameObject&, float) {}

bool GetLookSettings(LookSettings&) {
    return false;
}

bool IsBattleRoyale() {
    return ModeIs({GameMode::BR});
}

bool IsOneTeamMode() {
    return ModeIs({GameMode::FFA, GameMode::GR, GameMode::BR});
}

void SetDamageEnabled(eng::GameObject&, bool) {}

bool IsSpectating() {
    return false;
}

eng::GameObject* LocalBody() {
    for (kx_FirstPersonController* c : eng::World::Current().FindObjectsOfType<kx_FirstPersonController>())
        if (c->IsLocal()) return &c->transform().root().gameObject();
    return nullptr;
}

void ShowPostureIcon(const std::string&) {}
void ShowJumpLadder(bool) {}
void CrosshairCrouch(bool) {}

}  // namespace BodyLinks
