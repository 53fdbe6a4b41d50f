/*
 * Keeps the weapons of a player's body: which ones fill the four slots, which one is shown, and
 * how they are switched, dropped or exchanged. On the local body Start fills the slots and shows a
 * weapon; then OnUpdate turns keys and wheel into switches and quick actions, while pick-ups and
 * death arrive as events. Timed hand-overs run as tasks that share m_Current, the slot in hand,
 * and CanSwich, which they clear so that OnUpdate starts nothing else meanwhile. Weapons are
 * existing objects from AllGuns that are shown or hidden.
 */
#include "game/weapons/kx_GunManager.h"

#include "game/core/kx_GameData.h"
#include "game/hud/kx_UCrosshair.h"
#include "game/weapons/WeaponLinks.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_PickGunManager.h"
#include "game/weapons/kx_Recoil.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/presentation/ClipFields.h"

void kx_GunManager::Awake() {
    if (AllGuns.empty()) {
        for (kx_Gun* gun : GetComponentsInChildren<kx_Gun>(true)) AllGuns.emplace_back(gun);
    }
    MakeRecoil();
    // Held from wake to destruction: a dying body deactivates its children before the death is
    // announced, and the weapon in hand must still be dropped then.
    kx_EventHandler::OnLocalPlayerDeath().Subscribe(this, [this] {
        // Awake subscribes whichever body this is, so the handler itself must check that the dying
        // player is the local one.
        const kx_GameData* data = kx_GameData::Instance();
        if (data && data->DropGunOnDeath && weapons::IsLocalBody(*this)) ThrwoCurrent(true);
    });
}

// Finds or builds a recoil node directly above the camera. An existing one is reused, so no second
// pivot is stacked; a body without a camera leaves m_recoil empty.
void kx_GunManager::MakeRecoil() {
    eng::Camera* cam = transform().root().GetComponentInChildren<eng::Camera>(true);
    if (!cam) return;
    eng::Transform* camParent = cam->transform().parent();
    if (camParent && camParent->GetComponent<kx_Recoil>()) {
        m_recoil = eng::Ref<kx_Recoil>(camParent->GetComponent<kx_Recoil>());
        return;
    }
    eng::GameObject& pivot = world().CreateGameObject("Recoil");
    pivot.transform().SetParent(camParent, false);
    pivot.transform().SetLocalPosition(cam->transform().localPosition());
    cam->transform().SetParent(&pivot.transform(), true);
    auto& recoil = pivot.AddComponent<kx_Recoil>();
    recoil.GunManager = eng::Ref<kx_GunManager>(this);
    m_recoil = eng::Ref<kx_Recoil>(&recoil);
}

// Pick-ups are heard only while the component is enabled, unlike the death event, which OnDestroy
// releases.
void kx_GunManager::OnEnable() {
    kx_EventHandler::OnPickUpGun().Subscribe(this, [this](const kx_GunPickUpInfo& e) { PickUpGun(e); });
}

void kx_GunManager::OnDisable() {
    kx_EventHandler::OnPickUpGun().UnsubscribeOwner(this);
}

void kx_GunManager::OnDestroy() {
    kx_EventHandler::OnLocalPlayerDeath().UnsubscribeOwner(this);
}

// The first of two weapons with the same id wins. A null result may go into SetEquip, where it
// empties the slot.
kx_Gun* kx_GunManager::GetGunOnListById(int id) const {
    for (const auto& gun : AllGuns)
        if (gun && gun->GunID == id) return gun.Get();
    return nullptr;
}

void kx_GunManager::SetEquip(int slot, kx_Gun* gun) {
    if (slot < 0 || slot >= kSlots) return;
    PlayerEquip[static_cast<size_t>(slot)] = eng::Ref<kx_Gun>(gun);
}

kx_Gun* kx_GunManager::Equipped(int slot) const {
    if (slot < 0 || slot >= kSlots) return nullptr;
    return PlayerEquip[static_cast<size_t>(slot)].Get();
}

