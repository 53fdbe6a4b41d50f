#pragma once
// The weapon part of the local player's HUD: ammunition, fire type, the loadout with the slot in
// hand, the left notifier (ammunition picked up) and the pick-up offer with its take button.
#include <string>
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "platform/engine/Ref.h"

namespace eng {
class GameObject;
class Text;
}  // namespace eng
class kx_Gun;
class kx_GunManager;
class kx_GunPickUp;

class kx_WeaponHUD : public kx_GameBehaviour {
public:
    eng::Ref<eng::Text> AmmoText;
    eng::Ref<eng::Text> FireTypeText;
    eng::Ref<eng::Text> LeftNotifier;
    float NotifierTime = 3;
    std::vector<eng::Ref<eng::Text>> SlotTexts;  // four: primary, secondary, grenade, knife
    eng::Ref<eng::GameObject> PickUpPanel;
    eng::Ref<eng::Text> PickUpText;
    eng::Ref<eng::GameObject>
        PickUpButton;  // the take button (a Button), hidden for a weapon already carried
    int MarkedSlot = 0;
    eng::Ref<kx_GunPickUp> Offered;

    static kx_GunPickUp* OfferedPickUp();
    static kx_WeaponHUD* Instance();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void ShowAmmo(const kx_Gun& gun);
    void ShowFireType(const std::string& text);
    void Notify(const std::string& text);
    void ShowLoadout(const kx_GunManager& manager);
    void MarkSlot(int slot);
    void SetPickUp(bool offer, int gunId, kx_GunPickUp* pickup, bool equipped);
    // The take button: takes the pick-up on offer.
    void OnPickUpClicked();
};
