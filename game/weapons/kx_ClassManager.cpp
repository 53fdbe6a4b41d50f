/*
 * Keeps the weapon ids of four classes in four slots each, loads them from the preferences and
 * hands them to the gun manager. Instance loads the asset once per world and calls GetID, which
 * fills every slot from its stored key or the asset's default. Callers change a number through
 * Value and must then call SaveValue or SaveClass to keep it. The key, value and default tables
 * are all indexed by class value and then slot, so their rows have to stay in the same order.
 */
#include "game/weapons/kx_ClassManager.h"

#include <array>
#include <memory>

#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Settings.h"
#include "platform/engine/WorldLocal.h"

namespace {

struct ClassManagerState {
    std::shared_ptr<kx_ClassManager> manager;
    // Remembers the attempt, not its success, so a missing asset is not searched for on every
    // Instance call.
    bool loadTried = false;
};
// One state per world, so a new world loads its own manager and reads the preferences afresh.
const eng::WorldLocal<ClassManagerState> s_state;

// Position on the screen and in the stored ClassType. It differs from the order of the enum
// values, so changing it would give saved positions another meaning.
constexpr std::array<PlayerClass, 4> kScreenOrder = {PlayerClass::Assault, PlayerClass::Engineer,
                                                     PlayerClass::Support, PlayerClass::Recon};

struct SlotKeys {
    const char* keys[4];
};
// Indexed by PlayerClass value, then ClassSlot.
constexpr std::array<SlotKeys, 4> kKeys = {{
    {{ClassKey::PrimaryAssault, ClassKey::SecundaryAssault, ClassKey::KnifeAssault,
      ClassKey::GrenadeAssault}},
    {{ClassKey::PrimaryRecon, ClassKey::SecundaryRecon, ClassKey::KnifeRecon, ClassKey::GrenadeRecon}},
    {{ClassKey::PrimarySupport, ClassKey::SecundarySupport, ClassKey::KnifeSupport,
      ClassKey::GrenadeSupport}},
    {{ClassKey::PrimaryEnginner, ClassKey::SecundaryEnginner, ClassKey::KnifeEnginner,
      ClassKey::GrenadeEnginner}},
}};

// Used to visit all classes when loading, saving and deleting. The order has no effect, but a
// class left out would be neither loaded nor saved.
constexpr std::array<PlayerClass, 4> kAllClasses = {PlayerClass::Assault, PlayerClass::Engineer,
                                                    PlayerClass::Support, PlayerClass::Recon};
constexpr std::array<ClassSlot, 4> kAllSlots = {ClassSlot::Primary, ClassSlot::Secondary, ClassSlot::Knife,
                                                ClassSlot::Grenade};

// Guards the four-row tables, since an enum variable can hold a number outside its named values,
// for example after a cast.
bool IsClass(PlayerClass c) {
    const int v = static_cast<int>(c);
    return v >= 0 && v <= 3;
}

}  // namespace

kx_ClassManager* kx_ClassManager::Instance() {
    ClassManagerState& state = s_state.Get();
    if (!state.manager && !state.loadTried) {
        // Set before the load, so a failed attempt still counts and later calls return null
        // straight away.
        state.loadTried = true;
        state.manager = eng::Assets::Load<kx_ClassManager>("ClassManager");
        if (state.manager) state.manager->GetID();  // the asset wakes with the stored loadouts
    }
    return state.manager.get();
}

// Engineer gives 1 and Recon gives 3. A class not in the list gives 0, the position of Assault.
int kx_ClassManager::ScreenOrder(PlayerClass c) {
    for (size_t i = 0; i < kScreenOrder.size(); ++i)
        if (kScreenOrder[i] == c) return static_cast<int>(i);
    return 0;
}

// The inverse of ScreenOrder. On a position outside 0 to 3 it returns false and leaves out
// untouched, so read out only after a true result.
bool kx_ClassManager::FromScreenOrder(int position, PlayerClass& out) {
    if (position < 0 || position >= static_cast<int>(kScreenOrder.size())) return false;
    out = kScreenOrder[static_cast<size_t>(position)];
    return true;
}

