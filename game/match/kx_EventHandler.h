#pragma once
// The game's event hub inside one client: players, weapons, pick-ups, the HUD and the match code
// notify each other through these events. Every event is per world (each peer of a process has
// its own set); raising one without subscribers does nothing.
//
//   kx_EventHandler::OnRoundEnd().Subscribe(this, [this] { DamageEnabled = false; });
//   kx_EventHandler::OnRoundEndEvent();
#include <string>

#include "game/match/DamageData.h"
#include "platform/engine/Event.h"

namespace eng {
class Transform;
}

// What a weapon pick-up hands to the weapon manager.
struct kx_GunPickUpInfo {
    int ID = 0;  // catalogue id of the weapon
    int Bullets = 0;
    int Clips = 0;
    int Projectiles = 0;
};

class kx_EventHandler {
public:
    // killer, killed, how, team, gun id, code
    using KillFeedEvent =
        eng::Event<const std::string&, const std::string&, const std::string&, const std::string&, int, int>;

    static KillFeedEvent& OnKillFeed();
    static eng::Event<const LocalKillInfo&>& OnKill();
    static eng::Event<>& OnRoundEnd();
    static eng::Event<>& OnLocalPlayerDeath();
    static eng::Event<>& OnLocalPlayerSpawn();
    static eng::Event<const DamageData&>& OnDamage();
    static eng::Event<int>& OnPickUp();
    static eng::Event<int, int, int>& OnKitAmmo();
    static eng::Event<eng::Vector3, int>& OnKitAir();
    static eng::Event<const kx_GunPickUpInfo&>& OnPickUpGun();
    static eng::Event<int>& OnChangeWeapon();
    static eng::Event<float>& OnFall();
    static eng::Event<>& OnSmallImpact();
    static eng::Event<float, float, float, bool>& OnLocalPlayerShake();
    // chromatic aberration, anti-aliasing, bloom, ambient occlusion, motion blur
    static eng::Event<bool, bool, bool, bool, bool>& OnEffectChange();
    // A body of a player or bot appeared (spawning) or disappeared.
    static eng::Event<eng::Transform&, bool, bool>& RemoteActorsChange();
    // A bot killed a player: bot name, victim's body name, weapon id. The bot layer credits the
    // kill and runs the goal check.
    static eng::Event<const std::string&, const std::string&, int>& OnBotKill();

    static void KillEvent(const std::string& kl, const std::string& kd, const std::string& hw,
                          const std::string& t_team, int gid, int hs);
    static void OnKillEvent(const LocalKillInfo& localKill);
    static void OnRoundEndEvent();
    static void PlayerLocalDeathEvent();
    static void PlayerLocalSpawnEvent();
    static void eDamage(const DamageData& e);
    static void PickUpEvent(int t_amount);
    static void OnAmmo(int bullets, int clips, int projectiles);
    static void KitAirEvent(eng::Vector3 t_position, int type);
    static void ePickUpGun(const kx_GunPickUpInfo& e);
    static void ChangeWeaponEvent(int GunID);
    static void EventFall(float m_amount);
    static void OnSmallImpactEvent();
    static void PlayerLocalShakeEvent(float amount, float duration, float intense, bool aim);
    static void SetEffectChange(bool chromatic, bool antialiasing, bool bloom, bool ambientOcclusion,
                                bool motionBlur);
    static void OnRemoteActorChange(eng::Transform& actor, bool spawning, bool isRealPlayer);
    static void BotKillEvent(const std::string& bot, const std::string& victim, int gunID);
};