bool kx_GunManager::IsEquipped(int gunId) const {
    for (const auto& gun : PlayerEquip)
        if (gun && gun->GunID == gunId) return true;
    return false;
}

// Battle royale equips the knife alone, so m_Current must move to slot 3 with it. In other modes
// the class manager fills the slots, and without one they stay as they are.
void kx_GunManager::GetClass() {
    if (weapons::CurrentMode(*this) == GameMode::BR) {
        SetEquip(kKnifeSlot, GetGunOnListById(m_AssaultClass.Knife));
        m_Current = kKnifeSlot;
    } else if (kx_ClassManager* classes = kx_ClassManager::Instance()) {
        classes->SetUpClasses(*this, classes->m_Class);
    }
}

// Goes through AllGuns rather than PlayerEquip because PickUpGun has already taken the old weapon
// out of its slot when the exchange hides it.
void kx_GunManager::HideAll() {
    for (auto& gun : AllGuns)
        if (gun) gun->gameObject().SetActive(false);
}

void kx_GunManager::Start() {
    if (!weapons::IsLocalBody(*this)) {
        // Another player's body on this peer: its weapons are shown by the body's third-person
        // models, never fired from here.
        HideAll();
        SetEnabled(false);
        return;
    }
    GetClass();
    for (auto& gun : PlayerEquip)
        if (gun) gun->Setup(true);
    HideAll();
    weapons::LoadoutShown(*this);
    // A stored id that is not in the catalogue leaves its slot empty; never take an empty slot.
    if (!Equipped(m_Current)) {
        // With slot 0 chosen but empty and slots 1 and 3 filled, this gives 1. If all are empty it
        // gives -1, and m_Current keeps its value as an index.
        const int filled = NextFilled(m_Current, 1);
        if (filled >= 0) m_Current = filled;
    }
    if (kx_Gun* gun = Equipped(m_Current)) {
        TakeWeapon(*gun);
        weapons::WeaponChanged(*this, gun->GunID);
    }
    CurrentGun = PlayerEquip[static_cast<size_t>(m_Current)];
    // Must follow TakeWeapon, which shows the weapon and sets CanSwich to true and would undo an
    // earlier block.
    if (weapons::MatchWaiting()) BlockAllWeapons();
}

void kx_GunManager::TakeWeapon(kx_Gun& weapon) {
    weapon.gameObject().SetActive(true);
    CanSwich = true;
}

// Walks the slots as a ring and returns -1 when all are empty. The last try is `from` itself, so a
// lone weapon finds its own slot, which StartSwitch ignores.
int kx_GunManager::NextFilled(int from, int step) const {
    for (int i = 1; i <= kSlots; ++i) {
        // The added kSlots keeps backward steps in range: from slot 0 with step -1, -1 % 4 is -1,
        // and adding 4 gives slot 3.
        const int slot = ((from + step * i) % kSlots + kSlots) % kSlots;
        if (Equipped(slot)) return slot;
    }
    return -1;
}

// Ignores a negative, empty or current slot. m_Current moves at once, although the new weapon
// appears only after SwichTime, so SwitchNext and SwitchPrevious return the new slot.
void kx_GunManager::StartSwitch(int to) {
    if (to < 0 || to == m_Current || !Equipped(to)) return;
    StartTask(ChangeGun(m_Current, PlayerEquip[static_cast<size_t>(to)], to), "switch");
    m_Current = to;
}

int kx_GunManager::SwitchNext() {
    if (isGunRace) return m_Current;
    StartSwitch(NextFilled(m_Current, 1));  // empty slots are skipped
    return m_Current;
}

int kx_GunManager::SwitchPrevious() {
    if (isGunRace) return m_Current;
    StartSwitch(NextFilled(m_Current, -1));
    return m_Current;
}

