// The player weapon on one peer: pacing by fire rate for every kind, pellets and bursts, both
// ammunition schemes, reloads, spread and aim, and the bullets it fires.
#include <gtest/gtest.h>

#include "game/weapons/kx_Bullet.h"
#include "platform/engine/Transform.h"
#include "platform/engine/presentation/Camera.h"
#include "tests/game/weapons/WeaponWorld.h"

using namespace kxtest;

namespace {

// Tests queue input in the script by absolute frame number and then step the world through those
// frames. Nothing happens between steps, so a test can set a gun's fields directly before the next
// one.
class Gun : public WeaponWorld {
protected:
    // A body holding weapon `id` in hand (through the slot keys, like a player).
    kx_Gun& Holding(int id) {
        // Every call makes a new world and body. Content files must therefore be written before
        // the call, and a gun reference from an earlier call should not be used after it.
        MakeWorld();
        MakeBody();
        int slot = -1;
        for (int s = 0; s < kx_GunManager::kSlots; ++s)
            if (manager->Equipped(s) && manager->Equipped(s)->GunID == id) slot = s;
        // A gun missing from the loadout replaces the one in the current slot, and that slot is
        // drawn again to bring it out. A gun in another slot is switched to, and one already in
        // hand needs nothing.
        if (slot < 0) {
            manager->SetEquip(manager->m_Current, manager->GetGunOnListById(id));
            manager->ChangeToInstant(manager->m_Current);
        } else if (slot != manager->m_Current) {
            manager->ChangeToInstant(slot);
        }
        Run(1.5);  // rested for longer than any fire rate
        // The qualifier is needed: inside this class the plain name Gun means the class itself and
        // hides the base's function.
        return WeaponWorld::Gun(id);
    }
};

struct PacingCase {
    const char* name;
    int gun;
    double dt;
    bool tapped;  // pressed every other frame instead of held
    // Compared with both the shots fired and the rounds gone from the magazine.
    int expected;
};

}  // namespace

TEST_F(Gun, TwoSecondsOfFireFollowTheFireRate) {
    // Held or tapped for 2 s, each kind fires at its catalogue rate; a long frame catches up on the
    // shots it owes. Rounds are magazine decrements (a shotgun shot counts once).
    const PacingCase cases[] = {
        {"rifle held, 1/64 s frames", kRifle, 1.0 / 64, false, 16},
        {"rifle held, 1/4 s frames", kRifle, 0.25, false, 16},
        {"pistol tapped", kPistol, 1.0 / 64, true, 8},
        {"sniper tapped", kSniper, 1.0 / 64, true, 2},
        {"shotgun tapped", kShotgun, 1.0 / 64, true, 4},
        {"rifle tapped fires only while held", kRifle, 1.0 / 64, true, 16},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        kx_Gun& gun = Holding(c.gun);
        // A hundred rounds keep a reload from interrupting the two seconds; the fastest case uses
        // 16 and leaves 84.
        gun.bulletsPerClip = gun.bulletsLeft = 100;
        // Adding 0.5 rounds to the nearest whole frame, so a division landing just below 128 is
        // not cut to 127. Frames of 0.25 s give 8, and the rifle then has to fire two rounds in
        // each.
        const int frames = static_cast<int>(2.0 / c.dt + 0.5);
        const uint64_t start = world->Time().frameCount;
        for (int f = 0; f < frames; ++f) {
            // The frame count read above belongs to the time before stepping, so the first frame
            // to be stepped is one later.
            const uint64_t frame = start + 1 + static_cast<uint64_t>(f);
            if (!c.tapped) {
                // One press is enough for a held trigger, as the button stays down until it is
                // released.
                if (f == 0) script->At(frame).Do([](eng::InputDevice& d) { d.MouseButtonDown(0); });
            } else if (f % 2 == 0) {
                // Even frames press and odd frames release. In 128 frames that makes 64 presses,
                // of which the pistol may turn only 8 into shots.
                script->At(frame).Do([](eng::InputDevice& d) { d.MouseButtonDown(0); });
            } else {
                script->At(frame).Do([](eng::InputDevice& d) { d.MouseButtonUp(0); });
            }
        }
        // The release falls one frame past those stepped here, so a held trigger is still down on
        // the last measured frame.
        script->At(start + 1 + static_cast<uint64_t>(frames)).Do([](eng::InputDevice& d) {
            d.MouseButtonUp(0);
        });
        Step(frames, c.dt);
        EXPECT_EQ(gun.ShotsFired(), c.expected);
        EXPECT_EQ(gun.bulletsLeft, 100 - c.expected);
    }
}

