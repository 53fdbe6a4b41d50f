#pragma once
// The class customisation screen: pick a class, open a slot's weapon list (the class's offer
// filtered by the kinds the slot admits), choose a weapon, choose the supply kit. Every choice is
// stored at once under the class manager's keys. Weapons with a price the player does not own, or
// above the player's level, show their lock and cannot be chosen.
#include <string>
#include <vector>

#include "game/core/GameTypes.h"
#include "game/core/kx_GameBehaviour.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"

namespace eng {
class GameObject;
class Image;
class Text;
class Transform;
class CanvasGroup;
}  // namespace eng
class kx_ClassManager;

namespace QUELT::ClassCustomization {

struct ClassInfo {
    int ID = 0;  // catalogue weapon id
};

struct ClassAllowedWeaponsType {
    bool AllowMachineGuns = false, AllowPistols = false, AllowShotguns = false, AllowSnipers = false,
         AllowKnifes = false, AllowGrenades = false, AllowBurst = false;
    bool Admits(GunType type) const;
};

// One slot's display on the class HUD.
struct ClassSlotUI {
    eng::Ref<eng::Text> Name;
    eng::Ref<eng::Image> Icon;
};

class kx_ClassCustomize : public kx_GameBehaviour {
public:
    PlayerClass m_Class = PlayerClass::Assault;
    std::string SceneToReturn = "MainMenu";
    bool CloseListOnChangeWeapon = true;
    std::vector<ClassInfo> AssaultClass, EngineerClass, SupportClass, ReconClass;
    ClassAllowedWeaponsType PrimaryAllowedWeapons, SecondaryAllowedWeapons, KnifeAllowedWeapons,
        GrenadesAllowedWeapons;
    int CurrentSlot = 0;
    // UI
    eng::Ref<eng::Transform> ListRoot;  // where the weapon entries go
    eng::TemplateRef EntryTemplate;     // one weapon entry (kx_ClassInfoUI)
    std::vector<ClassSlotUI> SlotsUI;   // four: primary, secondary, knife, grenade
    eng::Ref<eng::Text> ClassNameText;
    eng::Ref<eng::Text> KitText;

    static kx_ClassCustomize* Instance();

    void Awake() override;
    void ChangeClass(PlayerClass c);
    void ShowList(int slot);
    // False when the weapon is locked (not owned, or above the player's level).
    bool ChangeSlotClass(int id, int slot, int listid);
    void ChangeKit(int kit);
    void SaveClass();
    void ReturnToScene();

    const std::vector<ClassInfo>& Offer(PlayerClass c) const;
    const ClassAllowedWeaponsType& Allowed(int slot) const;
    // Why weapon `id` cannot be chosen ("PRICE: $900", "REQUIRE LEVEL: 4"), empty when it can.
    std::string LockText(int id) const;
    void RedrawClass();

private:
    void RedrawSlot(int slot);
    void ClearList();
};

// A class button: carries one class and selects it when clicked.
class kx_ClassButtonHandler : public eng::Behaviour {
public:
    PlayerClass m_Class = PlayerClass::Assault;
    void Awake() override;
};

// A screen button that names its operation: "ShowList" (argument: slot), "ChangeKit" (kit),
// "SaveClass", "ReturnToScene".
class kx_ClassScreenButton : public eng::Behaviour {
public:
    std::string Action;
    int Argument = 0;
    void Awake() override;
    void Run();
};

// One entry of the weapon list.
class kx_ClassInfoUI : public eng::Behaviour {
public:
    int ID = 0, Slot = 0, ListID = 0;
    bool Locked = false;
    eng::Ref<eng::Text> NameText;
    eng::Ref<eng::Image> Icon;
    eng::Ref<eng::GameObject> LockRoot;
    eng::Ref<eng::Text> LockText;
    eng::Ref<eng::CanvasGroup> Alpha;

    void Awake() override;
    void Set(int id, int slot, int listid, const std::string& lock, float fadeDelay);
    void Choose();
};

}  // namespace QUELT::ClassCustomization

void RegisterClassCustomizeTypes(eng::ComponentRegistry& registry);
