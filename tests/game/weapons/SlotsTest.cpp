// Weapon slots: the timed hand-over, wheel and keys, empty slots, quick knife and quick grenade.
#include <gtest/gtest.h>

#include "tests/game/weapons/WeaponWorld.h"

using namespace kxtest;

namespace {
class Slots : public WeaponWorld {
protected:
    // The base SetUp comes first because it writes the content and the registry that MakeWorld
    // uses. Every test then starts with a default body in hand.
    void SetUp() override {
        WeaponWorld::SetUp();
        MakeWorld();
        MakeBody();
    }
    // The tap is only scheduled for the next frame, so nothing happens until the test steps the
    // world.
    void Press(eng::KeyCode key) { script->At(world->Time().frameCount + 1).Tap(key); }
    void Wheel(float delta) { script->At(world->Time().frameCount + 1).Scroll(delta); }
    int Held() const { return manager->CurrentGun ? manager->CurrentGun->GunID : -1; }
};
}  // namespace

TEST_F(Slots, ASwitchHandsOverAfterSwichTime) {
    ASSERT_EQ(manager->m_Current, kx_GunManager::kPrimarySlot);
    Press(eng::KeyCode::Alpha2);
    // This stops halfway. The slot number changes when the switch begins, but the new weapon
    // appears only when the hand-over ends, within one frame after the full second.
    Run(0.5);
    EXPECT_EQ(manager->m_Current, kx_GunManager::kSecondarySlot);
    EXPECT_FALSE(manager->CanSwich);
    EXPECT_FALSE(Gun(kRifle).CanFire);  // put away at once
    EXPECT_FALSE(Gun(kPistol).gameObject().activeSelf());
    Press(eng::KeyCode::Alpha3);  // ignored during the hand-over
    Run(0.5 + kDt);
    EXPECT_TRUE(manager->CanSwich);
    EXPECT_TRUE(Gun(kPistol).gameObject().activeSelf());
    EXPECT_FALSE(Gun(kRifle).gameObject().activeSelf());
    EXPECT_EQ(Held(), kPistol);
}

TEST_F(Slots, TheWheelWrapsAndSkipsEmptySlots) {
    const struct {
        const char* name;
        std::vector<int> empty;
        int from;
        float wheel;
        int to;
    } cases[] = {
        {"previous from 0 wraps to 3", {}, 0, -1, 3},
        {"next from 3 wraps to 0", {}, 3, 1, 0},
        {"next skips an empty slot", {1}, 0, 1, 2},
        {"previous skips two", {1, 2}, 3, -1, 0},
        {"only the knife: nowhere to go", {0, 1, 2}, 3, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new world, because the slots emptied for one row would stay empty for
        // the next.
        MakeWorld();
        MakeBody();
        for (int slot : c.empty) manager->SetEquip(slot, nullptr);
        // An instant change starts no hand-over, so the wheel on the following frame is not
        // ignored. In the fourth row the search from 3 passes the empty 2 and 1 and stops at 0.
        manager->ChangeToInstant(c.from);
        Step();
        Wheel(c.wheel);
        Run(1.5);
        EXPECT_EQ(manager->m_Current, c.to);
        ASSERT_NE(manager->CurrentGun.Get(), nullptr);
        EXPECT_TRUE(manager->CurrentGun->gameObject().activeSelf());
    }
}

TEST_F(Slots, QuickKnifeAndQuickGrenadeReturnToTheWeaponInHand) {
    Run(1.5);
    Press(eng::KeyCode::V);
    // The first frame delivers the key, and the knife has struck by the second. Two more frames
    // bring the rifle back, without the timed hand-over of a normal switch.
    Step(2);
    EXPECT_EQ(Gun(kKnife).ShotsFired(), 1);
    Step(2);
    EXPECT_EQ(manager->m_Current, kx_GunManager::kPrimarySlot);
    EXPECT_TRUE(Gun(kRifle).gameObject().activeSelf());
    EXPECT_FALSE(Gun(kKnife).gameObject().activeSelf());
    EXPECT_FALSE(manager->isFastFire);
    EXPECT_TRUE(manager->CanSwich);

    Press(eng::KeyCode::G);
    // The fixture's grenade has a DelayFire of 0.25 s: at 0.125 s it is still in hand, and at
    // 0.625 s it is thrown and the rifle is back.
    Run(0.125);
    EXPECT_EQ(manager->m_Current, kx_GunManager::kGrenadeSlot);
    EXPECT_TRUE(manager->isFastFire);
    EXPECT_FALSE(manager->CanSwich);
    Run(0.5);  // the throw leaves after DelayFire
    EXPECT_EQ(Gun(kGrenade).ShotsFired(), 1);
    EXPECT_EQ(manager->m_Current, kx_GunManager::kPrimarySlot);
    EXPECT_TRUE(Gun(kRifle).gameObject().activeSelf());
    // It began with 1 in hand and 2 spare. The throw leaves 0 and 2, and the reload makes that 1
    // and 1.
    EXPECT_EQ(Gun(kGrenade).bulletsLeft, 1);  // a spare grenade moved into the hand
    EXPECT_EQ(Gun(kGrenade).numberOfClips, 1);
}
