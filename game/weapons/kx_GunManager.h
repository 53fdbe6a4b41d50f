#pragma once
// The local body's weapon slots: four equipped weapons (0 primary, 1 secondary, 2 grenade,
// 3 knife) filled from the class loadout, one shown at a time, switched with a timed hand-over,
// quick knife and quick grenade, and weapons exchanged with pick-ups lying in the map. On death
// the weapon in hand is dropped as a pick-up through the scene's kx_PickGunManager.
#include <array>
#include <string>
#include <vector>

#include "game/body/PlayerState.h"
#include "game/core/kx_GameBehaviour.h"
#include "game/match/kx_EventHandler.h"
#include "game/weapons/kx_ClassManager.h"
#include "platform/engine/Ref.h"
#include "platform/engine/presentation/Clips.h"

namespace eng {
class Animator;
class AudioSource;
class Transform;
}  // namespace eng
class kx_Gun;
class kx_PickGunManager;
class kx_Recoil;

// What a weapon pick-up carries: spare ammunition in the weapon's own counting scheme (magazines
// for Clips, rounds for Bullets) and the rounds in its magazine.
struct m_Info {
    int Clips = 0;
    int Bullets = 0;
};

class kx_GunManager : public kx_GameBehaviour, public kx_BodyWeapons {
public:
    static constexpr int kPrimarySlot = 0, kSecondarySlot = 1, kGrenadeSlot = 2, kKnifeSlot = 3;
    static constexpr int kSlots = 4;
    static constexpr int kSwitchFireSound = 0;

    std::vector<eng::Ref<kx_Gun>> AllGuns;
    std::array<eng::Ref<kx_Gun>, kSlots> PlayerEquip;
    PlayerClassLoadOut m_AssaultClass, m_EngineerClass, m_ReconClass, m_SupportClass;
    int m_Current = 0;
    float SwichTime = 1.0f;
    float PickUpTime = 2.5f;
    eng::Ref<kx_Gun> CurrentGun;
    bool CanSwich = true;
    eng::Ref<eng::Animator> HeadAnimator;
    eng::Ref<eng::Transform> TrowPoint;
    eng::AudioClip SwitchFireAudioClip;
    eng::Ref<kx_PickGunManager> PUM;
    int PreviousGun = -1;
    bool isFastFire = false;
    eng::Ref<eng::AudioSource> ASource;
    bool isGunRace = false;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;

    // Fills the slots at spawn: the class loadout, or in battle royale only the knife of the
    // body's own Assault record in slot 3.
    void GetClass();
    int SwitchNext();
    int SwitchPrevious();
    void ChangeToInstant(int index);
    void TakeWeapon(kx_Gun& weapon);
    void QuickKnife();
    void QuickGrenade();
    // Drops the weapon in hand (the body's death); nothing with an empty hand.
    void ThrwoCurrent(bool AutoDestroy);
    void PickUpGun(const kx_GunPickUpInfo& e);
    void BlockAllWeapons();
    void HeadAnimation(int state, float speed);
    void PlayHeadState(const std::string& state);
    void PlaySound(int id);

    // The body's weapon object for a catalogue id; nullptr for an id it does not carry.
    kx_Gun* GetGunOnListById(int id) const;
    void SetEquip(int slot, kx_Gun* gun);
    kx_Gun* Equipped(int slot) const;
    bool IsEquipped(int gunId) const;
    kx_Recoil* Recoil() const;
    bool IsSwitching() const { return !CanSwich; }

    // What the body asks of its weapons.
    int CurrentGunID() const override;
    bool CurrentGunAiming() const override;

private:
    eng::Task ChangeGun(int IDfrom, eng::Ref<kx_Gun> next, int newID);
    eng::Task QuickAction(int slot, bool knife);
    eng::Task PickUpExchange(eng::Ref<kx_Gun> old, eng::Ref<kx_Gun> taken, m_Info oldInfo);
    void OnReturnWeapon();
    void HideAll();
    void StartSwitch(int to);
    int NextFilled(int from, int step) const;
    void MakeRecoil();
    m_Info DropInfo(const kx_Gun& gun) const;

    eng::Ref<kx_Recoil> m_recoil;
};

void RegisterGunManagerTypes(eng::ComponentRegistry& registry);
