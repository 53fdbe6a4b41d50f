/*
 * Checks that a trigger zone reports enter and exit to both sides of an overlap, for a walking
 * character and for a falling rigid body. SetUp builds the zone and the walker in a test arena,
 * and a logging behaviour on each object appends its callbacks to one shared log. Walk moves the
 * walker and steps the world in lockstep, after which the tests compare the log with the exact
 * lines expected, order included.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Transform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace phys;
using eng::Vector3;

namespace {

struct TriggerLog : eng::Behaviour {
    std::vector<std::string>* out = nullptr;
    void OnTriggerEnter(Collider& other) override { out->push_back(name() + " enter " + other.name()); }
    void OnTriggerExit(Collider& other) override { out->push_back(name() + " exit " + other.name()); }
};

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::UseSceneFiles(world, {"TestArena"});
        ASSERT_TRUE(world.LoadSceneNow("TestArena"));
        eng::GameObject& zone = world.CreateGameObject("Zone");
        zone.transform().SetPosition({0, 1, -20});
        auto& box = zone.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {2, 2, 2};
        zone.AddComponent<TriggerLog>().out = &log;
        eng::GameObject& body = world.CreateGameObject("Body");
        body.transform().SetPosition({0, 1.1f, -24});
        mover = &body.AddComponent<CharacterController>();
        body.AddComponent<TriggerLog>().out = &log;
    }
    // Walks the body at `speed` along z for `seconds`, one move per physics step.
    void Walk(float speed, double seconds) {
        // Adding 0.5 rounds to the nearest whole step, so a quotient just under an integer loses
        // none: 0.6 / 0.02 + 0.5 = 30.5 gives 30 steps.
        for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) {
            if (mover) mover->Move({0, -0.04f, speed * 0.02f});
            world.Step(0.02);
        }
    }
    std::vector<std::string> log;  // outlives the world, which reports exits as it closes
    eng::World world{kxtest::ArenaOptions("triggers")};
    eng::WorldScope scope{world};
    // Points into the body's component, so a test that removes or deactivates the body must null
    // it before the next Walk.
    CharacterController* mover = nullptr;
};

const std::vector<std::string> kEnter{"Zone enter Body", "Body enter Zone"};

}  // namespace

TEST_F(TriggerTest, EnterOnWalkInAndExitOnWalkOut) {
    // 25 steps of 0.08 bring the body from z = -24 to -22, still short of the zone, whose near
    // face is at z = -21.
    Walk(4, 0.5);
    EXPECT_TRUE(log.empty());
    Walk(4, 0.6);  // reaches the zone at z = -21.5
    EXPECT_EQ(log, kEnter);
    log.clear();
    Walk(4, 1.0);  // leaves at z = -18.5
    EXPECT_EQ(log, (std::vector<std::string>{"Zone exit Body", "Body exit Zone"}));
}

TEST_F(TriggerTest, ExitWhenEitherSideIsDisabledOrDestroyed) {
    struct Way {
        const char* what;
        std::function<void(eng::World&, CharacterController*&)> leave;
        std::vector<std::string> heard;
    };
    // An object that is deactivated or destroyed hears no exit itself; disabling just the collider
    // leaves both loggers listening.
    const Way ways[] = {
        {"trigger collider disabled",
         [](eng::World& w, CharacterController*&) {
             w.Find("Zone")->GetComponent<BoxCollider>()->SetEnabled(false);
         },
         {"Zone exit Body", "Body exit Zone"}},
        {"mover object deactivated",
         [](eng::World& w, CharacterController*& m) {
             w.Find("Body")->SetActive(false);
             m = nullptr;
         },
         {"Zone exit Body"}},
        {"mover destroyed",
         [](eng::World& w, CharacterController*& m) {
             w.Destroy(*w.Find("Body"));
             m = nullptr;
         },
         {"Zone exit Body"}},
        {"trigger destroyed",
         [](eng::World& w, CharacterController*&) { w.Destroy(*w.Find("Zone")); },
         {"Body exit Zone"}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TearDown();
        log.clear();
        world.LoadSceneNow("TestArena");
        // Rebuilds zone and body, since the previous way left one of them disabled or gone.
        SetUp();
        Walk(4, 1.0);
        ASSERT_EQ(log, kEnter);
        log.clear();
        way.leave(world, mover);
        Walk(0, 0.1);
        EXPECT_EQ(log, way.heard);
    }
}

TEST_F(TriggerTest, FallingRigidBodyEntersTheZone) {
    eng::GameObject& crate = world.CreateGameObject("Crate");
    crate.transform().SetPosition({0, 5, -20});
    crate.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<TriggerLog>().out = &log;
    // The walker stays put, so Walk just runs 50 steps. The crate's underside starts at y = 4.75
    // and must drop 2.75 to the zone's top at y = 2.
    mover = nullptr;
    Walk(0, 1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone enter Crate", "Crate enter Zone"}));
}
