// Teams, spawning and respawn on the peer host: the respawn countdown, suicides, automatic teams,
// the spawn points and the registry of bodies.
#include <gtest/gtest.h>

#include <set>

#include "game/hud/kx_UIReferences.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_RoomMenu.h"
#include "game/match/kx_SpectatorCamera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"
#include "tests/game/match/MatchPeers.h"

namespace {

using kxtest::MatchOptions;
using kxtest::MatchPeers;

// Kills the second player, then samples its HUD and body after each step to time the countdown,
// the fade and the new body from the moment the old body is gone.
TEST(Spawn, ADeathFadesAfterAThirdOfTheTimeLeftAndRespawnsAtFiveSeconds) {
    MatchPeers m;
    int a = 0, b = 0;
    ASSERT_TRUE(m.StartTwo(a, b));
    // Kept only to compare addresses at the end; the object it points to is gone after the kill.
    kx_PlayerDamageManager* first = m.Body(b, b);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.Hit(a, b, 25));
    ASSERT_TRUE(m.RunUntil([&] { return m.Body(b, b) == nullptr; }, 8));
    kx_UIReferences* ui = m.HUD(b);
    std::vector<std::string> counts;
    double fadedAt = -1, bodyAt = -1;
    const double start = m.Host().Now();
    // Ends at the first new body, or after 6 s, so a respawn that never comes fails the checks
    // below instead of hanging the test.
    while (m.Host().Now() - start < 6 && bodyAt < 0) {
        m.Step();
        const std::string text = ui->RespawnText->text;
        // Stores a text only when it differs from the last one, which turns many samples per
        // second into the sequence of the countdown.
        if (counts.empty() || counts.back() != text) counts.push_back(text);
        if (fadedAt < 0 && ui->BlackScreen->gameObject().activeSelf()) fadedAt = m.Host().Now() - start;
        if (m.Body(b, b)) bodyAt = m.Host().Now() - start;
    }
    // The count starts at 4 because less than five seconds are left by the first sample; the last
    // second reads 0.
    EXPECT_EQ(counts, (std::vector<std::string>{"RESPAWN IN: 4", "RESPAWN IN: 3", "RESPAWN IN: 2",
                                                "RESPAWN IN: 1", "RESPAWN IN: 0"}));
    // 10/3 s is about 3.33 s after the death, which leaves 5/3 s, a third of the five seconds, for
    // the fade before the body appears.
    EXPECT_NEAR(fadedAt, 10.0 / 3, 0.05);
    EXPECT_NEAR(bodyAt, 5, 0.05);
    // The respawn makes a new body rather than reviving the old one.
    EXPECT_NE(m.Body(b, b), first);
    EXPECT_TRUE(m.RunUntil([&] { return m.Body(a, b) != nullptr; }, 16)) << "the new body reaches the others";
}

