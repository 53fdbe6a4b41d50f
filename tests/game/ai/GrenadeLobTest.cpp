// The bots' grenade lob: each launch velocity, flown by the physics simulation, passes the target.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/kx_AIShooterWeapon.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/physics/ArenaWorld.h"

using eng::Vector3;

namespace {

struct LobCase {
    const char* name;
    Vector3 target;  // from the origin
    Vector3 gravity;
};

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class GrenadeLob : public ::testing::TestWithParam<LobCase> {};

// Flies a small ball from the origin at the launch velocity and returns how close it passes.
float ClosestPass(const LobCase& c) {
    eng::World world(kxtest::ArenaOptions("lob"));
    eng::WorldScope scope(world);
    phys::PhysicsWorld::Of(world).SetGravity(c.gravity);
    eng::GameObject& ball = world.CreateGameObject("Grenade");
    ball.AddComponent<phys::SphereCollider>().radius = 0.06f;
    auto& body = ball.AddComponent<phys::Rigidbody>();
    body.mass = 0.4f;
    Vector3 v = AIGrenadeLaunchVelocity(Vector3::zero, c.target, phys::Physics::gravity());
    EXPECT_TRUE(Finite(v));
    EXPECT_NEAR(v.magnitude(), 15, 0.01);
    body.SetVelocity(v);
    float closest = Vector3::Distance(ball.transform().position(), c.target);
    for (int frame = 0; frame < 64 * 8; ++frame) {
        world.Step(1.0 / 64);
        closest = std::min(closest, Vector3::Distance(ball.transform().position(), c.target));
    }
    return closest;
}

}  // namespace

TEST_P(GrenadeLob, LandsWithinHalfAMetreOfTheTarget) {
    EXPECT_LT(ClosestPass(GetParam()), 0.5f) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Targets, GrenadeLob,
                         ::testing::Values(LobCase{"level", {10, 0, 0}, {0, -9.81f, 0}},
                                           LobCase{"up", {8, 4, 3}, {0, -9.81f, 0}},
                                           LobCase{"down", {6, -5, -4}, {0, -9.81f, 0}},
                                           LobCase{"straight above", {0, 6, 0}, {0, -9.81f, 0}},
                                           LobCase{"no gravity", {10, 2, 5}, {0, 0, 0}}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST(GrenadeLobVelocity, TheWorkedExampleAndTheCasesWithoutASolution) {
    const Vector3 g{0, -9.81f, 0};
    Vector3 v = AIGrenadeLaunchVelocity(Vector3::zero, {10, 0, 0}, g);
    EXPECT_NEAR(v.x, 3.35, 0.01);
    EXPECT_NEAR(v.y, 14.62, 0.01);
    EXPECT_NEAR(v.z, 0, 1e-6);
    // Out of reach on level ground: the level direction raised by 0.7.
    EXPECT_EQ(AIGrenadeLaunchVelocity(Vector3::zero, {100, 0, 0}, g), (Vector3{15, 10.5f, 0}));
    // Straight above and out of reach: no level direction to normalise, so none is taken.
    EXPECT_EQ(AIGrenadeLaunchVelocity(Vector3::zero, {0, 100, 0}, g), (Vector3{0, 10.5f, 0}));
    // On the spot: straight up, falling back onto it; without gravity there is nowhere to throw.
    EXPECT_EQ(AIGrenadeLaunchVelocity({1, 2, 3}, {1, 2, 3}, g), (Vector3{0, 15, 0}));
    EXPECT_EQ(AIGrenadeLaunchVelocity({1, 2, 3}, {1, 2, 3}, Vector3::zero), Vector3::zero);
    // Nothing non-finite gets through.
    float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(AIGrenadeLaunchVelocity(Vector3::zero, {inf, 0, 0}, g), Vector3::zero);
}
