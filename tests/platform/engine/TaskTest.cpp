#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

using namespace eng;

namespace {

struct Runner : Behaviour {};

class TaskTest : public ::testing::Test {
protected:
    TaskTest() : scope(world) { runner = &world.CreateGameObject("runner").AddComponent<Runner>(); }
    World world{WorldOptions{.name = "tasks", .echoToConsole = false}};
    WorldScope scope;
    Runner* runner;
    std::vector<std::string> trace;
    void Frames(int n, double dt = 0.25) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }
};

Task Steps(std::vector<std::string>& trace) {
    trace.push_back("begin");
    co_await NextFrame();
    trace.push_back("frame");
    co_await Seconds(0.5);
    trace.push_back("seconds");
    co_await NextPhysicsStep();
    trace.push_back("physics");
    co_await EndOfFrame();
    trace.push_back("end");
}

}  // namespace

TEST_F(TaskTest, EveryWaitKindResumesInItsPhase) {
    auto h = runner->StartTask(Steps(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"begin"}));  // ran to its first wait at once
    Frames(1);
    EXPECT_EQ(trace.back(), "frame");
    Frames(1);
    EXPECT_EQ(trace.back(), "frame");  // 0.25 s of 0.5
    Frames(1);
    EXPECT_EQ(trace.back(), "seconds");
    Frames(1);  // the next physics step, then the end of that same frame
    EXPECT_EQ(trace, (std::vector<std::string>{"begin", "frame", "seconds", "physics", "end"}));
    EXPECT_FALSE(runner->IsTaskRunning(h));
}

TEST_F(TaskTest, UntilAndWhileAndRealSeconds) {
    bool flag = false;
    auto task = [&]() -> Task {
        co_await Until([&] { return flag; });
        trace.push_back("until");
        co_await While([&] { return flag; });
        trace.push_back("while");
        Time::SetTimeScale(0);
        co_await RealSeconds(0.5);
        trace.push_back("real");
    };
    runner->StartTask(task());
    Frames(2);
    EXPECT_TRUE(trace.empty());
    flag = true;
    Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"until"}));
    flag = false;
    Frames(1);
    EXPECT_EQ(trace.back(), "while");
    Frames(1);
    EXPECT_EQ(trace.back(), "while");
    Frames(1);
    EXPECT_EQ(trace.back(), "real");  // unscaled time moved although scaled time stood still
}

TEST_F(TaskTest, NestedTaskRunsToCompletionFirst) {
    auto inner = [&]() -> Task {
        trace.push_back("inner-start");
        co_await NextFrame();
        trace.push_back("inner-end");
    };
    auto outer = [&]() -> Task {
        co_await inner();
        trace.push_back("outer");
    };
    runner->StartTask(outer());
    Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"inner-start", "inner-end", "outer"}));
}

TEST_F(TaskTest, StopsOnDeactivateDestroyHandleAndName) {
    int ticks = 0;
    auto loop = [&]() -> Task {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    };
    runner->StartTask(loop());
    Frames(2);
    EXPECT_EQ(ticks, 3);
    runner->gameObject().SetActive(false);
    runner->gameObject().SetActive(true);
    Frames(2);
    EXPECT_EQ(ticks, 3);  // deactivation ended it for good

    auto h = runner->StartTask(loop());
    runner->StopTask(h);
    runner->StartTask(loop(), "named");
    runner->StopTask("named");
    Frames(1);
    EXPECT_EQ(ticks, 5);

    runner->StartTask(loop());
    world.Destroy(runner->gameObject());
    Frames(3);
    EXPECT_EQ(ticks, 7);  // one at start, one in the frame the destroy landed
    EXPECT_EQ(world.Tasks().TaskCount(), 0u);
}

TEST_F(TaskTest, ATaskCanStopItselfAndAnInactiveObjectRefusesTasks) {
    auto self = [&]() -> Task {
        co_await NextFrame();
        trace.push_back("before");
        runner->StopAllTasks();
        trace.push_back("after");  // runs on to the next wait, then ends
        co_await NextFrame();
        trace.push_back("never");
    };
    runner->StartTask(self());
    Frames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "after"}));

    auto& log = world.CaptureLog();
    runner->gameObject().SetActive(false);
    EXPECT_FALSE(runner->StartTask(self()));
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "inactive"));
}

