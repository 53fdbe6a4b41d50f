/*
 * Writes weapon state into UI elements and holds the one pick-up currently on offer. Other code
 * pushes values in through the Show, Mark, Notify and SetPickUp methods; nothing here polls the
 * weapons. SetPickUp stores the offer in Offered, and the take button forwards to that object's
 * Pickup. Widget references are checked before use, so a HUD with some of them unassigned still
 * works.
 */
#include "game/weapons/kx_WeaponHUD.h"

#include "game/core/kx_GameData.h"
#include "game/core/kx_GameTexts.h"
#include "game/hud/kx_UCrosshair.h"
#include "game/match/kx_EventHandler.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "game/weapons/kx_GunPickUp.h"
#include "platform/core/Format.h"
#include "platform/core/TextCase.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace {
const eng::SceneInstance<kx_WeaponHUD> s_instance;

// Gives an empty string when the catalogue or the weapon id is not found.
std::string WeaponName(int id) {
    const kx_GameData* data = kx_GameData::Instance();
    const kx_GunInfo* info = data ? data->GetWeapon(id) : nullptr;
    return info ? core::ToUpper(info->Name) : std::string();
}
}  // namespace

kx_WeaponHUD* kx_WeaponHUD::Instance() {
    return s_instance.Get(true);
}

kx_GunPickUp* kx_WeaponHUD::OfferedPickUp() {
    kx_WeaponHUD* hud = Instance();
    return hud ? hud->Offered.Get() : nullptr;
}

void kx_WeaponHUD::Awake() {
    if (PickUpPanel) PickUpPanel->SetActive(false);
    if (LeftNotifier) LeftNotifier->gameObject().SetActive(false);
    if (PickUpButton)
        if (auto* button = PickUpButton->GetComponent<eng::Button>())
            button->onClick.Subscribe(this, [this] { OnPickUpClicked(); });
}

void kx_WeaponHUD::OnEnable() {
    kx_EventHandler::OnLocalPlayerDeath().Subscribe(this, [this] {
        if (kx_UCrosshair* cross = kx_UCrosshair::Instance(false)) cross->OnLocalDeath();
        // A null pick-up withdraws whatever is on offer, so a dead player is left with no panel.
        SetPickUp(false, 0, nullptr, false);
    });
}

void kx_WeaponHUD::OnDisable() {
    // Pairs with OnEnable: the handler captures this, and without the removal each re-enable would
    // add another one.
    kx_EventHandler::OnLocalPlayerDeath().UnsubscribeOwner(this);
}

void kx_WeaponHUD::ShowAmmo(const kx_Gun& gun) {
    if (!AmmoText) return;
    if (gun.Info.Type == GunType::Knife) {
        AmmoText->text = "--";
    } else {
        AmmoText->text = core::Format("{0}/{1}", gun.bulletsLeft, gun.numberOfClips);
    }
}

void kx_WeaponHUD::ShowFireType(const std::string& text) {
    if (FireTypeText) FireTypeText->text = text;
}

void kx_WeaponHUD::Notify(const std::string& text) {
    if (!LeftNotifier) return;
    LeftNotifier->text = text;
    LeftNotifier->gameObject().SetActive(true);
    // Drops the hide still pending from an earlier message; otherwise a text shown 2 s after
    // another would vanish after 1 s instead of the full 3.
    CancelInvoke("notifier");
    Invoke("notifier", NotifierTime, [this] {
        // Checked again because the label may have gone during the delay.
        if (LeftNotifier) LeftNotifier->gameObject().SetActive(false);
    });
}

void kx_WeaponHUD::ShowLoadout(const kx_GunManager& manager) {
    // Bounded by both counts, as SlotTexts is filled from outside and may be shorter or longer
    // than the number of slots.
    for (int slot = 0; slot < static_cast<int>(SlotTexts.size()) && slot < kx_GunManager::kSlots; ++slot) {
        if (!SlotTexts[static_cast<size_t>(slot)]) continue;
        const kx_Gun* gun = manager.Equipped(slot);
        SlotTexts[static_cast<size_t>(slot)]->text = gun ? WeaponName(gun->GunID) : "--";
    }
    MarkSlot(manager.m_Current);
}

void kx_WeaponHUD::MarkSlot(int slot) {
    MarkedSlot = slot;
    for (int i = 0; i < static_cast<int>(SlotTexts.size()); ++i)
        if (SlotTexts[static_cast<size_t>(i)])
            SlotTexts[static_cast<size_t>(i)]->color =
                i == slot ? core::Color::white : core::Color(1, 1, 1, 0.5f);
}

void kx_WeaponHUD::SetPickUp(bool offer, int gunId, kx_GunPickUp* pickup, bool equipped) {
    if (!offer) {
        // Withdraws only the caller's own offer. If pick-up B replaced A on the panel, a late
        // withdrawal from A leaves B showing.
        if (!pickup || Offered.Get() == pickup) {
            Offered.Reset();
            if (PickUpPanel) PickUpPanel->SetActive(false);
        }
        return;
    }
    Offered = eng::Ref<kx_GunPickUp>(pickup);
    if (PickUpPanel) PickUpPanel->SetActive(true);
    if (PickUpText)
        PickUpText->text = core::Format(
            equipped ? kx_GameTexts::PickUpWeaponEquipped : kx_GameTexts::PickUpWeapon, WeaponName(gunId));
    // The panel still shows for a weapon already carried, with the other text and no button.
    if (PickUpButton) PickUpButton->SetActive(!equipped);
}

void kx_WeaponHUD::OnPickUpClicked() {
    if (kx_GunPickUp* pickup = Offered.Get()) pickup->Pickup();
}
