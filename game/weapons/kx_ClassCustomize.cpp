/*
 * Drives the class screen on top of the shared class manager, which holds the loadouts and writes
 * them to the preferences. Buttons look up the screen when clicked and call it; the screen changes
 * the manager first and then redraws from it, so the display follows the stored choice. ShowList
 * fills the weapon list and remembers the slot, and a click on an entry comes back through
 * ChangeSlotClass, which writes to that remembered slot. LockText decides both what an entry shows
 * and whether a choice is accepted.
 */
#include "game/weapons/kx_ClassCustomize.h"

#include <functional>
#include <utility>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/core/kx_UtilityHelper.h"
#include "game/levels/kx_LevelManager.h"
#include "game/match/PlayerProperties.h"
#include "game/shop/kx_ShopUserData.h"
#include "game/weapons/kx_ClassManager.h"
#include "platform/core/TextCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"

namespace QUELT::ClassCustomization {

namespace {
const eng::SceneInstance<kx_ClassCustomize> s_instance;

// Slot on the screen (0 primary, 1 secondary, 2 knife, 3 grenade) to the class manager's slot.
ClassSlot ScreenSlot(int slot) {
    return static_cast<ClassSlot>(slot < 0 || slot > 3 ? 0 : slot);
}

// The id is an index into AllWeapons; a negative or too large one gives null, which callers take
// as "no such weapon". The pointer refers into that vector, so use it at once and do not store it.
const kx_GunInfo* Weapon(int id) {
    const kx_GameData* data = kx_GameData::Instance();
    if (!data || id < 0 || id >= static_cast<int>(data->AllWeapons.size())) return nullptr;
    return &data->AllWeapons[static_cast<size_t>(id)];
}

// The component itself is the owner of the subscription. Without a Button on the same object
// nothing is hooked up.
void OnClick(eng::Component& c, std::function<void()> fn) {
    if (auto* button = c.GetComponent<eng::Button>()) button->onClick.Subscribe(&c, std::move(fn));
}
}  // namespace

// The switch has no default, so compilers that check enum switches can point out a newly added
// GunType; until it gets a case, it is refused by the final return.
bool ClassAllowedWeaponsType::Admits(GunType type) const {
    switch (type) {
        case GunType::Machinegun:
            return AllowMachineGuns;
        case GunType::Pistol:
            return AllowPistols;
        case GunType::Shotgun:
            return AllowShotguns;
        case GunType::Sniper:
            return AllowSnipers;
        case GunType::Knife:
            return AllowKnifes;
        case GunType::Grenade:
            return AllowGrenades;
        case GunType::Burst:
            return AllowBurst;
    }
    return false;
}

kx_ClassCustomize* kx_ClassCustomize::Instance() {
    return s_instance.Get();
}

void kx_ClassCustomize::Awake() {
    // The screen works without a match connection, so an open one is closed on entry.
    if (net::Network::IsConnected()) net::Network::Disconnect();
    if (kx_ClassManager* classes = kx_ClassManager::Instance()) {
        classes->Init();
        // Taken over before the redraw, because RedrawSlot looks up weapons by the screen's own
        // m_Class and not by the manager's.
        m_Class = classes->m_Class;
    }
    RedrawClass();
}

// Assault shares the default branch, so an unexpected class value also gets its offer. The result
// is a reference to the member list, not a copy.
const std::vector<ClassInfo>& kx_ClassCustomize::Offer(PlayerClass c) const {
    switch (c) {
        case PlayerClass::Engineer:
            return EngineerClass;
        case PlayerClass::Support:
            return SupportClass;
        case PlayerClass::Recon:
            return ReconClass;
        default:
            return AssaultClass;
    }
}

// Slot 0 and any number outside 1 to 3 use the primary filter, which matches the fallback in
// ScreenSlot.
const ClassAllowedWeaponsType& kx_ClassCustomize::Allowed(int slot) const {
    switch (slot) {
        case 1:
            return SecondaryAllowedWeapons;
        case 2:
            return KnifeAllowedWeapons;
        case 3:
            return GrenadesAllowedWeapons;
        default:
            return PrimaryAllowedWeapons;
    }
}

void kx_ClassCustomize::ChangeClass(PlayerClass c) {
    kx_ClassManager* classes = kx_ClassManager::Instance();
    if (!classes) return;
    // Both copies must agree before the work is skipped; if only one holds the class, the call
    // brings them back together.
    if (m_Class == c && classes->m_Class == c) return;
    m_Class = c;
    classes->m_Class = c;
    PlayerProperties::SavePlayerClass(c);
    RedrawClass();
    // What is stored is the position on the screen, not the enum value: Engineer is saved as 1,
    // although its row in the manager's tables is 3. GetID turns it back with FromScreenOrder.
    eng::Prefs::SetInt(ClassKey::ClassType, kx_ClassManager::ScreenOrder(c));
}

// Safe to call with parts of the UI unassigned: each text is tested first, and RedrawSlot ignores
// slots that SlotsUI does not have.
void kx_ClassCustomize::RedrawClass() {
    if (ClassNameText) ClassNameText->text = core::ToUpper(ToString(m_Class));
    for (int slot = 0; slot < 4; ++slot) RedrawSlot(slot);
    if (KitText)
        if (kx_ClassManager* classes = kx_ClassManager::Instance())
            KitText->text = std::to_string(classes->ClassKit);
}

void kx_ClassCustomize::RedrawSlot(int slot) {
    if (slot < 0 || slot >= static_cast<int>(SlotsUI.size())) return;
    kx_ClassManager* classes = kx_ClassManager::Instance();
    if (!classes) return;
    // An id with no weapon behind it shows as "--" with an empty icon name, so nothing of the
    // previous class stays on display.
    const kx_GunInfo* info = Weapon(classes->Value(m_Class, ScreenSlot(slot)));
    ClassSlotUI& ui = SlotsUI[static_cast<size_t>(slot)];
    if (ui.Name) ui.Name->text = info ? core::ToUpper(info->Name) : "--";
    if (ui.Icon) ui.Icon->sprite = info ? info->GunIcon.id : std::string();
}

void kx_ClassCustomize::ClearList() {
    if (!ListRoot) return;
    for (eng::Transform* child : ListRoot->children()) world().Destroy(child->gameObject());
    // Gone from the list at once, so a new list is not mixed with the old one.
    for (eng::Transform* child : ListRoot->children()) child->gameObject().SetActive(false);
}

// Price is tested before level, so a weapon that fails both shows only its price. A price of 900
// on an unowned weapon gives "PRICE: $900"; once it is owned, a LevelUnlock of 4 at level 3 gives
// "REQUIRE LEVEL: 4". An unknown id gives an empty text, which is why ChangeSlotClass checks
// Weapon(id) separately.
std::string kx_ClassCustomize::LockText(int id) const {
    const kx_GunInfo* info = Weapon(id);
    if (!info) return {};
    if (info->Price > 0) {
        const kx_DataBase* db = kx_DataBase::Instance();
        const kx_GameData* data = kx_GameData::Instance();
        // Without a signed-in user and shop data ownership cannot be asked, so the price does not
        // lock the weapon and only the level test remains.
        if (db && db->LocalUser && db->LocalUser->ShopData && data) {
            // Ownership is looked up by the id that GetWeaponID finds for the name, not by the
            // index passed in.
            const int catalogueId = data->GetWeaponID(info->Name);
            if (!db->LocalUser->ShopData->isItemPurchase(0, catalogueId))
                return "PRICE: $" + std::to_string(info->Price);
        }
    }
    const kx_GameData* data = kx_GameData::Instance();
    if (data && data->LockWeaponsByLevel) {
        const kx_LevelManager* levels = kx_LevelManager::Instance();
        // With no level manager the level counts as 0, so a weapon with a LevelUnlock of 1 or more
        // stays locked when level locks are on.
        const int level = levels ? levels->GetLevelID() : 0;
        if (level < info->LevelUnlock) return "REQUIRE LEVEL: " + std::to_string(info->LevelUnlock);
    }
    return {};
}

void kx_ClassCustomize::ShowList(int slot) {
    // Set before any early return, because ChangeSlotClass stores the chosen weapon in this slot.
    CurrentSlot = slot;
    ClearList();
    if (!ListRoot || EntryTemplate.empty()) return;
    const std::vector<ClassInfo>& offer = Offer(m_Class);
    for (size_t i = 0; i < offer.size(); ++i) {
        const kx_GunInfo* info = Weapon(offer[i].ID);
        // Offers that name no weapon, or a kind this slot does not admit, get no entry.
        if (!info || !Allowed(slot).Admits(info->Type)) continue;
        eng::GameObject* entry = eng::Instantiate(EntryTemplate, ListRoot.Get());
        if (!entry) return;
        // The index counts filtered offers too: if offers 0 and 3 pass, their list ids are 0 and 3
        // and they appear after 0 and 0.12 s.
        if (auto* ui = entry->GetComponent<kx_ClassInfoUI>())
            ui->Set(offer[i].ID, slot, static_cast<int>(i), LockText(offer[i].ID),
                    0.04f * static_cast<float>(i));
    }
}

// The lock is worked out again here rather than taken from the entry, so the rule also holds for
// callers other than the list. Nothing is changed when the result is false.
bool kx_ClassCustomize::ChangeSlotClass(int id, int slot, int listid) {
    kx_ClassManager* classes = kx_ClassManager::Instance();
    if (!classes || !Weapon(id) || !LockText(id).empty()) return false;
    const ClassSlot s = ScreenSlot(CurrentSlot);
    // Value returns a reference, so this writes into the manager. It has to come before SaveValue
    // and RedrawSlot, which both read the number back from there.
    classes->Value(classes->m_Class, s) = id;
    classes->SaveValue(classes->m_Class, s);
    RedrawSlot(CurrentSlot);
    // This removes the very entry whose click led here, so Choose touches none of its members
    // after the call.
    if (CloseListOnChangeWeapon) ClearList();
    return true;
}

void kx_ClassCustomize::ChangeKit(int kit) {
    kx_ClassManager* classes = kx_ClassManager::Instance();
    if (!classes) return;
    // SaveKit writes the manager's field and RedrawClass shows it, so the field is set first.
    classes->ClassKit = kit;
    classes->SaveKit();
    RedrawClass();
}

// Single choices are already stored as they are made; this writes the slots of all four classes
// once more.
void kx_ClassCustomize::SaveClass() {
    if (kx_ClassManager* classes = kx_ClassManager::Instance()) classes->SaveClass();
}

void kx_ClassCustomize::ReturnToScene() {
    kx_UtilityHelper::LoadLevel(SceneToReturn);
}

// ------------------------------------------------------------------------------------------ buttons

void kx_ClassButtonHandler::Awake() {
    // The screen is looked up at the click, not now, so it does not matter which of the two
    // objects wakes first.
    OnClick(*this, [this] {
        if (auto* screen = kx_ClassCustomize::Instance()) screen->ChangeClass(m_Class);
    });
}

void kx_ClassScreenButton::Awake() {
    OnClick(*this, [this] { Run(); });
}

// Argument is read only by the two actions that need a number. Action is compared exactly,
// including case, and any other text changes nothing but logs a warning.
void kx_ClassScreenButton::Run() {
    kx_ClassCustomize* screen = kx_ClassCustomize::Instance();
    if (!screen) return;
    if (Action == "ShowList") {
        screen->ShowList(Argument);
    } else if (Action == "ChangeKit") {
        screen->ChangeKit(Argument);
    } else if (Action == "SaveClass") {
        screen->SaveClass();
    } else if (Action == "ReturnToScene") {
        screen->ReturnToScene();
    } else {
        eng::Debug::LogWarningFormat("Unknown class screen action \"{0}\"", Action);
    }
}

void kx_ClassInfoUI::Awake() {
    OnClick(*this, [this] { Choose(); });
}

// Fills a freshly made entry. The lock text is the single source of the locked state: any text at
// all shows the lock, greys out the button and makes Choose refuse.
void kx_ClassInfoUI::Set(int id, int slot, int listid, const std::string& lock, float fadeDelay) {
    ID = id;
    Slot = slot;
    ListID = listid;
    Locked = !lock.empty();
    const kx_GunInfo* info = Weapon(id);
    if (NameText) NameText->text = info ? core::ToUpper(info->Name) : std::string();
    if (Icon) Icon->sprite = info ? info->GunIcon.id : std::string();
    if (LockRoot) LockRoot->SetActive(Locked);
    if (LockText) LockText->text = lock;
    if (auto* button = GetComponent<eng::Button>()) button->interactable = !Locked;
    if (Alpha) {
        // The entry starts invisible and becomes fully opaque in one step after its delay, so a
        // list appears row by row.
        Alpha->SetAlpha(0);
        Invoke("fade", fadeDelay, [this] { Alpha->SetAlpha(1); });
    }
}

void kx_ClassInfoUI::Choose() {
    if (Locked) return;
    if (auto* screen = kx_ClassCustomize::Instance()) screen->ChangeSlotClass(ID, Slot, ListID);
}

}  // namespace QUELT::ClassCustomization