TEST_F(Gun, AShotgunShotIsItsPelletsAndABurstItsRounds) {
    kx_Gun& shotgun = Holding(kShotgun);
    // Bullets() is compared as a difference, so bullets counted before the shot do not matter.
    const uint64_t before = Bullets();
    HoldFire(1);
    Step(2);
    EXPECT_EQ(shotgun.ShotsFired(), 1);
    EXPECT_EQ(Bullets() - before, 8u);  // pelletsPerShot bullets from the pool
    // Eight pellets cost a single round.
    EXPECT_EQ(shotgun.bulletsLeft, 5);

    kx_Gun& burst = Holding(kBurst);
    // The trigger is held for one frame only, so the second and third rounds must come from the
    // burst itself.
    HoldFire(1);
    Step(2);
    EXPECT_EQ(burst.ShotsFired(), 1);
    EXPECT_TRUE(burst.isBursting);
    Run(0.25);  // two lags of 0.125 s
    EXPECT_EQ(burst.ShotsFired(), 3);
    Run(1);
    EXPECT_EQ(burst.ShotsFired(), 3);  // one press, one burst
    EXPECT_FALSE(burst.isBursting);
}

TEST_F(Gun, ReloadingInBothAmmunitionSchemes) {
    struct Case {
        // With "Bullets" the reload takes just the 10 missing rounds, 60 - 10 = 50. With "Clips"
        // it takes one whole magazine, 2 - 1 = 1, however many rounds were left.
        const char* scheme;
        int spareAtStart, spareAfter;
    } cases[] = {{"Bullets", 60, 50}, {"Clips", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        // Written before Holding, which makes the world that uses this data.
        Write("assets/GameData.json", TestGameData(c.scheme));
        kx_Gun& rifle = Holding(kRifle);
        EXPECT_EQ(rifle.bulletsLeft, 30);
        EXPECT_EQ(rifle.numberOfClips, c.spareAtStart);
        // 80 frames of 1/64 s are 1.25 s. Shots fall at 0, 0.125 and so on up to 1.125 s, which
        // makes 10.
        HoldFire(80);  // 10 rounds at 0.125 s (the first at once)
        Run(1.5);
        ASSERT_EQ(rifle.ShotsFired(), 10);
        script->At(world->Time().frameCount + 1).Tap(eng::KeyCode::R);
        // One second is well inside the 2.2 s the reload needs; the later 1.5 s brings the total
        // to 2.5 s and past its end.
        Run(1);
        EXPECT_TRUE(rifle.isReloading);
        EXPECT_FALSE(rifle.m_CanFire());
        Run(1.5);  // 0.2 s delay + 2 s reload time
        EXPECT_FALSE(rifle.isReloading);
        EXPECT_EQ(rifle.bulletsLeft, 30);
        EXPECT_EQ(rifle.numberOfClips, c.spareAfter);
    }
}

TEST_F(Gun, ALongFrameFiresOnlyTheRoundsInTheMagazineAndThenReloads) {
    kx_Gun& rifle = Holding(kRifle);
    rifle.bulletsLeft = 2;
    HoldFire(1);
    // At 0.125 s a round, a frame of 0.3125 s covers shots at 0, 0.125 and 0.25 s.
    Step(1, 0.3125);  // three shots are owed, two are loaded
    EXPECT_EQ(rifle.ShotsFired(), 2);
    EXPECT_EQ(rifle.bulletsLeft, 0);
    // No key is pressed here: the empty magazine starts the reload by itself.
    Step(1, 0.25);
    EXPECT_TRUE(rifle.isReloading);
    Run(2, 0.25);
    EXPECT_EQ(rifle.bulletsLeft, 30);
}

TEST_F(Gun, AReloadInterruptedBySwitchingCompletesOnDrawWithoutPayingTwice) {
    Write("assets/GameData.json", TestGameData("Clips"));
    kx_Gun& rifle = Holding(kRifle);
    rifle.bulletsLeft = 3;
    script->At(world->Time().frameCount + 1).Tap(eng::KeyCode::R);
    Run(1);
    ASSERT_TRUE(rifle.isReloading);
    EXPECT_EQ(rifle.numberOfClips, 1);  // the magazine is paid when the reload begins
    // Drawing the second slot in the middle of the reload puts the rifle away unfinished.
    // inReloadMode has to survive on the inactive object, since it marks the reload still to be
    // completed.
    script->At(world->Time().frameCount + 1).Tap(eng::KeyCode::Alpha2);
    Run(1.5);
    EXPECT_FALSE(rifle.gameObject().activeSelf());
    EXPECT_TRUE(rifle.inReloadMode);
    script->At(world->Time().frameCount + 1).Tap(eng::KeyCode::Alpha1);
    // Long enough to draw the rifle and finish the reload. The count of spare magazines must still
    // be 1 afterwards, as it was already lowered at the start.
    Run(4);
    EXPECT_TRUE(rifle.gameObject().activeSelf());
    EXPECT_FALSE(rifle.inReloadMode);
    EXPECT_EQ(rifle.bulletsLeft, 30);
    EXPECT_EQ(rifle.numberOfClips, 1);
}

TEST_F(Gun, ACatalogueReloadTimeOfZeroCompletesOnTheNextFrame) {
    std::string data = TestGameData();
    // 15 is the length of the text being replaced, and only its first occurrence changes. If the
    // generated data were spelled differently, find would return npos and replace would throw.
    data.replace(data.find("\"ReloadTime\": 2"), 15, "\"ReloadTime\": 0");
    Write("assets/GameData.json", data);
    kx_Gun& rifle = Holding(kRifle);
    rifle.bulletsLeft = 10;
    rifle.Reload(0);
    Step(3);
    EXPECT_FALSE(rifle.isReloading);
    EXPECT_EQ(rifle.bulletsLeft, 30);
}

TEST_F(Gun, SpreadGrowsPerFrameWhileFiringAndAimingChangesItAndTheView) {
    kx_Gun& rifle = Holding(kRifle);
    // A large magazine keeps a reload from disturbing the spread during the test.
    rifle.bulletsLeft = rifle.bulletsPerClip = 1000;
    EXPECT_FLOAT_EQ(rifle.spread, 1);
    HoldFire(10);
    // Fewer frames than the trigger is held for, so the gun is still firing when the spread is
    // read.
    Step(6);
    // Six frames give 1 + 6 * 0.2 = 2.2. Growth scaled by time would be about 0.02 over the same
    // frames.
    EXPECT_NEAR(rifle.spread, 1 + 6 * 0.2f, 1e-4);  // per frame, not per second
    // The last held frames pass within this second, and the spread then falls back to its resting
    // value.
    Run(1);
    EXPECT_FLOAT_EQ(rifle.spread, 1);

    // Aiming: the aimed field of view, half the spread for a rifle, 0.01 for a sniper.
    script->At(world->Time().frameCount + 1).Do([](eng::InputDevice& d) { d.MouseButtonDown(1); });
    Run(1);
    EXPECT_TRUE(rifle.isAimed);
    EXPECT_NEAR(Camera().fieldOfView, 50, 0.1);
    EXPECT_FLOAT_EQ(rifle.baseSpread, 0.5f);
    EXPECT_FLOAT_EQ(rifle.maxSpread, 2);
    script->At(world->Time().frameCount + 1).Do([](eng::InputDevice& d) { d.MouseButtonUp(1); });
    Run(1);
    EXPECT_NEAR(Camera().fieldOfView, 60, 0.1);

    kx_Gun& sniper = Holding(kSniper);
    script->At(world->Time().frameCount + 1).Do([](eng::InputDevice& d) { d.MouseButtonDown(1); });
    Run(0.5);
    // Base and maximum are equal here, which leaves the spread no room to grow while aimed.
    EXPECT_FLOAT_EQ(sniper.baseSpread, 0.01f);
    EXPECT_FLOAT_EQ(sniper.maxSpread, 0.01f);
}

TEST_F(Gun, BulletsStopAtTheFirstSolidThingAndOtherwiseExpireAfterFiveSeconds) {
    kx_Gun& sniper = Holding(kSniper);
    // With no spread the bullet flies straight ahead, so the point it hits can be worked out
    // exactly.
    sniper.baseSpread = sniper.maxSpread = sniper.DefaultSpreat = sniper.DefaultMaxSpread = 0;
    Box("Wall", {0, 1.6f, 20}, {10, 10, 1});
    // Stands in the same line of flight, so a bullet that passed through the wall would report
    // this box.
    Box("Behind", {0, 1.6f, 30}, {10, 10, 1});
    HoldFire(1);
    Step(2);
    std::vector<kx_Bullet*> flying = world->FindObjectsOfType<kx_Bullet>();
    ASSERT_EQ(flying.size(), 1u);
    kx_Bullet& bullet = *flying[0];
    // Half a second is enough for 100 units, far beyond both boxes, so only a real stop keeps the
    // bullet at the wall.
    Run(0.5);  // 200 units/s: the wall is 20 units away
    EXPECT_TRUE(bullet.hasHit);
    EXPECT_EQ(bullet.LastHitName(), "Wall");
    // The wall is centred at z = 20 and is 1 deep, so its near face is at 19.5.
    EXPECT_NEAR(bullet.LastHitPoint().z, 19.5f, 1e-3);
    // A spent bullet is switched off, not destroyed, which is why its hit data can still be read
    // through the reference.
    EXPECT_FALSE(bullet.gameObject().activeSelf());

    // The new world has no boxes, so this bullet can end only by its age.
    kx_Gun& pistol = Holding(kPistol);
    pistol.baseSpread = pistol.maxSpread = pistol.DefaultSpreat = pistol.DefaultMaxSpread = 0;
    HoldFire(1);
    Step(2);
    flying = world->FindObjectsOfType<kx_Bullet>();
    ASSERT_EQ(flying.size(), 1u);
    // With the two frames stepped above, the bullet is now about 4.93 s old; the next 0.2 s take
    // it past 5.
    Run(4.9);
    EXPECT_TRUE(flying[0]->gameObject().activeSelf());
    Run(0.2);
    EXPECT_FALSE(flying[0]->gameObject().activeSelf());
    // Tells expiry from impact, since both leave the bullet inactive.
    EXPECT_FALSE(flying[0]->hasHit);
}

TEST_F(Gun, AGrenadeLeavesTheHandAfterItsDelayAndTheNextIsLoaded) {
    Write("templates/Frag.json", R"({"name": "Frag", "components": [{"type": "SphereCollider", "radius": 0.1},
        {"type": "Rigidbody"}]})");
    // Set up without Holding, so the template can be assigned before the grenade slot is drawn.
    MakeWorld();
    MakeBody();
    kx_Gun& grenade = WeaponWorld::Gun(kGrenade);
    grenade.grenade = eng::TemplateRef("Frag");
    manager->ChangeToInstant(kx_GunManager::kGrenadeSlot);
    Run(1.5);
    HoldFire(1);
    // Half of the 0.25 s delay: the throw has begun but no grenade exists in the world yet.
    Run(0.125);
    EXPECT_TRUE(grenade.grenadeFired);
    EXPECT_EQ(world->Find("Frag"), nullptr);
    Run(0.25);  // DelayFire
    EXPECT_NE(world->Find("Frag"), nullptr);
    EXPECT_FALSE(grenade.grenadeFired);
    // The round is spent by the throw, and the empty hand is what leads to the reload below.
    EXPECT_EQ(grenade.bulletsLeft, 0);
    Run(1.5);  // the hand reloads from the spare grenades
    EXPECT_EQ(grenade.bulletsLeft, 1);
    EXPECT_EQ(grenade.numberOfClips, 1);
}