TEST_F(TaskTest, TimersFireRepeatAndCancel) {
    std::vector<double> at;
    runner->Invoke("once", 0.5, [&] { at.push_back(Time::time()); });
    runner->InvokeRepeating("rep", 0.25, 0.5, [&] { at.push_back(-Time::time()); });
    EXPECT_TRUE(runner->IsInvoking("once"));
    Frames(4);  // t = 0.25, 0.5, 0.75, 1.0
    EXPECT_EQ(at, (std::vector<double>{-0.25, 0.5, -0.75}));
    EXPECT_FALSE(runner->IsInvoking("once"));
    runner->CancelInvoke("rep");
    Frames(4);
    EXPECT_EQ(at.size(), 3u);
    runner->Invoke("gone", 0.5, [&] { at.push_back(99); });
    world.Destroy(runner->gameObject());
    Frames(2);
    EXPECT_EQ(at.size(), 3u);
}

// Each behaviour's tasks and timers are its own: ending, cancelling or asking about one owner's
// work (by name or all of it) leaves every other owner's alone, in the frame and between frames,
// and a timer may cancel itself and others while it runs.
TEST_F(TaskTest, OwnersStopAndCancelOnlyTheirOwnWork) {
    std::vector<Runner*> runners;
    std::vector<int> ticks(6, 0), steps(6, 0);
    auto loop = [](int& n) -> Task {
        for (;;) {
            ++n;
            co_await NextFrame();
        }
    };
    for (int i = 0; i < 6; ++i) {
        auto& r = world.CreateGameObject("r" + std::to_string(i)).AddComponent<Runner>();
        r.InvokeRepeating("tick", 0.25, 0.25, [&ticks, i] { ++ticks[static_cast<size_t>(i)]; });
        r.InvokeRepeating("other", 10, 10, [] {});
        r.StartTask(loop(steps[static_cast<size_t>(i)]), "loop");
        runners.push_back(&r);
    }
    // r0 cancels r1's tick and its own from inside its own timer.
    runners[0]->Invoke("cancel", 0.25, [&] {
        runners[1]->CancelInvoke("tick");
        runners[0]->CancelInvoke("tick");
    });
    runners[2]->StopTask("loop");
    runners[3]->StopAllTasks();
    runners[4]->CancelInvoke();
    world.Destroy(runners[5]->gameObject());
    Frames(4);  // t = 0.25, 0.5, 0.75, 1.0
    struct Expect {
        int ticks, steps;
        bool tick, other;
    };
    // Timers run in the order they were added: r0 and r1 tick once at 0.25 before r0's cancel
    // runs; r5 ticks and steps in its last frame, then goes at the end of it.
    const Expect expect[6] = {
        {1, 5, false, true}, {1, 5, false, true},  {4, 1, true, true},
        {4, 1, true, true},  {0, 5, false, false}, {1, 2, false, false},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(ticks[i], expect[i].ticks) << i;
        EXPECT_EQ(steps[i], expect[i].steps) << i;
        if (i == 5) continue;  // gone
        EXPECT_EQ(runners[i]->IsInvoking("tick"), expect[i].tick) << i;
        EXPECT_EQ(runners[i]->IsInvoking("other"), expect[i].other) << i;
    }
    EXPECT_EQ(world.Tasks().TaskCount(), 3u);  // r0, r1 and r4 still loop
}

TEST(Event, UnsubscribeDuringRaiseAndDeadOwners) {
    World world({.name = "events", .echoToConsole = false});
    WorldScope scope(world);
    Event<int> ev;
    std::vector<std::string> calls;
    SubscriptionId second = 0;
    ev.Subscribe([&](int v) {
        calls.push_back("first" + std::to_string(v));
        ev.Unsubscribe(second);
    });
    second = ev.Subscribe([&](int v) { calls.push_back("second" + std::to_string(v)); });
    auto& owner = world.CreateGameObject("owner").AddComponent<Runner>();
    ev.Subscribe(&owner, [&](int v) { calls.push_back("owned" + std::to_string(v)); });
    ev.Raise(1);
    world.DestroyImmediate(owner.gameObject());
    ev.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "owned1", "first2"}));
    EXPECT_EQ(ev.Count(), 1u);
    Event<> empty;
    empty.Raise();  // nobody listening: nothing happens
}
