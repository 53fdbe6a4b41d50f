/*
 * Turns a hit on one part of a bot into damage on the bot's shared health component. Awake finds
 * the health and collider and decides whether the part is a head. Bot shots enter through OnHit
 * and player shots through OnBulletHit; both end in DoDamage with the attacker's view ID, team and
 * the head flag.
 */
#include "game/ai/kx_AIHitBox.h"

#include <cctype>

#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/ai/kx_AIShooterWeapon.h"
#include "game/core/kx_GameData.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/Collider.h"

void kx_AIHitBox::Awake() {
    if (!AI) AI = GetComponentInParent<kx_AIShooterHealth>();
    if (!m_Collider) m_Collider = GetComponent<phys::Collider>();
    std::string lower = gameObject().name();
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII names.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The name can only turn the flag on; a head flag already set in the scene survives any object
    // name.
    if (lower.find("head") != std::string::npos) isHead = true;
}

void kx_AIHitBox::OnHit(float damage, const std::string& weaponName, eng::Vector3 from,
                        const kx_AIShooterWeapon& shooter) {
    if (!AI) return;
    net::NetworkView* view = kx_NetworkHelper::GetNetworkView(shooter.gameObject());
    Team team = shooter.AI ? shooter.AI->AITeam : Team::None;
    // The damage loses its fraction, so 24.9 becomes 24. A shooter without a network view is
    // reported as -1.
    AI->DoDamage(static_cast<int>(damage), weaponName, from, view ? view->ViewId() : -1, true, team, isHead);
}

bool kx_AIHitBox::OnBulletHit(const DamageData& damage, const phys::RaycastHit& hit) {
    if (!AI || AI->isDead() || damage.Cause != DamageCause::Player) return false;
    // The shot speaks for the local body: the receivers check that this peer owns it.
    kx_GameManager* gm = kx_GameManager::Instance();
    net::NetworkView* body = gm && gm->OurPlayer ? kx_NetworkHelper::GetNetworkView(*gm->OurPlayer) : nullptr;
    // Without a networked local body there is no attacker ID to send, so the hit is reported as
    // not taken.
    if (!body) return false;
    const kx_GameData* data = kx_GameData::Instance();
    // An unknown gun still does damage, only with an empty weapon name.
    const kx_GunInfo* gun = data ? data->GetWeapon(damage.GunID) : nullptr;
    Team team = PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer());
    AI->DoDamage(static_cast<int>(damage.Damage), gun ? gun->Name : std::string(), damage.Direction,
                 body->ViewId(), false, team, isHead);
    return true;
}

void RegisterAIHitBoxTypes(eng::ComponentRegistry& reg) {
    reg.Component<kx_AIHitBox>("kx_AIHitBox")
        .Field("AI", &kx_AIHitBox::AI)
        .Field("m_Collider", &kx_AIHitBox::m_Collider)
        .Field("isHead", &kx_AIHitBox::isHead);
}