eng::Task kx_GunManager::ChangeGun(int IDfrom, eng::Ref<kx_Gun> next, int newID) {
    CanSwich = false;
    PlayHeadState("SwichtGun");
    weapons::LoadoutMarked(*this, newID);
    if (kx_Gun* from = Equipped(IDfrom)) from->DisableWeapon(false);
    co_await eng::Seconds(SwichTime);
    HideAll();
    // The weapon may be gone after the wait. TakeWeapon does not run then, so the lock has to be
    // lifted here.
    if (next) {
        TakeWeapon(*next);
        weapons::WeaponChanged(*this, next->GunID);
    } else {
        CanSwich = true;
    }
}

void kx_GunManager::ChangeToInstant(int index) {
    if (!Equipped(index)) return;
    HideAll();
    m_Current = index;
    TakeWeapon(*Equipped(index));
    weapons::WeaponChanged(*this, Equipped(index)->GunID);
}

void kx_GunManager::OnUpdate() {
    const kx_GameData* data = kx_GameData::Instance();
    const bool chat = data && data->isChating;
    if (CanSwich && !chat && !isGunRace) {
        static constexpr eng::KeyCode kSlotKeys[kSlots] = {eng::KeyCode::Alpha1, eng::KeyCode::Alpha2,
                                                           eng::KeyCode::Alpha3, eng::KeyCode::Alpha4};
        for (int slot = 0; slot < kSlots; ++slot)
            if (eng::Input::GetKeyDown(kSlotKeys[slot])) StartSwitch(slot);
        if (eng::Input::GetKeyDown(eng::KeyCode::V)) QuickKnife();
        if (eng::Input::GetKeyDown(eng::KeyCode::G)) QuickGrenade();
        const float wheel = eng::Input::mouseScrollDelta().y;
        if (wheel > 0) SwitchNext();
        if (wheel < 0) SwitchPrevious();
    }
    // Refreshed even while input is locked, because the quick action moves m_Current on its own.
    CurrentGun = PlayerEquip[static_cast<size_t>(m_Current)];
}

void kx_GunManager::QuickKnife() {
    if (m_Current == kKnifeSlot || isFastFire || !Equipped(kKnifeSlot)) return;
    StartTask(QuickAction(kKnifeSlot, true), "quick");
}

void kx_GunManager::QuickGrenade() {
    kx_Gun* g = Equipped(kGrenadeSlot);
    if (m_Current == kGrenadeSlot || isFastFire || !g || g->bulletsLeft <= 0) return;
    if (eng::Time::time() < g->nextFireTime) return;
    StartTask(QuickAction(kGrenadeSlot, false), "quick");
}

// Puts the slot's weapon in hand for one use. m_Current points at the quick slot meanwhile, and
// OnReturnWeapon relies on that to know what to hide. Callers must have checked that the slot is
// filled, since the weapon is used untested at first.
eng::Task kx_GunManager::QuickAction(int slot, bool knife) {
    isFastFire = true;
    CanSwich = false;
    PreviousGun = m_Current;
    m_Current = slot;
    if (kx_Gun* previous = Equipped(PreviousGun)) {
        previous->DisableWeapon(true);
        previous->gameObject().SetActive(false);
    }
    eng::Ref<kx_Gun> quick = PlayerEquip[static_cast<size_t>(slot)];
    quick->gameObject().SetActive(true);
    quick->CanFire = true;
    if (knife) {
        const float length = quick->Knife_Fire();
        co_await eng::Seconds(length > 0 ? length : 0.0);
    } else {
        quick->GrenadeFire(true);
        co_await eng::NextFrame();
        // The wait ends when grenadeFired is false or the weapon no longer exists, so a destroyed
        // weapon cannot keep switching locked.
        auto thrown = [quick] { return !quick || !quick->grenadeFired; };
        co_await eng::Until(thrown);
        // Reloads the emptied weapon from its spares: 0 loaded and 3 spare become 1 loaded and 2
        // spare.
        if (quick && quick->bulletsLeft <= 0 && quick->numberOfClips > 0) {
            --quick->numberOfClips;
            ++quick->bulletsLeft;
        }
    }
    OnReturnWeapon();
}