// Only the class is checked; the slot is used as an index as it stands and must be one of the
// four. A class outside the range gives an empty key.
const char* kx_ClassManager::Key(PlayerClass c, ClassSlot slot) {
    if (!IsClass(c)) return "";
    return kKeys[static_cast<size_t>(c)].keys[static_cast<size_t>(slot)];
}

// Returns a reference to the member itself, so callers can assign through it. The table of
// addresses is built on each call and points into this object. A class outside the range falls
// back to the Assault row, so a write with such a class changes Assault.
int& kx_ClassManager::Value(PlayerClass c, ClassSlot slot) {
    int* table[4][4] = {
        {&PrimaryAssault, &SecundaryAssault, &KnifeAssault, &GrenadeAssault},
        {&PrimaryRecon, &SecundaryRecon, &KnifeRecon, &GrenadeRecon},
        {&PrimarySupport, &SecundarySupport, &KnifeSupport, &GrenadeSupport},
        {&PrimaryEnginner, &SecundaryEnginner, &KnifeEnginner, &GrenadeEnginner},
    };
    const size_t ci = IsClass(c) ? static_cast<size_t>(c) : 0;
    return *table[ci][static_cast<size_t>(slot)];
}

int kx_ClassManager::Value(PlayerClass c, ClassSlot slot) const {
    // The cast only reuses the table above: the number is read and returned by value, so the
    // object is not modified.
    return const_cast<kx_ClassManager*>(this)->Value(c, slot);
}

// Rows and columns must match those in Value, or a class without stored keys would start with
// another class's weapons.
int kx_ClassManager::Default(PlayerClass c, ClassSlot slot) const {
    const int table[4][4] = {
        {DefaulPrimaryAssault, DefaulSecundaryAssault, DefaulKnifeAssault, DefaulGrenadeAssault},
        {DefaulPrimaryRecon, DefaulSecundaryRecon, DefaulKnifeRecon, DefaulGrenadeRecon},
        {DefaulPrimarySupport, DefaulSecundarySupport, DefaulKnifeSupport, DefaulGrenadeSupport},
        {DefaulPrimaryEnginner, DefaulSecundaryEnginner, DefaulKnifeEnginner, DefaulGrenadeEnginner},
    };
    const size_t ci = IsClass(c) ? static_cast<size_t>(c) : 0;
    return table[ci][static_cast<size_t>(slot)];
}

PlayerClassLoadOut kx_ClassManager::LoadOut(PlayerClass c) const {
    return {Value(c, ClassSlot::Primary), Value(c, ClassSlot::Secondary), Value(c, ClassSlot::Knife),
            Value(c, ClassSlot::Grenade)};
}

// Replaces the loadouts in memory, so changes that were not saved are lost. Each slot is decided
// by itself: with only the Recon knife stored, that knife is kept and the other fifteen slots take
// their defaults.
void kx_ClassManager::GetID() {
    if (eng::Prefs::HasKey(ClassKey::ClassType)) {
        PlayerClass stored;
        // A stored position that fits no class leaves m_Class as it was. The local variable has no
        // value until FromScreenOrder returns true, so the assignment depends on that test.
        if (FromScreenOrder(eng::Prefs::GetInt(ClassKey::ClassType), stored)) m_Class = stored;
    } else {
        m_Class = PlayerClass::Assault;
    }
    ClassKit = eng::Prefs::GetInt(ClassKey::ClassKit, 0);
    for (PlayerClass c : kAllClasses) {
        for (ClassSlot s : kAllSlots) {
            const char* key = Key(c, s);
            // HasKey is asked first because a stored 0 is a valid id and must not be mistaken for
            // a missing entry.
            Value(c, s) = eng::Prefs::HasKey(key) ? eng::Prefs::GetInt(key) : Default(c, s);
        }
    }
}

// Writes the number now held in memory, so assign through Value before calling it.
void kx_ClassManager::SaveValue(PlayerClass c, ClassSlot slot) const {
    eng::Prefs::SetInt(Key(c, slot), Value(c, slot));
}

void kx_ClassManager::SaveKit() const {
    eng::Prefs::SetInt(ClassKey::ClassKit, ClassKit);
}

