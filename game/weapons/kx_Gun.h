#pragma once
// The local player's weapon: one per catalogue weapon inside the body, shown one at a time by the
// weapon manager. It turns input into shots paced by the catalogue fire rate, keeps a growing and
// shrinking spread, kicks the recoil pivot, spends and reloads ammunition in either counting scheme,
// moves between hip and aim (with the camera's field of view), throws grenades and stabs with
// knives. Shots are pooled kx_Bullet objects; the other peers replay them through the body's
// synchroniser with bullets that do no damage.
#include <string>
#include <vector>

#include "game/body/kx_NetworkGun.h"
#include "game/weapons/BulletData.h"
#include "game/weapons/kx_GunBase.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Clips.h"

namespace eng {
class AudioSource;
class Camera;
class GameObject;
class Transform;
}  // namespace eng
class kx_GunManager;
class kx_Recoil;

class kx_Gun : public kx_GunBase, public kx_NetworkGunSource {
public:
    // Display
    float CrossHairScale = 8;
    std::string FireTypeText;  // what the HUD's fire-type text shows for this weapon
    // Sounds
    eng::AudioClip TakeSound, FireSound, DryFireSound, ReloadSound, ReloadSound2, ReloadSound3;
    bool SoundReloadByAnim = false;
    eng::Ref<eng::AudioSource> DelaySource, Source, FireSource;
    float delayForSecondFireSound = 0.45f;
    // Shots
    std::string BulletName = "bullet";
    eng::TemplateRef grenade, rocket;
    eng::Ref<eng::GameObject> muzzleFlash, shell;
    eng::Ref<eng::Transform> muzzlePoint;
    int impactForce = 50;
    float bulletSpeed = 200;
    // Aim
    eng::Vector3 AimPosition, DefaultPos, CurrentPos;
    bool CanAim = true;
    bool useSmooth = true;
    float AimSmooth = 10;
    float ShakeIntense = 0.03f;
    float AimFog = 50;
    float DefaultFog = 60, CurrentFog = 60;
    float AimSwayAmount = 0.01f;
    bool BlockAimFoV = false;
    // Fire modes
    bool CanAuto = true, CanSemi = true, CanSingle = true;
    int pelletsPerShot = 10;
    int roundsPerBurst = 3;
    float lagBetweenShots = 0.5f;
    bool isBursting = false;
    // Launcher
    std::vector<eng::Ref<eng::GameObject>> OnAmmoLauncher;
    bool ThrowByAnimation = false;
    float DelayFire = 0.85f;
    bool activeGrenade = true;
    bool grenadeFired = false;
    // Ammunition
    bool AutoReload = true;
    bool SplitReloadAnimation = false;
    int bulletsPerClip = 50;
    int numberOfClips = 5;  // spare magazines (Clips) or spare rounds (Bullets)
    int maxNumberOfClips = 10;
    AmmunitionType AmmoType = AmmunitionType::Bullets;
    bool isReloading = false;
    bool inReloadMode = false;  // an interrupted reload completes on the next draw without paying again
    // Spread
    float baseSpread = 1, maxSpread = 4, spreadPerSecond = 0.2f, spread = 0, decreaseSpreadPerSec = 0.5f;
    float DefaultSpreat = 1, DefaultMaxSpread = 4;
    // Recoil
    float RecoilAmount = 5, RecoilSpeed = 2;
    // State
    double nextFireTime = 0;
    bool m_enable = true;
    bool CanFire = false;
    bool alreadyKnife = false;
    bool isInitialized = false;
    PlayerFPState FPState = PlayerFPState::Idle;
    // Links
    eng::Ref<eng::Camera> PlayerCamera;

    // --- lifecycle
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    void Initialized();
    void Setup(bool initial);

    // --- operations
    void Reload(float delay);
    void OnReload();  // the touch reload button
    void OnFire();    // the fire button's press
    void OnPickUpAmmo(int bullets, int clips, int projectiles);
    void OnRoundEnd() { m_enable = false; }
    void DisableWeapon(bool isFastKill);
    void AddBullet(int n);
    void FinishReload();
    void PlayReloadAudio(int part);
    void SetToAim();
    // Starts the throw (fast: the quick grenade of the weapon manager).
    void GrenadeFire(bool fast);
    // Knife attack; returns the attack's length, which quick actions wait for.
    float Knife_Fire();
    void ChangeFireType();
    // The HUD's fire-type text for a kind of weapon ("AUTO", "SEMI", "SINGLE" or "--").
    static std::string FireTypeName(GunType type);

    bool m_CanFire() const;
    bool m_CanReload() const;
    bool m_CamAim() const;
    float BaseSpread() const;
    const BulletData& LastBulletData() const { return m_BulletData; }

    // --- what the third-person copy of this weapon borrows on the other peers
    int NetworkGunID() const override { return GunID; }
    const eng::AudioClip& NetworkFireSound() const override { return FireSound; }
    void SpawnNetworkBullet(eng::Vector3 position, eng::Quaternion rotation,
                            eng::Vector3 rootPosition) override;
    void SpawnNetworkGrenade(const eng::TemplateRef& projectile, float spread, eng::Vector3 position,
                             eng::Quaternion rotation, eng::Vector3 angularVelocity,
                             eng::Vector3 rootPosition) override;
    // Rounds fired (bullets or pellets counted once per shot) since the weapon woke.
    int ShotsFired() const { return m_shotsFired; }
    int PelletsFired() const { return m_pelletsFired; }

    // This frame's input as the weapon read it: the touch controls, or the mouse and keys on a
    // desktop world.
    struct Controls {
        bool fireHeld = false;     // the fire button is held
        bool firePressed = false;  // it went down this frame
        bool aim = false;          // the aim control is on
        bool reloadPressed = false;
        bool fireTypePressed = false;
    };
    const Controls& controls() const { return m_controls; }

private:
    friend class kx_GunManager;
    eng::Task ReloadTask(float wait);
    eng::Task BurstTask();
    eng::Task ThrowGrenade(bool fastFire, bool useDelay);
    eng::Task ClearKnife();
    void ReadInput();
    void UpdateAim(float dt);
    void UpdateSpread();
    void UpdateNetState();
    void UpdateLauncher();
    void DispatchFire(bool autoFire);
    void CatchUpPacing();
    void PacedFire(void (kx_Gun::*shot)());
    void FillBulletData();
    void SingleShot();
    void ShotgunShot();
    void SniperShot();
    void FireOneShot();
    void AfterShot();
    void AutoReloadIfEmpty(float delay);
    void Kick();
    void RefreshHud() const;
    void PlayFireAudio();
    void ReadBody();
    void ShowFireType();
    void FinishReloadState();

    BulletData m_BulletData;
    Controls m_controls;
    eng::Ref<kx_Recoil> m_recoil;
    eng::Ref<kx_GunManager> m_manager;
    eng::TaskHandle m_reloadTask;
    bool m_burstRunning = false;
    int m_shotsFired = 0;
    int m_pelletsFired = 0;
    // What the body reports this frame (movement state of its controller).
    bool m_bodyRunning = false;
    bool m_bodyCrouching = false;
    float m_bodyRunFov = 0;
};

void RegisterGunTypes(eng::ComponentRegistry& registry);
