#pragma once
// The health of one body, applied alike on every peer. The peer that detects a hit asks for
// damage (GetDamage); one remote call carries it to every peer, each of which checks it (who may
// send this cause, a finite amount within the cap, friendly fire), subtracts it and, at zero,
// runs the same death. The killer's peer credits the kill, the victim's owner counts the death;
// both are identified by actor number, never by nickname.
//
// The owner's peer decides the death and announces it ("SyncDeath"). Damage is not buffered: a peer that
// joins later takes the body's health from its owner
// ("RpcSyncHealth"), so replayed hits can never kill a living body there.
#include <optional>
#include <string>
#include <vector>

#include "game/match/DamageData.h"
#include "game/match/kx_NetworkHelper.h"
#include "platform/core/Color.h"
#include "platform/core/Gradient.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Clips.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/Rpc.h"

namespace phys {
class CharacterController;
}

class kx_PlayerDamageManager : public kx_NetworkHelper,
                               public net::RpcReceiver,
                               public net::NetworkCallbacks {
public:
    bool DamageEnabled = true;  // this body can be damaged from this peer
    float health = 100, maxHealth = 100;
    float StartRegenerateIn = 4;  // seconds before regeneration starts
    float RegenerationSpeed = 3;  // health per second
    bool HealthRegeneration = true;
    float TimeToRegenerate = 4;
    int SpawnProtectedTime = 3;  // seconds
    int protecTime = 0;
    float DeathIconShowTime = 5;
    eng::AssetId DeathIcon;
    eng::TemplateRef DeathIconTemplate;
    float ShakeTime = 0.07f, ShakeAmount = 2.5f;
    std::vector<eng::AudioClip> HitsSound, InjuredSounds;
    core::Gradient HealthColorGradient;
    core::Color CurColor = core::Color::white;
    eng::TemplateRef KillCamTemplate;
    float damageAlphaValue = 0;
    float nextHealthSend = 0;
    // The largest single blast an explosion may carry, on top of the weapon catalogue's cap.
    float MaxBlastDamage = 150;
    // The largest self-inflicted request (a suicide asks for 500).
    float MaxSelfDamage = 500;

    bool dead = false;
    std::string m_LastShot;       // name of the last damager
    int32_t m_LastShotActor = 0;  // actor of the last damager (0: a bot or the map)
    bool isSuscribed = false;
    int m_RepetingDamage = 1;
    std::optional<DamageData> RepetingDamageInfo;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;
    void OnPlayerEnteredRoom(const net::Player& player) override;

    // Requests damage; sent only when this body can be damaged now. True when the request went out.
    bool GetDamage(const DamageData& e);
    bool GetFallDamage(float damage);
    void Suicide();
    void DoRepetingDamage(float damage, float each, std::optional<DamageData> info = std::nullopt);
    void CancelRepetingDamage();
    void OnPickUp(int amount);
    bool isProtectionEnable() const;
    bool isLocalBody() const;
    // The body's owner (its actor number); 0 when unknown.
    int32_t OwnerActor() const;
    // The largest amount one request of `cause` may carry.
    float DamageCap(DamageCause cause) const;

    // --- remote calls
    void SyncDamage(float damage, std::string killer, DamageCause cause, eng::Vector3 direction,
                    bool isHeatShot, int weaponID, net::PlayerRef requester,
                    const net::NetworkMessageInfo& info);
    // The owner's word that its body died, with the credit it saw.
    void SyncDeath(int32_t killerActor, std::string killer, bool isHeatShot, DamageCause cause, int weaponID,
                   eng::Vector3 hitPos, const net::NetworkMessageInfo& info);
    void PickUpHealth(float t_amount, const net::NetworkMessageInfo& info);
    void RpcSyncHealth(float _h, const net::NetworkMessageInfo& info);

    void Die(int32_t killerActor, const std::string& killer, bool isHeat, DamageCause cause, int gunID,
             eng::Vector3 hitPos);
    void AddKill(bool m_heat, const std::string& m_weapon, int W_id);
    void AddDeath();

    // Requests refused on this peer since the body appeared (bad amount, sender or team).
    int RefusedRequests() const { return m_refused; }

private:
    void OnProtectCount();
    void RefreshHealthDisplay();
    void PlayHitSound(DamageCause cause);
    void MakeDamageRepeting();
    std::string VictimName() const;
    // Whether `sender` may ask for damage of `cause` on this body, and whom it credits.
    bool Authorise(DamageCause cause, const std::string& killer, const net::NetworkMessageInfo& info,
                   int32_t& killerActor, std::string& killerName) const;
    int m_refused = 0;
    float m_overlay = 0;  // the red overlay's opacity
};

void RegisterDamageComponents(eng::ComponentRegistry& registry);
