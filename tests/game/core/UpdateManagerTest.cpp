#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "game/core/kx_UpdateManager.h"
#include "platform/engine/World.h"

using namespace eng;

namespace {

struct Counting : kx_GameBehaviour {
    int updates = 0, steps = 0, afters = 0, slows = 0;
    void OnUpdate() override { ++updates; }
    void OnPhysicsStep() override { ++steps; }
    void OnAfterFrame() override { ++afters; }
    void OnSlowUpdate() override { ++slows; }
};

struct SlowOnly : kx_GameBehaviour {
    int slows = 0;
    void OnSlowUpdate() override { ++slows; }
};

struct UpdateOnly : kx_GameBehaviour {
    std::vector<std::string>* trace = nullptr;
    std::string label;
    Ref<kx_GameBehaviour> toDisable;
    void OnUpdate() override {
        if (trace) trace->push_back(label);
        if (toDisable) toDisable->SetEnabled(false);
    }
};

class Dispatcher : public ::testing::Test {
protected:
    Dispatcher() : scope(world) {}
    kx_UpdateManager& AddManager() {
        return world.CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
    }
    template <typename T>
    T& Add(const std::string& name = "b") {
        return world.CreateGameObject(name).AddComponent<T>();
    }
    void Run(double seconds, double dt = 0.0625) {
        for (double t = 0; t < seconds - 1e-9; t += dt) world.Step(dt);
    }
    World world{WorldOptions{.name = "dispatch", .echoToConsole = false}};
    WorldScope scope;
};

}  // namespace

TEST_F(Dispatcher, DrivesOnlyTheOverriddenHooks) {
    auto& manager = AddManager();
    auto& slow = Add<SlowOnly>();
    auto& all = Add<Counting>();
    Run(2.0);                  // 32 frames, 100 physics steps
    EXPECT_EQ(slow.slows, 4);  // twice a second, never per frame
    EXPECT_EQ(all.updates, 32);
    EXPECT_EQ(all.steps, 100);
    EXPECT_EQ(all.afters, 32);
    EXPECT_EQ(manager.regularCount(), 1);
    EXPECT_EQ(manager.slowCount(), 2);
    EXPECT_EQ(manager.fixedCount(), 1);
}

TEST_F(Dispatcher, NoSlowBehavioursLeavesTheSlowClockAlone) {
    auto& manager = AddManager();
    Add<UpdateOnly>();
    Run(1.0);
    EXPECT_EQ(manager.lastSlowCall, 0.0f);
}

TEST_F(Dispatcher, NothingRunsBeforeTheDispatcherStarts) {
    auto& manager = AddManager();
    auto& c = Add<Counting>();
    EXPECT_TRUE(c.isRegister);
    EXPECT_FALSE(manager.Initializate);
    manager.Update();  // called directly before its Start: nothing is dispatched
    manager.FixedUpdate();
    EXPECT_EQ(c.updates + c.steps, 0);
    world.Step(0.0625);
    EXPECT_TRUE(manager.Initializate);
    EXPECT_EQ(c.updates, 1);
}

TEST_F(Dispatcher, RegistersOnceAndOnlyWhenADispatcherTookIt) {
    auto& early = Add<Counting>("early");  // no dispatcher yet
    EXPECT_FALSE(early.isRegister);
    auto& manager = AddManager();
    EXPECT_TRUE(early.isRegister);  // the dispatcher takes on live behaviours when it wakes
    EXPECT_EQ(manager.regularCount(), 1);
    auto& c = Add<Counting>();
    EXPECT_TRUE(c.isRegister);
    c.SetEnabled(false);
    EXPECT_FALSE(c.isRegister);
    c.SetEnabled(true);
    c.SetEnabled(true);  // already registered: not added twice
    EXPECT_EQ(manager.regularCount(), 2);
    early.SetEnabled(false);
    early.SetEnabled(true);
    EXPECT_TRUE(early.isRegister);
    EXPECT_EQ(manager.regularCount(), 2);
    world.DestroyImmediate(c.gameObject());
    EXPECT_EQ(manager.regularCount(), 1);
}

TEST_F(Dispatcher, DisablingDuringAPassSkipsNobodyAndCallsNobodyTwice) {
    AddManager();
    std::vector<std::string> trace;
    auto& a = Add<UpdateOnly>("a");
    auto& b = Add<UpdateOnly>("b");
    auto& c = Add<UpdateOnly>("c");
    for (auto* u : {&a, &b, &c}) {
        u->trace = &trace;
        u->label = u->gameObject().name();
    }
    b.toDisable = Ref<kx_GameBehaviour>(&b);  // b disables itself while being driven
    world.Step(0.0625);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "c"}));
    trace.clear();
    // a re-enables b during the pass: b joins at the end and runs once, c still runs.
    b.toDisable.Reset();
    struct Enabler : kx_GameBehaviour {
        Ref<kx_GameBehaviour> target;
        void OnUpdate() override {
            target->SetEnabled(false);
            target->SetEnabled(true);
        }
    };
    auto& e = Add<Enabler>("e");
    e.target = Ref<kx_GameBehaviour>(&c);
    b.SetEnabled(true);
    world.Step(0.0625);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(Dispatcher, AThrowingBehaviourCostsOnlyItsOwnCall) {
    AddManager();
    struct Throwing : kx_GameBehaviour {
        void OnUpdate() override { throw std::runtime_error("broken hook"); }
    };
    auto& log = world.CaptureLog();
    auto& before = Add<Counting>("before");
    Add<Throwing>("throwing");
    auto& after = Add<Counting>("after");
    Run(0.25);  // four frames
    EXPECT_EQ(before.updates, 4);
    EXPECT_EQ(after.updates, 4);
    EXPECT_EQ(log.Count(core::LogLevel::Error), 4u);
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "broken hook"));
    // The pass ended cleanly: a removal now takes effect at once.
    world.DestroyImmediate(after.gameObject());
    EXPECT_EQ(kx_UpdateManager::instance()->regularCount(), 2);
    world.Step(0.0625);
    EXPECT_EQ(before.updates, 5);
}