// Repeats the menu's suicide in a fresh match for each case, so the count starts from zero every
// time.
TEST(Spawn, TheThirdSuicideThatIsSentLeavesTheRoom) {
    struct Case {
        int protection;
        int suicides;
        bool leaves;
    };
    // Two suicides stay below the limit and the third one leaves. With protection 3, the half
    // second between body and click falls inside the protection, so three clicks change nothing.
    for (Case c : {Case{0, 2, false}, Case{0, 3, true}, Case{3, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.suicides << " suicides, protection " << c.protection);
        MatchPeers m(MatchOptions{.spawnProtection = c.protection});
        // The second peer enters but never spawns; it is there to see the deaths from outside.
        int a = m.AddPeer(), b = m.AddPeer();
        ASSERT_TRUE(m.Enter(a));
        ASSERT_TRUE(m.Enter(b));
        ASSERT_TRUE(m.Spawn(a, 1));
        for (int i = 0; i < c.suicides; ++i) {
            // After a suicide that counts, the next click needs the respawned body, some five
            // seconds later. Under protection the body never went away, so this wait ends at once.
            ASSERT_TRUE(m.RunUntil([&] { return m.Body(a, a) != nullptr; }, 64 * 6));
            m.RunSeconds(0.5);
            ASSERT_TRUE(m.ClickMenu(a, "Suicide"));
            m.RunSeconds(0.5);
        }
        m.RunSeconds(1);
        EXPECT_EQ(!m.Host().Client(a).InRoom(), c.leaves);
        // Protection holds every suicide back: none of them is sent, none counts.
        if (!c.leaves) {
            // Read on the other peer, so the number also shows that the deaths were sent. When the
            // player has left, its deaths are not looked up.
            EXPECT_EQ(m.Deaths(b, a), c.protection > 0 ? 0 : c.suicides);
        }
    }
}

// Peers enter one after another, and each must have its team before the next comes in, since the
// choice depends on the teams already filled.
TEST(Spawn, AutomaticTeamsFillTheSmallerTeamAndTiesGoToDelta) {
    MatchPeers m(MatchOptions{.autoTeam = true});
    std::vector<Team> teams;
    for (int i = 0; i < 6; ++i) {
        int p = m.AddPeer();
        ASSERT_TRUE(m.Enter(p));
        // The team is given on entry, while the peer still has no body; nobody picks a team or a
        // character here.
        ASSERT_TRUE(m.RunUntil(
            [&] { return m.Body(p, p) == nullptr && m.GM(p)->LocalPlayerTeam != Team::None; }, 64 * 4));
        m.RunSeconds(0.5);  // the team reaches the others
        teams.push_back(m.GM(p)->LocalPlayerTeam);
    }
    // 0-0, 1-0, 1-1, 2-1, 2-2 (a tie: Delta), 3-2 (Recon).
    EXPECT_EQ(teams, (std::vector<Team>{Team::Delta, Team::Recon, Team::Delta, Team::Recon, Team::Delta,
                                        Team::Recon}));
}

TEST(Spawn, SpawnPointsAreTakenInTurnAndAnEmptyListSpawnsNothing) {
    MatchPeers m;
    int a = m.AddPeer();
    ASSERT_TRUE(m.Enter(a));
    kx_GameManager* gm = m.GM(a);
    std::vector<std::string> picks;
    m.Host().In(a, [&] {
        for (int i = 0; i < 4; ++i)
            picks.push_back(gm->GetAnTeamSpawnPoint(Team::Delta, true)->gameObject().name());
    });
    // The turn moves on before a point is taken, so the first pick is D2 and not D1. With three
    // points the fourth pick comes round to D2 again.
    EXPECT_EQ(picks, (std::vector<std::string>{"D2", "D3", "D1", "D2"}));

    // Without Recon points a Recon player gets no body, only an error line.
    m.Host().In(a, [&] { m.Host().World(a).Destroy(*m.Host().World(a).Find("SpawnPoints/R1")); });
    // Lets the destruction of the only Recon point take effect before the list is asked again.
    m.Step();
    EXPECT_EQ(m.Host().In(a, [&] { return gm->GetAnTeamSpawnPoint(Team::Recon, true); }), nullptr);
    // Choosing the team still works without spawn points; it is picking the character, the step
    // that needs a body, that fails.
    ASSERT_TRUE(m.ChooseTeam(a, 2));
    EXPECT_FALSE(m.PickCharacter(a));
    EXPECT_EQ(m.Body(a, a), nullptr);
    const auto errors = m.Host().LogLines(a, core::LogLevel::Error);
    // Looks for the exact text anywhere among the errors, so other error lines do not matter but a
    // reworded message does.
    EXPECT_NE(std::find(errors.begin(), errors.end(), "No spawn point to spawn at: the list is empty"),
              errors.end());
}

TEST(Spawn, QuittingTheGameLeavesTheRoomService) {
    MatchPeers m;
    int a = 0, b = 0;
    ASSERT_TRUE(m.StartTwo(a, b));
    // The connection is checked with no step in between: quitting must drop it at once, while the
    // other peer only learns of it as the match runs on.
    m.Host().World(b).Quit();
    EXPECT_FALSE(m.Host().Client(b).IsConnected());
    ASSERT_TRUE(
        m.RunUntil([&] { return m.Host().In(a, [] { return net::Network::Players().size() == 1; }); }));
    EXPECT_EQ(m.Body(a, b), nullptr) << "its body goes with it";
}

TEST(Spawn, TheRegistryForgetsBodiesThatAreGoneAndPlayersWhoLeft) {
    MatchPeers m;
    int a = 0, b = 0;
    ASSERT_TRUE(m.StartTwo(a, b));
    // Taken while the player is still in the room, because the lookups after its departure need
    // the same number.
    const int32_t actorB = m.Actor(b);
    kx_GameManager* gm = m.GM(a);
    ASSERT_NE(m.Host().In(a, [&] { return gm->FindActorOfPlayer(actorB); }), nullptr);
    // The registry finds a player by actor number or by name; "peer1" is the name of the second
    // peer. Both lookups must stop finding it once it leaves.
    ASSERT_NE(m.Host().In(a, [&] { return gm->FindActor(std::string("peer1")); }), nullptr);
    m.Host().In(b, [] { net::Network::LeaveRoom(); });
    m.RunSeconds(1);
    EXPECT_EQ(m.Host().In(a, [&] { return gm->FindActorOfPlayer(actorB); }), nullptr);
    EXPECT_EQ(m.Host().In(a, [&] { return gm->FindActor(std::string("peer1")); }), nullptr);
    // The entry itself stays in the list, marked as not alive and with an empty Actor, so code
    // that walks the list must expect such entries.
    ASSERT_EQ(gm->OthersActorsInScene.size(), 1u);
    EXPECT_FALSE(gm->OthersActorsInScene[0].isAlive);
    EXPECT_FALSE(gm->OthersActorsInScene[0].Actor);
}

// The limit is inclusive: after three changes the fourth is still offered, and after four the
// button is gone.
TEST(Spawn, TheChangeTeamButtonIsOfferedWhileTheChangesAreAtMostTheLimit) {
    MatchPeers m;  // team changes allowed, at most MaxChangeTeamTimes (3)
    int a = m.AddPeer(), b = m.AddPeer();
    ASSERT_TRUE(m.Enter(a));
    ASSERT_TRUE(m.Enter(b));
    // The first choice of a team is not a change, so the counter reads 1 only after the first pass
    // of the loop.
    ASSERT_TRUE(m.Spawn(a, 1));
    int changes = 0;
    // The teams alternate, so each pass really switches sides: Recon, Delta, Recon, Delta.
    for (int team : {2, 1, 2, 1}) {
        bool ok = m.Spawn(a, team);
        ASSERT_TRUE(ok) << "change " << changes + 1 << ": " << m.lastFailure;
        ++changes;
        EXPECT_EQ(m.HUD(a)->ChangeTeamTimes, changes);
        EXPECT_EQ(m.GM(a)->LocalPlayerTeam, team == 1 ? Team::Delta : Team::Recon);
    }
    // Four changes made (3 < 4): the menu no longer offers the button.
    EXPECT_FALSE(m.ClickMenu(a, "ChangeTeam"));
    // The refused click leaves the player on the team of the fourth change.
    EXPECT_EQ(m.GM(a)->LocalPlayerTeam, Team::Delta);
}

}  // namespace

