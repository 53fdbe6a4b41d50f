#pragma once
// The gun of a bot: which of its guns it holds, fire pacing, magazine and reload, grenade throws on a
// ballistic lob, and the remote calls through which every other peer sees and hears the same shots.
// Shots and throws are decided on the master only; the other peers replay them.
#include <string>
#include <vector>

#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Clips.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class Animator;
class AudioSource;
class ParticleSystem;
class GameObject;
class Transform;
}  // namespace eng

class kx_AIShooterAgent;
class kx_ObjectPooling;

// The launch velocity at speed 15 that lobs a grenade from `from` onto `target` under `gravity`
// (the longer, high flight). Out of reach: the level direction raised by 0.7, times 15. Never NaN:
// a zero level direction stays zero, and without gravity the straight line is thrown at 15.
eng::Vector3 AIGrenadeLaunchVelocity(eng::Vector3 from, eng::Vector3 target, eng::Vector3 gravity);

// What the weapon tells the shot about itself; filled once per weapon and reused for every shot.
struct AIShotData {
    std::string WeaponName;
    float Damage = 0;
    eng::Vector3 Position;
    float MaxSpread = 3;
    float Spread = 2;
    float Speed = 200;
    float LifeTime = 10;
    int WeaponID = 0;
    bool isNetwork = false;
};

class kx_AIShooterWeapon : public kx_NetworkHelper, public net::RpcReceiver, public net::NetworkCallbacks {
public:
    enum class FireReason : int32_t { Normal = 0, OnMove = 1, Forced = 2 };

    struct AIWeapon {
        std::string Name;
        int GunID = 0;
        int Bullets = 30;
        float AttackRate = 3;
        float Damage = 20;
        std::string BulletName = "Bullet";
        eng::Ref<eng::GameObject> WeaponObject;
        eng::Ref<eng::Transform> FirePoint;
        eng::Ref<eng::ParticleSystem> MuzzleFlash;
        eng::AudioClip FireAudio;
        std::vector<eng::AudioClip> ReloadAudio;
    };

    int Grenades = 3;
    float GrenadeSpeed = 50;
    std::vector<AIWeapon> m_AIWeapons;
    eng::TemplateRef Grenade;
    eng::Ref<eng::Transform> GrenadeFirePoint;
    eng::Ref<eng::AudioSource> FireSource;
    // Layers a shot can hit (bodies, hit boxes and world geometry).
    int HitLayers = -1;
    int bullets = 0;
    bool canFire = true;
    float attackTime = 0;
    int FollowingShoots = 0;
    eng::Ref<kx_AIShooterAgent> AI;
    eng::Ref<eng::Animator> Anim;
    eng::Ref<eng::GameObject> bullet;
    int WeaponID = -1;
    AIShotData m_BulletData;

    bool isFiring() const { return m_isFiring; }
    void SetFiring(bool firing) { m_isFiring = firing; }
    const AIWeapon* Weapon() const;
    // The selected gun's muzzle, else this object's transform.
    eng::Transform& FirePoint() const;
    eng::Vector3 GetVelocity(eng::Vector3 target) const;

    void Fire(FireReason fireReason);

    // Shots fired and grenades thrown by this weapon on this peer (for reports and tests).
    int ShotsFired() const { return m_shots; }
    int GrenadesThrown() const { return m_throws; }
    int Reloads() const { return m_reloads; }

    void Awake() override;
    void Start() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;
    void OnPlayerEnteredRoom(const net::Player& player) override;

    // Remote calls.
    void SyncAIWeapon(int ID, const net::NetworkMessageInfo& info);
    void RpcFire(eng::Vector3 pos, eng::Vector3 look, const net::NetworkMessageInfo& info);
    void FireGrenadeRPC(eng::Vector3 velocity, eng::Vector3 forward, const net::NetworkMessageInfo& info);
    void RpcReload(const net::NetworkMessageInfo& info);

private:
    void SelectWeapon(int ID);
    void SetUpperState(int state);
    void PlayShotEffects(const AIWeapon& weapon, bool testEnabled);
    void ShowTracer(eng::GameObject& bullet);
    void HitTest(eng::Vector3 from, eng::Vector3 to, const AIWeapon& weapon);
    eng::Task ReloadTask();
    eng::Task ReloadSounds();
    eng::Task ReplayReload();
    eng::Task ThrowGrenade(bool isNetwork, eng::Vector3 velocity, eng::Vector3 forward);
    net::NetworkView* View() const;
    float Now() const;
    bool m_isFiring = false;
    int m_shots = 0;
    int m_throws = 0;
    int m_reloads = 0;
};

void RegisterAIWeaponTypes(eng::ComponentRegistry& registry);