#include "game/core/kx_UtilityHelper.h"
#include "platform/engine/FunctionSceneSource.h"

TEST_F(Dispatcher, BehavioursKeptAcrossASceneChangeAreDrivenByTheNextDispatcher) {
    auto source = std::make_shared<FunctionSceneSource>();
    for (const char* name : {"One", "Two"}) {
        source->Add(name, [](World& w, std::string&) {
            w.CreateGameObject("UpdateManager").AddComponent<kx_UpdateManager>();
            return true;
        });
    }
    world.SetSceneSource(source);
    ASSERT_TRUE(world.LoadSceneNow("One"));
    auto& keeper = Add<Counting>("keeper");
    world.DontDestroyOnLoad(keeper.gameObject());
    world.Step(0.0625);
    EXPECT_EQ(keeper.updates, 1);
    ASSERT_TRUE(world.LoadSceneNow("Two"));
    EXPECT_TRUE(keeper.isRegister);
    world.Step(0.0625);
    world.Step(0.0625);
    EXPECT_EQ(keeper.updates, 3);
    EXPECT_EQ(kx_UpdateManager::instance()->regularCount(), 1);
}

TEST(UtilityHelper, CursorStateOnDesktopAndPhone) {
    for (bool mobile : {false, true}) {
        World world({.name = "cursor", .isMobile = mobile, .echoToConsole = false});
        WorldScope scope(world);
        EXPECT_EQ(kx_UtilityHelper::isMobile(), mobile);
        kx_UtilityHelper::LockCursor(true);
        EXPECT_TRUE(kx_UtilityHelper::GetCursorState());
        kx_UtilityHelper::LockCursor(false);
        EXPECT_EQ(kx_UtilityHelper::GetCursorState(), mobile);  // the phone reports it locked at all times
        EXPECT_FALSE(kx_UtilityHelper::LoadLevel("NoSuchScene"));
    }
}

// Leaving the dispatcher goes by the behaviour's own slot; whatever the mix of removals (many at
// once, out of order, during a pass, re-added), the rest keep their registration order and nobody
// is driven twice or forgotten.
TEST_F(Dispatcher, ManyRemovalsInAnyOrderKeepTheOrderOfTheRest) {
    auto& manager = AddManager();
    std::vector<std::string> trace;
    std::vector<UpdateOnly*> all;
    for (int i = 0; i < 300; ++i) {
        auto& u = Add<UpdateOnly>(std::to_string(i));
        u.trace = &trace;
        u.label = u.gameObject().name();
        all.push_back(&u);
    }
    world.Step(0.0625);
    ASSERT_EQ(trace.size(), 300u);
    // Newest first, every third one: enough holes for the list to be squeezed on the way.
    for (int i = 299; i >= 0; i -= 3) all[static_cast<size_t>(i)]->SetEnabled(false);
    // Some of them come back (they join at the end, in the order they return), and some others go
    // for good.
    std::vector<std::string> expected;
    for (int i : {20, 5, 299}) all[static_cast<size_t>(i)]->SetEnabled(true);
    for (int i = 0; i < 300; i += 50) world.DestroyImmediate(all[static_cast<size_t>(i + 1)]->gameObject());
    for (int i = 0; i < 300; ++i) {
        const bool disabled = (299 - i) % 3 == 0 && i != 20 && i != 5 && i != 299;
        const bool destroyed = i % 50 == 1;
        if (!disabled && !destroyed && i != 20 && i != 5 && i != 299) expected.push_back(std::to_string(i));
    }
    for (const char* back : {"20", "5", "299"}) expected.push_back(back);
    trace.clear();
    world.Step(0.0625);
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(manager.regularCount(), static_cast<int>(expected.size()));
    // A behaviour removed and added again during the pass runs once, at its new place.
    trace.clear();
    struct Bouncer : kx_GameBehaviour {
        std::vector<Ref<kx_GameBehaviour>> targets;
        void OnUpdate() override {
            for (auto& t : targets) {
                t->SetEnabled(false);
                t->SetEnabled(true);
            }
        }
    };
    auto& bouncer = Add<Bouncer>("bouncer");
    bouncer.targets = {Ref<kx_GameBehaviour>(all[0]), Ref<kx_GameBehaviour>(all[299])};
    world.Step(0.0625);
    size_t zero = 0, last = 0;
    for (const std::string& s : trace) zero += s == "0", last += s == "299";
    EXPECT_EQ(zero, 1u);
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(trace.size(), expected.size());
    // Teardown of everything leaves nothing registered.
    for (size_t i = 0; i < all.size(); ++i)
        if (i % 50 != 1) world.DestroyImmediate(all[i]->gameObject());
    world.DestroyImmediate(bouncer.gameObject());
    EXPECT_EQ(manager.regularCount(), 0);
    world.Step(0.0625);
}