// The quick weapon must be hidden before m_Current leaves its slot. Both flags set by QuickAction
// are cleared here, as TakeWeapon is not used.
void kx_GunManager::OnReturnWeapon() {
    if (kx_Gun* quick = Equipped(m_Current)) quick->gameObject().SetActive(false);
    if (PreviousGun >= 0) m_Current = PreviousGun;
    if (kx_Gun* back = Equipped(m_Current)) back->gameObject().SetActive(true);
    CurrentGun = PlayerEquip[static_cast<size_t>(m_Current)];
    CanSwich = true;
    isFastFire = false;
}

m_Info kx_GunManager::DropInfo(const kx_Gun& gun) const {
    // Spare ammunition travels as the weapon counts it (rounds in the Bullets scheme), and the
    // rounds left in the magazine travel with it, so nothing is gained or lost by a drop.
    return m_Info{gun.numberOfClips, gun.bulletsLeft};
}

// The weapon stays in its slot; a pick-up with its id and ammunition is thrown. A failed manager
// look-up is tried again on the next call.
void kx_GunManager::ThrwoCurrent(bool AutoDestroy) {
    kx_Gun* gun = Equipped(m_Current);
    if (!gun) return;
    if (!PUM) PUM = eng::Ref<kx_PickGunManager>(kx_PickGunManager::Instance());
    if (!PUM) {
        eng::Debug::LogWarning("Need a 'Pick Up Manager' in scene!");
        return;
    }
    const eng::Vector3 point = TrowPoint ? TrowPoint->position() : transform().position();
    PUM->TrownGun(gun->GunID, point, DropInfo(*gun), AutoDestroy);
}

void kx_GunManager::PickUpGun(const kx_GunPickUpInfo& e) {
    if (!PUM) PUM = eng::Ref<kx_PickGunManager>(kx_PickGunManager::Instance());
    if (!PUM) {
        eng::Debug::LogWarning("Need a 'Pick Up Manager' in scene!");
        return;
    }
    for (auto& equipped : PlayerEquip) {
        if (equipped && equipped->GunID == e.ID) {
            // Already carried: the pick-up's rounds become spare ammunition.
            if (equipped->AmmoType == AmmunitionType::Bullets) {
                // In this scheme Clips counts rounds, so the two can be added: 60 spare and 12 in
                // the magazine give 72.
                equipped->OnPickUpAmmo(e.Clips + e.Bullets, 0, e.Clips + e.Bullets);
            } else {
                equipped->OnPickUpAmmo(0, e.Clips, e.Clips);
            }
            return;
        }
    }
    kx_Gun* taken = GetGunOnListById(e.ID);
    if (!taken) {
        eng::Debug::LogWarningFormat("This body carries no weapon with id {0}", e.ID);
        return;
    }
    eng::Ref<kx_Gun> old = PlayerEquip[static_cast<size_t>(m_Current)];
    // The old weapon's counts are copied here but thrown only after the hand-over. An empty hand
    // gives zeros, which PickUpExchange ignores.
    const m_Info oldInfo = old ? DropInfo(*old) : m_Info{};
    SetEquip(m_Current, taken);
    taken->Setup(true);
    // Written after Setup so that the pick-up's own counts are the ones that remain.
    taken->numberOfClips = e.Clips;
    taken->bulletsLeft = e.Bullets;  // the dropped magazine is kept, not refilled
    weapons::LoadoutShown(*this);
    StartTask(PickUpExchange(old, eng::Ref<kx_Gun>(taken), oldInfo), "pickup");
}