// Ties field names to members for the component registry. Values that are worked out while
// running, such as CurrentSlot or an entry's ID and Locked, are left out because ShowList and Set
// fill them.
void RegisterClassCustomizeTypes(eng::ComponentRegistry& reg) {
    using namespace QUELT::ClassCustomization;
    reg.Struct<ClassInfo>("ClassInfo").Field("ID", &ClassInfo::ID);
    reg.Struct<ClassAllowedWeaponsType>("ClassAllowedWeaponsType")
        .Field("AllowMachineGuns", &ClassAllowedWeaponsType::AllowMachineGuns)
        .Field("AllowPistols", &ClassAllowedWeaponsType::AllowPistols)
        .Field("AllowShotguns", &ClassAllowedWeaponsType::AllowShotguns)
        .Field("AllowSnipers", &ClassAllowedWeaponsType::AllowSnipers)
        .Field("AllowKnifes", &ClassAllowedWeaponsType::AllowKnifes)
        .Field("AllowGrenades", &ClassAllowedWeaponsType::AllowGrenades)
        .Field("AllowBurst", &ClassAllowedWeaponsType::AllowBurst);
    reg.Struct<ClassSlotUI>("ClassSlotUI")
        .Field("Name", &ClassSlotUI::Name)
        .Field("Icon", &ClassSlotUI::Icon);
    reg.Component<kx_ClassCustomize>("kx_ClassCustomize")
        .Field("m_Class", &kx_ClassCustomize::m_Class)
        .Field("SceneToReturn", &kx_ClassCustomize::SceneToReturn)
        .Field("CloseListOnChangeWeapon", &kx_ClassCustomize::CloseListOnChangeWeapon)
        .Field("AssaultClass", &kx_ClassCustomize::AssaultClass)
        .Field("EngineerClass", &kx_ClassCustomize::EngineerClass)
        .Field("SupportClass", &kx_ClassCustomize::SupportClass)
        .Field("ReconClass", &kx_ClassCustomize::ReconClass)
        .Field("PrimaryAllowedWeapons", &kx_ClassCustomize::PrimaryAllowedWeapons)
        .Field("SecondaryAllowedWeapons", &kx_ClassCustomize::SecondaryAllowedWeapons)
        .Field("KnifeAllowedWeapons", &kx_ClassCustomize::KnifeAllowedWeapons)
        .Field("GrenadesAllowedWeapons", &kx_ClassCustomize::GrenadesAllowedWeapons)
        .Field("ListRoot", &kx_ClassCustomize::ListRoot)
        .Field("EntryTemplate", &kx_ClassCustomize::EntryTemplate)
        .Field("SlotsUI", &kx_ClassCustomize::SlotsUI)
        .Field("ClassNameText", &kx_ClassCustomize::ClassNameText)
        .Field("KitText", &kx_ClassCustomize::KitText);
    reg.Component<kx_ClassButtonHandler>("kx_ClassButtonHandler")
        .Field("m_Class", &kx_ClassButtonHandler::m_Class);
    reg.Component<kx_ClassScreenButton>("kx_ClassScreenButton")
        .Field("Action", &kx_ClassScreenButton::Action)
        .Field("Argument", &kx_ClassScreenButton::Argument);
    reg.Component<kx_ClassInfoUI>("kx_ClassInfoUI")
        .Field("NameText", &kx_ClassInfoUI::NameText)
        .Field("Icon", &kx_ClassInfoUI::Icon)
        .Field("LockRoot", &kx_ClassInfoUI::LockRoot)
        .Field("LockText", &kx_ClassInfoUI::LockText)
        .Field("Alpha", &kx_ClassInfoUI::Alpha);
}
