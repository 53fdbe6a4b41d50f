// Class loadouts: the stored keys exactly as earlier versions wrote them, the defaults, and the
// loadout becoming the body's equipment.
#include <gtest/gtest.h>

#include "game/weapons/kx_ClassManager.h"
#include "platform/engine/Settings.h"
#include "tests/game/weapons/WeaponWorld.h"

using namespace kxtest;

namespace {
// The classes are read back through the singleton, so a world has to exist before Classes() is
// called.
class Loadout : public WeaponWorld {
protected:
    // The instance is dereferenced without a null check. Fetch the reference anew after each
    // MakeWorld, as the tests below do, since that call throws the previous world away.
    kx_ClassManager& Classes() { return *kx_ClassManager::Instance(); }
};
}  // namespace

TEST_F(Loadout, AFreshInstallHasTheDefaultsAndAssault) {
    MakeWorld();
    kx_ClassManager& c = Classes();
    EXPECT_EQ(c.m_Class, PlayerClass::Assault);
    EXPECT_EQ(c.ClassKit, 0);
    // These are the ids that the fixture's SetUp writes into assets/ClassManager.json. With no key
    // stored, the asset decides, and the classes differ in the primary only: 0, 1, 4 and 2.
    const struct {
        PlayerClass cls;
        PlayerClassLoadOut expected;
    } cases[] = {{PlayerClass::Assault, {0, 3, 6, 5}},
                 {PlayerClass::Engineer, {1, 3, 6, 5}},
                 {PlayerClass::Support, {4, 3, 6, 5}},
                 {PlayerClass::Recon, {2, 3, 6, 5}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(ToString(k.cls));
        const PlayerClassLoadOut l = c.LoadOut(k.cls);
        EXPECT_EQ(l.primary, k.expected.primary);
        EXPECT_EQ(l.secondary, k.expected.secondary);
        EXPECT_EQ(l.Knife, k.expected.Knife);
        EXPECT_EQ(l.Special, k.expected.Special);
    }
    // Without an asset the fields keep their own defaults: 0, 1, 2, 3.
    kx_ClassManager bare;
    // This manager is constructed directly instead of by the world, so the JSON never reaches its
    // fields. GetID finds no stored key either and leaves the built-in values.
    bare.GetID();
    EXPECT_EQ(bare.PrimaryRecon, 0);
    EXPECT_EQ(bare.SecundaryRecon, 1);
    EXPECT_EQ(bare.KnifeRecon, 2);
    EXPECT_EQ(bare.GrenadeRecon, 3);
}

TEST_F(Loadout, KeysRoundTripThroughTheSettingsStore) {
    MakeWorld();
    kx_ClassManager& c = Classes();
    // Each change touches another class and another slot, and none equals its default (4, 3 and
    // 5), so a mixed-up key or a value that was never stored would show.
    c.PrimarySupport = 2;
    c.SecundaryEnginner = 4;
    c.GrenadeRecon = 1;
    c.SaveClass();
    EXPECT_TRUE(log->Contains(core::LogLevel::Message, "Class saved!"));
    EXPECT_EQ(eng::Prefs::GetInt("PrimaryIDSupport "), 2);  // 17 characters: the trailing space is part of it
    EXPECT_FALSE(eng::Prefs::HasKey("PrimaryIDSupport"));
    EXPECT_EQ(eng::Prefs::GetInt("SecundaryIDEnginner"), 4);
    EXPECT_EQ(eng::Prefs::GetInt("GrenadeIDRecon"), 1);
    eng::Prefs::SetInt("ClassID", 1);  // screen order: Engineer
    eng::Prefs::SetInt("class.kit.id", 2);

    MakeWorld();  // the next run reads the same store
    kx_ClassManager& again = Classes();
    // ClassID holds a position on the screen, not the enum value: the stored 1 comes back as
    // Engineer, whose enum value is 3. Casting the stored number would select another class.
    EXPECT_EQ(again.m_Class, PlayerClass::Engineer);
    EXPECT_EQ(static_cast<int>(again.m_Class), 3);
    EXPECT_EQ(again.ClassKit, 2);
    EXPECT_EQ(again.PrimarySupport, 2);
    EXPECT_EQ(again.SecundaryEnginner, 4);
    EXPECT_EQ(again.GrenadeRecon, 1);

    // A class outside 0..3 is ignored; a Support key without its space is another key.
    eng::Prefs::SetInt("ClassID", 7);
    eng::Prefs::DeleteKey("PrimaryIDSupport ");
    eng::Prefs::SetInt("PrimaryIDSupport", 2);
    // The same manager loads again while it still holds Engineer and 2. The bad class leaves
    // m_Class alone, but the missing weapon key puts PrimarySupport back to 4 instead of keeping
    // the old 2.
    again.GetID();
    EXPECT_EQ(again.m_Class, PlayerClass::Engineer);
    EXPECT_EQ(again.PrimarySupport, 4);  // the asset's default

    again.DeleteKeys();
    EXPECT_TRUE(log->Contains(core::LogLevel::Message, "Keys Cleaned!"));
    // Only the weapon ids fall back to the asset's defaults, 3 and 5; the class and the kit stay
    // as they were.
    again.GetID();
    EXPECT_EQ(again.SecundaryEnginner, 3);
    EXPECT_EQ(again.GrenadeRecon, 5);
    EXPECT_EQ(again.m_Class, PlayerClass::Engineer);
    EXPECT_EQ(again.ClassKit, 2);
}

TEST_F(Loadout, TheChosenClassBecomesTheBodysEquipment) {
    MakeWorld();
    eng::Prefs::SetInt("ClassID", 3);  // Recon
    eng::Prefs::SetInt("PrimaryIDRecon", kSniper);
    // The keys are written between two worlds so that the second one's class manager loads them at
    // its start. MakeBody then steps a frame, in which the gun manager takes that loadout over.
    MakeWorld();
    MakeBody();
    EXPECT_EQ(manager->Equipped(kx_GunManager::kPrimarySlot)->GunID, kSniper);
    EXPECT_EQ(manager->Equipped(kx_GunManager::kSecondarySlot)->GunID, kPistol);
    EXPECT_EQ(manager->Equipped(kx_GunManager::kGrenadeSlot)->GunID, kGrenade);
    EXPECT_EQ(manager->Equipped(kx_GunManager::kKnifeSlot)->GunID, kKnife);
    // The gun manager keeps a loadout for each class, so the Assault one still holds its default
    // while Recon is equipped.
    EXPECT_EQ(manager->m_ReconClass.primary, kSniper);
    EXPECT_EQ(manager->m_AssaultClass.primary, kRifle);
    EXPECT_TRUE(Gun(kSniper).gameObject().activeSelf());
    EXPECT_FALSE(Gun(kRifle).gameObject().activeSelf());
}

TEST_F(Loadout, AStoredIdOutsideTheCatalogueIsAnEmptySlotThatIsNeverTaken) {
    MakeWorld();
    // The fixture's catalogue has seven weapons, ids 0 to 6, so 99 lies above it and -4 below.
    // Neither is clamped to a neighbouring weapon.
    eng::Prefs::SetInt("PrimaryIDAssault", 99);
    eng::Prefs::SetInt("SecundaryIDAssault", -4);
    MakeWorld();
    MakeBody();
    EXPECT_EQ(manager->Equipped(kx_GunManager::kPrimarySlot), nullptr);
    EXPECT_EQ(manager->Equipped(kx_GunManager::kSecondarySlot), nullptr);
    // The hand holds the next weapon there is, never nothing.
    ASSERT_NE(manager->CurrentGun.Get(), nullptr);
    // Slots 0 and 1 are empty, which makes slot 2, the grenade, the lowest filled one, ahead of
    // the knife in slot 3.
    EXPECT_EQ(manager->m_Current, kx_GunManager::kGrenadeSlot);
    EXPECT_TRUE(manager->CurrentGun->gameObject().activeSelf());
}