// Covers the sixteen weapon slots. The chosen class and the kit have keys of their own, written by
// the class screen and SaveKit.
void kx_ClassManager::SaveClass() {
    for (PlayerClass c : kAllClasses)
        for (ClassSlot s : kAllSlots) SaveValue(c, s);
    eng::Debug::Log("Class saved!");
}

// Removes the stored weapon slots only; the chosen class and the kit stay. The ids in memory are
// also unchanged until GetID runs again, and a SaveClass before that would store them anew.
void kx_ClassManager::DeleteKeys() {
    for (PlayerClass c : kAllClasses)
        for (ClassSlot s : kAllSlots) eng::Prefs::DeleteKey(Key(c, s));
    eng::Debug::Log("Keys Cleaned!");
}

// Copies all four loadouts into the gun manager, then equips the one for playerClass. With a class
// outside the range the copies are still made but the equipment is left alone.
void kx_ClassManager::SetUpClasses(kx_GunManager& gm, PlayerClass playerClass) const {
    gm.m_AssaultClass = LoadOut(PlayerClass::Assault);
    gm.m_EngineerClass = LoadOut(PlayerClass::Engineer);
    gm.m_SupportClass = LoadOut(PlayerClass::Support);
    gm.m_ReconClass = LoadOut(PlayerClass::Recon);
    if (!IsClass(playerClass)) return;
    const PlayerClassLoadOut l = LoadOut(playerClass);
    // The loadout holds catalogue ids, while SetEquip takes what the gun manager's own list gives
    // for an id, so each one is looked up first.
    gm.SetEquip(kx_GunManager::kPrimarySlot, gm.GetGunOnListById(l.primary));
    gm.SetEquip(kx_GunManager::kSecondarySlot, gm.GetGunOnListById(l.secondary));
    gm.SetEquip(kx_GunManager::kGrenadeSlot, gm.GetGunOnListById(l.Special));
    gm.SetEquip(kx_GunManager::kKnifeSlot, gm.GetGunOnListById(l.Knife));
}

// Only the defaults, the class and the kit are registered. The current slot ids are left out
// because GetID sets every one of them, and it also replaces the kit with the stored one, or 0 if
// none is stored.
void RegisterClassManagerTypes(eng::ComponentRegistry& reg) {
    reg.Asset<kx_ClassManager>("ClassManager")
        .Field("m_Class", &kx_ClassManager::m_Class)
        .Field("DefaulPrimaryAssault", &kx_ClassManager::DefaulPrimaryAssault)
        .Field("DefaulSecundaryAssault", &kx_ClassManager::DefaulSecundaryAssault)
        .Field("DefaulKnifeAssault", &kx_ClassManager::DefaulKnifeAssault)
        .Field("DefaulGrenadeAssault", &kx_ClassManager::DefaulGrenadeAssault)
        .Field("DefaulPrimaryEnginner", &kx_ClassManager::DefaulPrimaryEnginner)
        .Field("DefaulSecundaryEnginner", &kx_ClassManager::DefaulSecundaryEnginner)
        .Field("DefaulKnifeEnginner", &kx_ClassManager::DefaulKnifeEnginner)
        .Field("DefaulGrenadeEnginner", &kx_ClassManager::DefaulGrenadeEnginner)
        .Field("DefaulPrimarySupport", &kx_ClassManager::DefaulPrimarySupport)
        .Field("DefaulSecundarySupport", &kx_ClassManager::DefaulSecundarySupport)
        .Field("DefaulKnifeSupport", &kx_ClassManager::DefaulKnifeSupport)
        .Field("DefaulGrenadeSupport", &kx_ClassManager::DefaulGrenadeSupport)
        .Field("DefaulPrimaryRecon", &kx_ClassManager::DefaulPrimaryRecon)
        .Field("DefaulSecundaryRecon", &kx_ClassManager::DefaulSecundaryRecon)
        .Field("DefaulKnifeRecon", &kx_ClassManager::DefaulKnifeRecon)
        .Field("DefaulGrenadeRecon", &kx_ClassManager::DefaulGrenadeRecon)
        .Field("ClassKit", &kx_ClassManager::ClassKit);
}
