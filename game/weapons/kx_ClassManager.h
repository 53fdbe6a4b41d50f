#pragma once
// Class loadouts: the four classes, their default and current weapons (catalogue ids), the chosen
// class and supply kit. Kept on the device in the settings store under the ClassKey keys and loaded
// once per world from the "ClassManager" asset, whose Defaul... fields are the fresh-install loadout.
#include <string>

#include "game/core/GameTypes.h"

namespace eng {
class ComponentRegistry;
}
class kx_GunManager;

// Settings keys, exactly as stored by every earlier version of the game. The four Support keys end
// with a space; keys written without it are other keys.
namespace ClassKey {
inline constexpr const char* PrimaryAssault = "PrimaryIDAssault";
inline constexpr const char* SecundaryAssault = "SecundaryIDAssault";
inline constexpr const char* KnifeAssault = "KnifeIDAssault";
inline constexpr const char* GrenadeAssault = "GrenadeIDAssault";
inline constexpr const char* PrimaryEnginner = "PrimaryIDEnginner";
inline constexpr const char* SecundaryEnginner = "SecundaryIDEnginner";
inline constexpr const char* KnifeEnginner = "KnifeIDEnginner";
inline constexpr const char* GrenadeEnginner = "GrenadeIDEnginner";
inline constexpr const char* PrimarySupport = "PrimaryIDSupport ";
inline constexpr const char* SecundarySupport = "SecundaryIDSupport ";
inline constexpr const char* KnifeSupport = "KnifeIDSupport ";
inline constexpr const char* GrenadeSupport = "GrenadeIDSupport ";
inline constexpr const char* PrimaryRecon = "PrimaryIDRecon";
inline constexpr const char* SecundaryRecon = "SecundaryIDRecon";
inline constexpr const char* KnifeRecon = "KnifeIDRecon";
inline constexpr const char* GrenadeRecon = "GrenadeIDRecon";
// The selected class in screen order (0 Assault, 1 Engineer, 2 Support, 3 Recon), not the enum value.
inline constexpr const char* ClassType = "ClassID";
inline constexpr const char* ClassKit = "class.kit.id";
}  // namespace ClassKey

// One class's four weapons as the weapon manager keeps them (Special is the grenade).
struct PlayerClassLoadOut {
    int primary = 0;
    int secondary = 0;
    int Knife = 0;
    int Special = 0;
};

// Loadout slot on the class screen: 0 primary, 1 secondary, 2 knife, 3 grenade.
enum class ClassSlot { Primary = 0, Secondary = 1, Knife = 2, Grenade = 3 };

class kx_ClassManager {
public:
    PlayerClass m_Class = PlayerClass::Assault;
    int DefaulPrimaryAssault = 0, DefaulSecundaryAssault = 1, DefaulKnifeAssault = 2,
        DefaulGrenadeAssault = 3;
    int DefaulPrimaryEnginner = 0, DefaulSecundaryEnginner = 1, DefaulKnifeEnginner = 2,
        DefaulGrenadeEnginner = 3;
    int DefaulPrimarySupport = 0, DefaulSecundarySupport = 1, DefaulKnifeSupport = 2,
        DefaulGrenadeSupport = 3;
    int DefaulPrimaryRecon = 0, DefaulSecundaryRecon = 1, DefaulKnifeRecon = 2, DefaulGrenadeRecon = 3;
    int PrimaryAssault = 0, SecundaryAssault = 0, KnifeAssault = 0, GrenadeAssault = 0;
    int PrimaryEnginner = 0, SecundaryEnginner = 0, KnifeEnginner = 0, GrenadeEnginner = 0;
    int PrimarySupport = 0, SecundarySupport = 0, KnifeSupport = 0, GrenadeSupport = 0;
    int PrimaryRecon = 0, SecundaryRecon = 0, KnifeRecon = 0, GrenadeRecon = 0;
    int ClassKit = 0;

    // The current world's class manager: the asset loaded (and GetID run) on first use; nullptr
    // (logged once) when the asset is missing.
    static kx_ClassManager* Instance();

    // Loads the class, kit and sixteen loadout values from the settings store; missing keys give
    // the Defaul... values, a stored class outside 0..3 is ignored.
    void GetID();
    void Init() { GetID(); }
    // Writes the sixteen weapon keys from the current values.
    void SaveClass();
    // Deletes the sixteen weapon keys ("ClassID" and "class.kit.id" stay).
    void DeleteKeys();
    // Fills the weapon manager's four class records and, for `playerClass`, its equipment by slot
    // (0 primary, 1 secondary, 2 grenade, 3 knife). A stored id outside the catalogue leaves its
    // slot empty.
    void SetUpClasses(kx_GunManager& gm, PlayerClass playerClass) const;

    // The current loadout value of a class and slot, and its settings key.
    int& Value(PlayerClass c, ClassSlot slot);
    int Value(PlayerClass c, ClassSlot slot) const;
    static const char* Key(PlayerClass c, ClassSlot slot);
    PlayerClassLoadOut LoadOut(PlayerClass c) const;
    // Writes one loadout key from the current value.
    void SaveValue(PlayerClass c, ClassSlot slot) const;
    void SaveKit() const;

    // "ClassID" order on the class screen.
    static int ScreenOrder(PlayerClass c);
    static bool FromScreenOrder(int position, PlayerClass& out);

private:
    int Default(PlayerClass c, ClassSlot slot) const;
};

void RegisterClassManagerTypes(eng::ComponentRegistry& registry);