namespace {

// Enters spectator mode through the real button, checks that its camera is the current one,
// measures its speed for several inputs and then tries to spawn.
TEST(Spawn, SpectatorsFlyTheFreeCameraAndGetNoBody) {
    MatchPeers m;
    int a = m.AddPeer();
    ASSERT_TRUE(m.Enter(a));
    eng::World& world = m.Host().World(a);
    // Yields null if the path or the button is not there, so the assertion below reports it before
    // Click is called.
    eng::Button* spectate = m.Host().In(a, [&] {
        eng::GameObject* o = world.Find("Match/MatchHUD/TeamButtons/Spectate");
        return o ? o->GetComponent<eng::Button>() : nullptr;
    });
    ASSERT_NE(spectate, nullptr);
    ASSERT_TRUE(m.Host().In(a, [&] { return spectate->Click(); }));
    m.Step();
    auto* camera = m.Host().In(a, [] { return kx_RoomMenu::Instance()->SpectatorCamera.Get(); });
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(m.Host().In(a, [] { return kx_RoomMenu::Instance()->SpectatorMode; }));
    EXPECT_EQ(m.Host().In(a, [] { return eng::Camera::current(); }),
              camera->gameObject().GetComponent<eng::Camera>());

    // An axis of nullptr means that the key alone moves the camera, and a key of None that the
    // axis does.
    struct Case {
        const char* name;
        eng::KeyCode held;
        const char* axis;
        eng::Vector3 perSecond;  // the camera looks along +Z
    };
    // The plain speed is 10 units a second. Left Shift triples it to 30, Left Control cuts it to a
    // quarter, 2.5, and Q and E move straight up and down at 4.
    const Case cases[] = {
        {"forward", eng::KeyCode::None, "Vertical", {0, 0, 10}},
        {"forward, fast", eng::KeyCode::LeftShift, "Vertical", {0, 0, 30}},
        {"sideways, slow", eng::KeyCode::LeftControl, "Horizontal", {2.5f, 0, 0}},
        {"climbing", eng::KeyCode::Q, nullptr, {0, 4, 0}},
        {"sinking", eng::KeyCode::E, nullptr, {0, -4, 0}},
    };
    auto& device = eng::Input::Of(world).Device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.held != eng::KeyCode::None) device.KeyDown(c.held);
        if (c.axis) device.SetAxis(c.axis, 1);
        // The input is already in effect when the start position is read, so the measured second
        // is one of full motion.
        m.Step();
        const eng::Vector3 from = camera->transform().position();
        m.RunSeconds(1);
        const eng::Vector3 moved = camera->transform().position() - from;
        // All three axes are compared, so drift in a direction that the input should not touch
        // fails too.
        EXPECT_NEAR(moved.x, c.perSecond.x, 0.2f);
        EXPECT_NEAR(moved.y, c.perSecond.y, 0.2f);
        EXPECT_NEAR(moved.z, c.perSecond.z, 0.2f);
        // Releases the input and runs a step so that it does not carry over into the next case.
        // The camera need not return to its start, because only the distance moved is compared.
        if (c.held != eng::KeyCode::None) device.KeyUp(c.held);
        if (c.axis) device.ClearAxis(c.axis);
        m.Step();
    }
    // While spectating a spawn does nothing.
    m.Host().In(a, [] { kx_GameManager::Instance()->SpawnPlayer(Team::Delta); });
    // Gives a body that came late the time to appear before its absence is checked.
    m.RunSeconds(3);
    EXPECT_EQ(m.Body(a, a), nullptr);
}

}  // namespace