// The new weapon already sits in its slot when this starts; the view and the drop are what wait
// for PickUpTime. An empty hand drops nothing.
eng::Task kx_GunManager::PickUpExchange(eng::Ref<kx_Gun> old, eng::Ref<kx_Gun> taken, m_Info oldInfo) {
    CanSwich = false;
    PlayHeadState("TakeGun");
    if (old) old->DisableWeapon(false);
    co_await eng::Seconds(PickUpTime);
    HideAll();
    if (taken) TakeWeapon(*taken);
    CanSwich = true;
    if (old && PUM) {
        const eng::Vector3 point = TrowPoint ? TrowPoint->position() : transform().position();
        PUM->TrownGun(old->GunID, point, oldInfo, false);
    }
    if (taken) weapons::WeaponChanged(*this, taken->GunID);
}

// Clearing CanSwich makes OnUpdate skip the weapon keys. The block is sent even when there is no
// crosshair.
void kx_GunManager::BlockAllWeapons() {
    for (auto& gun : PlayerEquip)
        if (gun) gun->gameObject().SetActive(false);
    if (kx_UCrosshair* cross = kx_UCrosshair::Instance(false)) {
        cross->Show(false);
        cross->SetBlock(true);
    }
    CanSwich = false;
    weapons::SendWeaponBlocked(*this, true);
}

void kx_GunManager::HeadAnimation(int state, float speed) {
    if (!HeadAnimator) return;
    if (state >= 0 && state <= 2) {
        HeadAnimator->SetInteger("Reload", state);
    } else if (state == 3) {
        HeadAnimator->CrossFade("Insert", 0.2f);
    }
}

void kx_GunManager::PlayHeadState(const std::string& state) {
    if (HeadAnimator) HeadAnimator->Play(state);
}

void kx_GunManager::PlaySound(int id) {
    if (id == kSwitchFireSound && ASource && !SwitchFireAudioClip.empty())
        ASource->PlayOneShot(SwitchFireAudioClip);
}

// Fields are known by the strings given here, so renaming a member does not change its registered
// name.
void RegisterGunManagerTypes(eng::ComponentRegistry& reg) {
    reg.Struct<PlayerClassLoadOut>("PlayerClassLoadOut")
        .Field("primary", &PlayerClassLoadOut::primary)
        .Field("secondary", &PlayerClassLoadOut::secondary)
        .Field("Knife", &PlayerClassLoadOut::Knife)
        .Field("Special", &PlayerClassLoadOut::Special);
    auto manager = reg.Component<kx_GunManager>("kx_GunManager");
    manager.Field("AllGuns", &kx_GunManager::AllGuns)
        .Field("m_AssaultClass", &kx_GunManager::m_AssaultClass)
        .Field("m_EngineerClass", &kx_GunManager::m_EngineerClass)
        .Field("m_ReconClass", &kx_GunManager::m_ReconClass)
        .Field("m_SupportClass", &kx_GunManager::m_SupportClass)
        .Field("m_Current", &kx_GunManager::m_Current)
        .Field("SwichTime", &kx_GunManager::SwichTime)
        .Field("PickUpTime", &kx_GunManager::PickUpTime)
        .Field("HeadAnimator", &kx_GunManager::HeadAnimator)
        .Field("TrowPoint", &kx_GunManager::TrowPoint)
        .Field("ASource", &kx_GunManager::ASource);
    eng::ClipField(manager, "SwitchFireAudioClip", &kx_GunManager::SwitchFireAudioClip);
}

kx_Recoil* kx_GunManager::Recoil() const {
    return m_recoil.Get();
}

// Reads the slot rather than CurrentGun, which can lag behind m_Current until the next OnUpdate.
// An empty hand gives -1.
int kx_GunManager::CurrentGunID() const {
    const kx_Gun* gun = Equipped(m_Current);
    return gun ? gun->GunID : -1;
}

bool kx_GunManager::CurrentGunAiming() const {
    const kx_Gun* gun = Equipped(m_Current);
    return gun && gun->isAimed;
}
