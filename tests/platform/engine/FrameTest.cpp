/*
 * These tests drive a World frame by frame and check which Behaviour and WorldSystem hooks run, in
 * what order and how many times. Hooks write strings through one global pointer into the fixture's
 * vector, or bump counters that the test reads after stepping. The fixture sets the pointer before
 * the test body and clears it afterwards, so tracing hooks depend on that setup. Step lengths are
 * picked against the physics step, 0.02 s unless a test changes it, since they decide whether
 * FixedUpdate appears at all. The last test lets a Host step two worlds instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Host.h"
#include "platform/engine/Time.h"

using namespace eng;

namespace {

std::vector<std::string>* g_trace = nullptr;  // test-only trace sink, set by each test

// Records each hook as "tag:hook", so a whole frame can be compared with one expected list. A hook
// added here changes the lists that the tests expect.
struct Recorder : Behaviour {
    std::string tag;
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    void Add(const std::string& what) {
        // TearDown clears the pointer before the fixture's world member is destroyed, so a hook
        // that fires during that destruction has no sink and is dropped.
        if (g_trace) g_trace->push_back(tag + ":" + what);
    }
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
};

// Overrides a single hook, which lets tests count updates and check that the other hooks are not
// called for it.
struct UpdateOnly : Behaviour {
    int updates = 0;
    void Update() override { ++updates; }
};

// Marks the system phases between the behaviour hooks. It writes through g_trace without a null
// check, so it may be stepped only while the fixture has the sink set.
struct PhaseSystem : WorldSystem {
    void OnLatchInput() override { g_trace->push_back("sys:input"); }
    void OnPhysicsSimulate(double dt) override { g_trace->push_back("sys:physics"); }
    void OnNetworkReceive() override { g_trace->push_back("sys:net"); }
    void OnAnimate(double) override { g_trace->push_back("sys:animate"); }
    void OnLateFrame() override { g_trace->push_back("sys:send"); }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace = &trace; }
    void TearDown() override { g_trace = nullptr; }
    std::vector<std::string> trace;
    // Declared after the trace vector, so it is destroyed first and the vector outlives every
    // object in the world.
    World world{WorldOptions{.name = "frame", .echoToConsole = false}};
};

}  // namespace

TEST_F(FrameTest, HooksRunInFrameOrder) {
    WorldScope scope(world);
    world.AddSystem<PhaseSystem>();
    GameObject& o = world.CreateGameObject("A");
    o.AddComponent<Recorder>("a");
    // Awake and OnEnable run inside AddComponent on an active object, before any frame. Start does
    // not: it waits for the first Step.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    trace.clear();
    // Exactly one physics step long, so FixedUpdate and the physics phase each appear once. A
    // shorter first frame would leave both out of the list.
    world.Step(0.02);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"sys:input", "a:Start", "a:FixedUpdate", "sys:physics", "sys:net",
                                        "a:Update", "sys:animate", "a:LateUpdate", "sys:send"}));
}

TEST_F(FrameTest, PhysicsStepsFollowUnevenFrameTimes) {
    WorldScope scope(world);
    // Frame lengths in 1/64 s steps keep the arithmetic exact; the physics step is 1/32 s.
    world.MutableTime().fixedDeltaTime = 1.0 / 32;
    struct Case {
        double dt;
        uint64_t stepsAfter;
    };
    // Unused time carries over between frames. With a step of 2/64, the first 1/64 gives no step
    // and the second completes one. Then 3/64 gives one step and leaves 1/64, and 5/64 plus that
    // 1/64 gives three, for a total of 5. The zero frame adds nothing, and the last 1/64 stays in
    // the accumulator for the long frame below.
    const Case cases[] = {{1.0 / 64, 0}, {1.0 / 64, 1}, {3.0 / 64, 2},
                          {5.0 / 64, 5}, {0.0, 5},      {1.0 / 64, 5}};
    for (const auto& c : cases) {
        world.Step(c.dt);
        EXPECT_EQ(world.Stats().physicsSteps, c.stepsAfter) << "after dt " << c.dt;
    }
    // A very long frame runs at most the maximum delta of physics.
    world.Step(10.0);
    // The 10 s frame counts as 1/3 s. Adding the 1/64 s left over gives about 0.349 s, which holds
    // 11 whole steps of 1/32 s, so the total becomes 16. The cast drops the fraction.
    EXPECT_EQ(world.Stats().physicsSteps, 5u + static_cast<uint64_t>((1.0 / 3.0 + 1.0 / 64) / (1.0 / 32)));
}

// The same call, Time::deltaTime(), must give the physics step inside FixedUpdate and the frame
// length inside Update. The probe starts both fields at -1, so a hook that never ran fails the
// test too.
TEST_F(FrameTest, DeltaTimeIsTheStepInsidePhysics) {
    WorldScope scope(world);
    struct Probe : Behaviour {
        double fixedDt = -1, frameDt = -1;
        void FixedUpdate() override { fixedDt = Time::deltaTime(); }
        void Update() override { frameDt = Time::deltaTime(); }
    };
    auto& p = world.CreateGameObject().AddComponent<Probe>();
    // 0.0625 s holds three steps of 0.02 s, so FixedUpdate is sure to run in this frame.
    world.Step(0.0625);
    EXPECT_DOUBLE_EQ(p.fixedDt, 0.02);
    EXPECT_DOUBLE_EQ(p.frameDt, 0.0625);
}

// A child under an inactive parent gets no hooks, not even Awake, until the parent is activated.
// The three frames add up to 0.015 s, below one physics step, which is why FixedUpdate is missing
// from the expected list.
TEST_F(FrameTest, InactiveObjectsWakeOnFirstActivationAndStartOnce) {
    WorldScope scope(world);
    GameObject& parent = world.CreateGameObject("P");
    parent.SetActive(false);
    GameObject& child = world.CreateGameObject("C");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>("c");
    world.Step(0.005);
    EXPECT_TRUE(trace.empty());
    parent.SetActive(true);
    world.Step(0.005);
    // Switching off and on between frames calls OnDisable and OnEnable at once, but neither Awake
    // nor Start again.
    parent.SetActive(false);
    parent.SetActive(true);
    world.Step(0.005);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:Awake", "c:OnEnable", "c:Start", "c:Update", "c:LateUpdate",
                                               "c:OnDisable", "c:OnEnable", "c:Update", "c:LateUpdate"}));
}

TEST_F(FrameTest, DisabledBehaviourIsNotUpdatedAndStartWaitsForEnable) {
    WorldScope scope(world);
    GameObject& o = world.CreateGameObject();
    auto& r = o.AddComponent<Recorder>("r");
    // Disabling before the first frame holds Start back. Awake and the first OnEnable have already
    // run inside AddComponent, so the list opens with them.
    r.SetEnabled(false);
    world.Step(0.005);
    r.SetEnabled(true);
    world.Step(0.005);
    EXPECT_EQ(trace, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:OnDisable", "r:OnEnable",
                                               "r:Start", "r:Update", "r:LateUpdate"}));
}

TEST_F(FrameTest, DestroyTakesEffectAtEndOfFrame) {
    WorldScope scope(world);
    GameObject& o = world.CreateGameObject("Doomed");
    auto& u = o.AddComponent<UpdateOnly>();
    Ref<GameObject> ref(&o);
    Ref<UpdateOnly> comp(&u);
    world.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    world.Step(0.01);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
    EXPECT_EQ(world.Find("Doomed"), nullptr);

    GameObject& later = world.CreateGameObject("Later");
    Ref<GameObject> laterRef(&later);
    // A delayed destroy counts world time: 0.04 s is short of the 0.05 s delay, while 0.06 s is
    // past it, so the object goes at the end of that second frame.
    world.Destroy(later, 0.05);
    world.Step(0.04);
    EXPECT_TRUE(laterRef);
    world.Step(0.02);
    EXPECT_FALSE(laterRef);
}

// A behaviour disabled in the middle of the update loop must lose its own turn without shifting
// the loop past its neighbour. Creation order matters: the killer sits right before its victim,
// and c follows to reveal a skipped entry.
TEST_F(FrameTest, RemovingABehaviourDuringUpdateSkipsNobody) {
    WorldScope scope(world);
    struct Killer : Behaviour {
        Ref<Behaviour> victim;
        void Update() override {
            if (victim) victim->SetEnabled(false);
        }
    };
    auto& a = world.CreateGameObject().AddComponent<UpdateOnly>();
    auto& k = world.CreateGameObject().AddComponent<Killer>();
    auto& b = world.CreateGameObject().AddComponent<UpdateOnly>();
    auto& c = world.CreateGameObject().AddComponent<UpdateOnly>();
    k.victim = Ref<Behaviour>(&b);
    world.Step(0.01);
    world.Step(0.01);
    EXPECT_EQ(a.updates, 2);
    // Zero shows that the change applies within the same frame: b was still enabled when the first
    // Step began.
    EXPECT_EQ(b.updates, 0);
    EXPECT_EQ(c.updates, 2);
}

TEST_F(FrameTest, OnlyOverriddenHooksAreDriven) {
    WorldScope scope(world);
    world.CreateGameObject().AddComponent<UpdateOnly>();
    // Two physics steps fit into 0.04 s, so a zero fixedUpdateCalls comes from the missing
    // override and not from a frame too short for physics.
    world.Step(0.04);
    EXPECT_EQ(world.Stats().updateCalls, 1u);
    EXPECT_EQ(world.Stats().fixedUpdateCalls, 0u);
    EXPECT_EQ(world.Stats().lateUpdateCalls, 0u);
    EXPECT_EQ(HookMaskOf<UpdateOnly>(), static_cast<uint32_t>(kHookUpdate));
}

TEST_F(FrameTest, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    WorldScope scope(world);
    auto& log = world.CaptureLog();
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    struct OddThrower : Behaviour {
        void Update() override { throw 7; }  // not a std::exception: still caught
    };
    world.CreateGameObject().AddComponent<Thrower>();
    world.CreateGameObject().AddComponent<OddThrower>();
    // Created after both throwers, so its update proves that the loop continued past each
    // exception.
    auto& after = world.CreateGameObject().AddComponent<UpdateOnly>();
    world.Step(0.01);
    EXPECT_EQ(after.updates, 1);
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "boom"));
    EXPECT_EQ(world.Stats().exceptionsCaught, 2u);
}

TEST(Host, StepsEveryWorldWithItsOwnClock) {
    Host host;
    World& a = host.CreateWorld({.name = "a", .echoToConsole = false});
    World& b = host.CreateWorld({.name = "b", .echoToConsole = false});
    double seen = -1;
    host.AddTicker([&](double now) { seen = now; });
    // One second in 0.25 s frames gives each world 4 frames and, at 0.02 s per step, 50 physics
    // steps. A single frame stays under the 1/3 s cap on physics time, so no step is lost.
    host.Run(1.0, 0.25);
    EXPECT_DOUBLE_EQ(seen, 1.0);
    EXPECT_EQ(a.Time().frameCount, 4u);
    EXPECT_EQ(b.Stats().physicsSteps, 50u);
}