TEST_F(Gun, TheFireTypeKeyCyclesTheAllowedTypesAndTheTextFollows) {
    kx_Gun& rifle = Holding(kRifle);
    EXPECT_EQ(rifle.FireTypeText, "AUTO");
    // The steps depend on their order: each key press starts from the type the previous step left.
    // The last one starts at Machinegun and skips Burst because canSemi is false.
    const struct {
        bool canSemi, canSingle, canAuto;
        GunType expected;
        const char* text;
    } steps[] = {
        {true, true, true, GunType::Burst, "SEMI"},
        {true, true, true, GunType::Pistol, "SINGLE"},
        {false, true, true, GunType::Machinegun, "AUTO"},
        {false, true, true, GunType::Pistol, "SINGLE"},  // Burst not allowed: straight to single
    };
    for (const auto& s : steps) {
        rifle.CanSemi = s.canSemi;
        rifle.CanSingle = s.canSingle;
        rifle.CanAuto = s.canAuto;
        // The flags above are set before the key arrives, as the choice of the next type depends
        // on them.
        script->At(world->Time().frameCount + 1).Tap(eng::KeyCode::B);
        Step(2);
        EXPECT_EQ(rifle.Info.Type, s.expected);
        EXPECT_EQ(rifle.FireTypeText, s.text);
        // Kept as the game always did: the shared catalogue entry changes too.
        EXPECT_EQ(kx_GameData::Instance()->AllWeapons[kRifle].Type, s.expected);
    }
    // Kinds that have no fire type to choose show a placeholder.
    EXPECT_EQ(kx_Gun::FireTypeName(GunType::Knife), "--");
    EXPECT_EQ(kx_Gun::FireTypeName(GunType::Grenade), "--");
}
