// Shots on Harbor between real bodies on the peer host: the hit box aimed at takes the weapon's
// damage with its bonus, the head gives the headshot, a wall stops the bullet, a team-mate is
// spared without friendly fire, and the copy of the shot the other peers replay hurts nobody.
#include <gtest/gtest.h>

#include <cmath>

#include "game/body/kx_FirstPersonController.h"
#include "game/body/kx_NetworkGun.h"
#include "game/core/kx_GameData.h"
#include "game/hud/kx_UCrosshair.h"
#include "game/match/MatchRecord.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/weapons/kx_AutoWeaponFire.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "game/weapons/kx_WeaponHUD.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Transform.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"
#include "tests/game/body/BodyPeers.h"

using eng::Vector3;
using kxtest::BodyPeers;
using kxtest::BodyPeersOptions;

namespace {

kx_PlayerDamageManager* Health(eng::GameObject* body) {
    return body ? body->GetComponent<kx_PlayerDamageManager>() : nullptr;
}

// Turns peer `shooter`'s body and camera so that the camera looks at `target` (world point).
void AimAt(BodyPeers& p, int shooter, Vector3 target) {
    p.host.In(shooter, [&] {
        kx_FirstPersonController* c = p.Controller(shooter);
        eng::Camera* cam = p.Body(shooter)->GetComponentInChildren<eng::Camera>();
        const Vector3 d = target - cam->transform().position();
        const float yaw = std::atan2(d.x, d.z) * 57.29578f;
        const float pitch = -std::asin(d.y / d.magnitude()) * 57.29578f;
        p.Body(shooter)->transform().SetRotation(eng::Quaternion::Euler(Vector3{0, yaw, 0}));
        c->HeatRoot->SetLocalRotation(eng::Quaternion::Euler(Vector3{pitch, 0, 0}));
        c->m_MouseLook.Init(p.Body(shooter)->transform(), *c->HeatRoot, c->GunManager.Get());
    });
}

void FireOnce(BodyPeers& p, int shooter) {
    p.Script(shooter).At(p.Frame(shooter) + 1).Do([](eng::InputDevice& d) { d.MouseButtonDown(0); });
    p.Script(shooter).At(p.Frame(shooter) + 2).Do([](eng::InputDevice& d) { d.MouseButtonUp(0); });
    p.Seconds(0.5);
}

}  // namespace

TEST(HarborShot, TheHitBoxAimedAtTakesTheShot) {
    struct Case {
        const char* name;
        int primary;      // the shooter's primary weapon
        const char* box;  // the box aimed at
        float damage;     // the weapon's damage plus the box's bonus
        bool kills;
    } cases[] = {
        {"rifle at the chest", 0, "Model/Chest", 28, false},
        {"rifle at the legs", 0, "Model/Legs", 28 - 4, false},
        {"sniper at the head", 5, "Model/Head", 95 + 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyPeers p({.peers = 2});
        p.host.In(0, [&] { eng::Prefs::SetInt("PrimaryIDAssault", c.primary); });
        ASSERT_NE(p.Join(0, 1), nullptr);
        ASSERT_NE(p.Join(1, 2), nullptr);
        p.Place(0, {-10, 1.1f, -8}, 90);
        p.Place(1, {0, 1.1f, -8}, 270);
        p.Seconds(3.5);  // spawn protection
        const Vector3 target = p.host.In(1, [&] { return p.Body(1)->transform().Find(c.box)->position(); });
        AimAt(p, 0, target);
        p.Seconds(0.25);
        const float before = Health(p.Copy(1, 1))->health;  // a landing may have cost some already
        FireOnce(p, 0);
        p.Seconds(0.5);
        for (int viewer : {0, 1}) {
            kx_PlayerDamageManager* victim = Health(p.Copy(viewer, 1));
            if (c.kills) {
                auto kills = p.host.In(viewer, [] { return MatchRecord::Current().kills; });
                ASSERT_EQ(kills.size(), 1u) << viewer;
                EXPECT_TRUE(kills[0].headshot);
                EXPECT_EQ(kills[0].gunID, 5);
                EXPECT_EQ(kills[0].killerActor, p.host.In(0, [] { return net::Network::LocalActor(); }));
            } else {
                ASSERT_NE(victim, nullptr) << viewer;
                EXPECT_FLOAT_EQ(victim->health, before - c.damage) << viewer;
            }
        }
    }
}

TEST(HarborShot, AWallTakesTheShotAndATeamMateIsSpared) {
    BodyPeers p({.peers = 3});
    ASSERT_NE(p.Join(0, 1), nullptr);
    ASSERT_NE(p.Join(1, 2), nullptr);
    ASSERT_NE(p.Join(2, 1), nullptr);  // A's team-mate
    // B stands behind the tall west wall (x = -5); C in the open, on A's team.
    p.Place(0, {-10, 1.1f, 5}, 90);
    p.Place(1, {0, 1.1f, 5}, 270);
    p.Place(2, {-10, 1.1f, -3}, 0);
    p.Seconds(3.5);
    AimAt(p, 0, p.host.In(1, [&] { return p.Body(1)->transform().Find("Model/Chest")->position(); }));
    p.Seconds(0.25);
    const float b = Health(p.Copy(1, 1))->health, c = Health(p.Copy(2, 2))->health;
    FireOnce(p, 0);
    EXPECT_FLOAT_EQ(Health(p.Copy(1, 1))->health, b);
    AimAt(p, 0, p.host.In(2, [&] { return p.Body(2)->transform().Find("Model/Chest")->position(); }));
    p.Seconds(0.25);
    FireOnce(p, 0);
    for (int viewer : {0, 1, 2}) EXPECT_FLOAT_EQ(Health(p.Copy(viewer, 2))->health, c) << viewer;
}

TEST(HarborShot, TheReplayOnOtherPeersHurtsNobody) {
    BodyPeers p({.peers = 2});
    ASSERT_NE(p.Join(0, 1), nullptr);
    ASSERT_NE(p.Join(1, 2), nullptr);
    p.Place(0, {-10, 1.1f, -8}, 90);
    p.Place(1, {0, 1.1f, -8}, 270);
    p.Seconds(3.5);
    AimAt(p, 0, p.host.In(1, [&] { return p.Body(1)->transform().Find("Model/Chest")->position(); }));
    p.Seconds(0.25);
    const float before = Health(p.Copy(1, 1))->health;
    FireOnce(p, 0);
    p.Seconds(0.5);
    // B's peer showed A's shot with its own bullet, and B took the one hit A's peer asked for.
    eng::GameObject* aOnB = p.Copy(1, 0);
    int replayed = 0;
    for (kx_NetworkGun* g : aOnB->GetComponentsInChildren<kx_NetworkGun>(true)) replayed += g->ShotsReplayed;
    EXPECT_EQ(replayed, 1);
    for (int viewer : {0, 1}) EXPECT_FLOAT_EQ(Health(p.Copy(viewer, 1))->health, before - 28) << viewer;

    // The shooter's HUD: the hit marker, the rounds left and spare, the fire type and the loadout.
    p.host.In(0, [&] {
        EXPECT_EQ(kx_UCrosshair::Instance()->HitMarkers(), 1);
        kx_WeaponHUD* hud = kx_WeaponHUD::Instance();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->AmmoText->text, "29/120");
        EXPECT_EQ(hud->FireTypeText->text, "AUTO");
        const char* loadout[] = {"VANGUARD AR", "SIDEARM P9", "FRAG GRENADE", "COMBAT KNIFE"};
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(hud->SlotTexts[slot]->text, loadout[slot]) << slot;
    });
    p.host.In(1, [&] { EXPECT_EQ(kx_UCrosshair::Instance()->HitMarkers(), 0); });
}

