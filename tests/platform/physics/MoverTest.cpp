/*
 * Drives a character controller through the TestArena scene in steps of 0.02 s and checks where it
 * ends up on flat ground, walls, steps, a ramp and ledges, and after crouching or a teleport. A
 * test spawns a body, sets the speed that its walker reads at every physics step, runs the world
 * for a while, then looks at position, grounded state and collision flags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/engine/Transform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace phys;
using eng::Vector3;

namespace {

// Walks the capsule like a body controller does: a horizontal speed, gravity while airborne and a
// small downward push while grounded, moved once per physics step.
struct Walker : eng::Behaviour {
    Vector3 speed;
    float fall = 0;
    bool everAirborne = false;
    int flagsSeen = 0;
    void FixedUpdate() override {
        auto& cc = *GetComponent<CharacterController>();
        float dt = static_cast<float>(world().Time().deltaTime);
        // On the ground the fall speed is reset rather than summed, so a walk off an edge starts
        // falling from -2 and not from speed gathered while standing. In the air a step of 0.02 s
        // adds -0.1962, taking -2 to -2.1962.
        fall = cc.isGrounded() ? -2.0f : fall - 9.81f * dt;
        int flags = cc.Move(speed * dt + Vector3{0, fall * dt, 0});
        // Gathered with OR, so a contact in a single step is still visible after the run.
        flagsSeen |= flags;
        if (!cc.isGrounded()) everAirborne = true;
    }
};

class MoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::UseSceneFiles(world, {"TestArena"});
        // A fatal failure here keeps the test body from running without its scene.
        ASSERT_TRUE(world.LoadSceneNow("TestArena"));
    }
    Walker& Spawn(Vector3 position) {
        eng::GameObject& body = world.CreateGameObject("Player");
        body.transform().SetPosition(position);
        body.AddComponent<CharacterController>();
        return body.AddComponent<Walker>();
    }
    void Run(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest step count: 0.5 s gives 25 steps even
        // if the division lands just below 25.
        for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) world.Step(0.02);
    }
    eng::World world{kxtest::ArenaOptions("mover")};
    // Declared after the world it refers to, so it is also destroyed before it.
    eng::WorldScope scope{world};
};

constexpr float kStand = 1.0f;  // capsule centre above the feet
// Gap left between capsule and floor: a standing body rests with its centre at 1.08.
constexpr float kSkin = 0.08f;

}  // namespace

TEST_F(MoverTest, StaysGroundedOnFlatGround) {
    // The body starts 0.42 above its resting height; falling that far takes about 0.29 s, so half
    // a second is enough to land.
    Walker& w = Spawn({0, 1.5f, -30});
    Run(0.5);
    auto& cc = *w.GetComponent<CharacterController>();
    EXPECT_TRUE(cc.isGrounded());
    Run(1.0);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(w.transform().position().y, kStand + kSkin, 0.03f);
    EXPECT_EQ(cc.collisionFlags(), kCollisionBelow);
}

TEST_F(MoverTest, SlidesAlongAWall) {
    Walker& w = Spawn({-8, 1.1f, 17});
    w.speed = {1.5f, 0, 4};
    // Without the wall, z would reach 17 + 4 * 2 = 25 and x would reach -8 + 3 = -5. The checks
    // want z held at the wall and at least 2.5 of the 3 units along it.
    Run(2.0);
    Vector3 p = w.transform().position();
    EXPECT_LT(p.z, 19.25f);     // the wall's face minus the radius
    EXPECT_GT(p.z, 19.0f);      // pressed against it
    EXPECT_GT(p.x, -8 + 2.5f);  // kept moving along it
    EXPECT_TRUE(w.flagsSeen & kCollisionSides);
    EXPECT_GT(w.GetComponent<CharacterController>()->velocity().x, 1.0f);
}

TEST_F(MoverTest, ClimbsTheLowStepButNotTheHighOne) {
    Walker& low = Spawn({-28, 1.1f, -13});
    low.speed = {0, 0, 3};
    Run(1.6);  // onto the 0.2 step, not past it
    EXPECT_NEAR(low.transform().position().y, 0.2f + kStand + kSkin, 0.05f);
    EXPECT_GT(low.transform().position().z, -10.0f);

    Walker& high = Spawn({-28, 1.1f, -5});
    high.speed = {0, 0, 3};
    // An unhindered walk would end at z = -5 + 4.5 = -0.5, so staying short of -2.5 at floor
    // height means the step held the body back.
    Run(1.5);
    EXPECT_NEAR(high.transform().position().y, kStand + kSkin, 0.05f);
    EXPECT_LT(high.transform().position().z, -2.5f);
}

TEST_F(MoverTest, WalksUpTheRamp) {
    Walker& w = Spawn({28, 1.1f, -12});
    w.speed = {0, 0, 3};
    // On level ground 4.5 s would take z from -12 to 1.5; asking for 0.5 leaves a margin for
    // progress lost on the slope.
    Run(4.5);
    Vector3 p = w.transform().position();
    EXPECT_GT(p.z, 0.5f);  // on the platform at the top
    EXPECT_NEAR(p.y, 3.6397f + kStand + kSkin, 0.06f);
    EXPECT_TRUE(w.GetComponent<CharacterController>()->isGrounded());
}

TEST_F(MoverTest, FallsFromEachLedge) {
    struct Ledge {
        const char* name;
        Vector3 top;
    };
    for (const Ledge& ledge : {Ledge{"Ledge10", {40, 10, 40}}, Ledge{"Ledge12", {40, 12, 25}}}) {
        SCOPED_TRACE(ledge.name);
        Walker& w = Spawn(ledge.top + Vector3{0, kStand + kSkin + 0.02f, 0});
        Run(0.2);
        ASSERT_TRUE(w.GetComponent<CharacterController>()->isGrounded());
        // Clears what the short drop onto the ledge may have set, so that only the walk off the
        // edge counts.
        w.everAirborne = false;
        w.speed = {3, 0, 0};
        // A drop of 12 from rest lasts about 1.56 s, which leaves some 1.4 s to reach the edge at
        // speed 3.
        Run(3.0);
        EXPECT_TRUE(w.everAirborne);
        EXPECT_GT(w.transform().position().x, 44.5f);
        EXPECT_NEAR(w.transform().position().y, kStand + kSkin, 0.05f);
        EXPECT_TRUE(w.GetComponent<CharacterController>()->isGrounded());
        world.DestroyImmediate(w.gameObject());
    }
}

TEST_F(MoverTest, CrouchingChangesTheCapsuleHeight) {
    Walker& w = Spawn({0, 1.5f, -30});
    Run(0.5);
    auto& cc = *w.GetComponent<CharacterController>();
    // Measures the top of the capsule relative to the body's position by casting a ray down from 5
    // above it.
    auto top = [&] {
        RaycastHit hit;
        Vector3 p = w.transform().position();
        EXPECT_TRUE(Physics::Raycast(p + Vector3{0, 5, 0}, {0, -1, 0}, hit));
        return hit.point.y - p.y;
    };
    EXPECT_NEAR(top(), 1.0f, 0.01f);
    // The centre moves down by half the lost height, which keeps the feet in place: -0.3 - 0.7 =
    // -1, as with the full height. The top drops from 1 to -0.3 + 0.7 = 0.4.
    cc.height = 1.4f;
    cc.center = {0, -0.3f, 0};
    Run(0.1);
    EXPECT_NEAR(top(), 0.4f, 0.01f);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(w.transform().position().y, kStand + kSkin, 0.03f);  // the feet stay on the floor
    cc.height = 2;
    cc.center = {};
    Run(0.1);
    EXPECT_NEAR(top(), 1.0f, 0.01f);
}

TEST_F(MoverTest, TeleportByPositionAndNonFiniteMotionIsRefused) {
    Walker& w = Spawn({0, 1.5f, -30});
    Run(0.2);
    // Writes the transform without going through Move; the steps that follow would show the
    // controller pulling the body back to x = 0.
    w.transform().SetPosition({10, 1.1f, -30});
    Run(0.2);
    EXPECT_NEAR(w.transform().position().x, 10, 1e-4f);
    auto& log = world.CaptureLog();
    auto& cc = *w.GetComponent<CharacterController>();
    Vector3 before = w.transform().position();
    cc.Move({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    EXPECT_EQ(w.transform().position(), before);
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "not finite"));
}