TEST(HarborShot, TheKnifeReachesAsFarAsItsRange) {
    // The Combat Knife (catalogue range 2) in hand, the enemy 1.5 and then 3 units away.
    for (float gap : {1.5f, 3.0f}) {
        SCOPED_TRACE(gap);
        BodyPeers p({.peers = 2});
        ASSERT_NE(p.Join(0, 1), nullptr);
        ASSERT_NE(p.Join(1, 2), nullptr);
        p.Place(0, {-10, 1.1f, -8}, 90);
        p.Place(1, {-10 + gap, 1.1f, -8}, 270);
        p.Script(0).At(p.Frame(0) + 1).Tap(eng::KeyCode::Alpha4);  // slot 3: the knife
        p.Seconds(3.5);
        AimAt(p, 0, p.host.In(1, [&] { return p.Body(1)->transform().Find("Model/Chest")->position(); }));
        p.Seconds(0.25);
        const float before = Health(p.Copy(1, 1))->health;
        FireOnce(p, 0);
        const float expected = gap < 2 ? before - 55 : before;
        for (int viewer : {0, 1}) EXPECT_FLOAT_EQ(Health(p.Copy(viewer, 1))->health, expected) << viewer;
    }
}

TEST(HarborShot, TheFireAidShootsEnemiesInOneTeamModesButNeverTeamMates) {
    struct Case {
        const char* name;
        GameMode mode;
        int shooterTeam, targetTeam;  // team buttons: 1 Delta, 2 Recon, 0 free for all
        bool fires;
    } cases[] = {
        {"an enemy in TDM", GameMode::TDM, 1, 2, true},
        {"a team-mate in TDM", GameMode::TDM, 1, 1, false},
        {"anybody in FFA", GameMode::FFA, 0, 0, true},
        {"anybody in gun race, where everyone is in one team", GameMode::GR, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyPeers p({.peers = 2, .mode = c.mode});
        ASSERT_NE(p.Join(0, c.shooterTeam), nullptr);
        ASSERT_NE(p.Join(1, c.targetTeam), nullptr);
        p.Place(0, {-10, 1.1f, -8}, 90);
        p.Place(1, {0, 1.1f, -8}, 270);
        p.Seconds(3.5);
        AimAt(p, 0, p.host.In(1, [&] { return p.Body(1)->transform().Find("Model/Chest")->position(); }));
        kx_Gun* rifle = p.host.In(
            0, [&] { return p.Body(0)->GetComponentInChildren<kx_GunManager>()->CurrentGun.Get(); });
        ASSERT_NE(rifle, nullptr);
        kx_AutoWeaponFire* aid = p.host.In(0, [&] {
            kx_GameData::Instance()->AutoWeaponFire = true;
            return p.host.World(0).FindObjectOfType<kx_AutoWeaponFire>(true);
        });
        ASSERT_NE(aid, nullptr);
        p.host.In(0, [&] { aid->SetEnabled(true); });
        const int before = rifle->ShotsFired();
        p.Seconds(0.75);  // the bar fills for a second first
        EXPECT_EQ(rifle->ShotsFired(), before);
        p.Seconds(0.75);
        EXPECT_EQ(rifle->ShotsFired() > before, c.fires);
    }
}
