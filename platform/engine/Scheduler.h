#pragma once
// The world's task scheduler and timer queue (engine-internal; behaviours use their own API).
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace eng {

class World;

class Scheduler;

struct TaskState {
    uint64_t id = 0;
    Scheduler* scheduler = nullptr;
    Task::Handle root;
    std::coroutine_handle<> resume;  // the innermost coroutine to resume
    WaitSpec wait;
    double waitUntil = 0;    // for Seconds / RealSeconds
    uint64_t waitFrame = 0;  // frame the wait began
    uint64_t waitStep = 0;   // physics step the wait began
    std::shared_ptr<ObjectControl> owner;
    std::string name;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};

class Scheduler {
public:
    explicit Scheduler(World& world) : m_world(world) {}
    ~Scheduler();

    TaskHandle Start(Task task, std::shared_ptr<ObjectControl> owner, std::string name);
    void Stop(TaskHandle handle);
    void StopNamed(const ObjectControl* owner, std::string_view name);
    void StopOwned(const ObjectControl* owner);
    bool IsRunning(TaskHandle handle) const;
    size_t TaskCount() const;

    // Frame phases.
    void ResumeFrameWaits();  // Seconds, RealSeconds, NextFrame, Until, While
    void ResumePhysicsStepWaits();
    void ResumeEndOfFrameWaits();

    // Timers.
    void AddTimer(std::shared_ptr<ObjectControl> owner, std::string name, double first, double period,
                  bool repeating, std::function<void()> fn);
    void CancelTimers(const ObjectControl* owner, std::string_view name, bool all);
    bool HasTimer(const ObjectControl* owner, std::string_view name, bool any) const;
    void RunTimers();

    void SetWait(TaskState& state, std::coroutine_handle<> leaf, WaitSpec spec);

private:
    struct Timer {
        uint64_t order;
        std::shared_ptr<ObjectControl> owner;
        std::string name;
        double due;
        double period;
        bool repeating;
        bool cancelled;
        std::function<void()> fn;
    };
    // What one owner has running, so that a behaviour's end stops its own tasks and timers without
    // looking at anybody else's: ending N behaviours costs N, not N squared.
    struct Owned {
        std::vector<TaskState*> tasks;
        std::vector<Timer*> timers;
    };
    void ResumeWaits(int phase);
    void Resume(TaskState& state);
    void Destroy(TaskState& state);
    // Frees finished tasks and cancelled timers: at the end of a pass, or once they are half of all.
    void Sweep();
    void SweepTimers();
    void MaybeSweep();
    bool Due(const TaskState& state, int phase) const;
    const Owned* OwnedBy(const ObjectControl* owner) const;

    World& m_world;
    std::vector<std::unique_ptr<TaskState>> m_tasks;
    std::vector<std::unique_ptr<Timer>> m_timers;  // by pointer: a timer stays put while it runs
    std::unordered_map<const ObjectControl*, Owned> m_owned;
    size_t m_finishedTasks = 0;
    size_t m_cancelledTimers = 0;
    uint64_t m_nextId = 0;
    uint64_t m_nextTimerOrder = 0;
    int m_phaseDepth = 0;
    int m_timerDepth = 0;
};

}  // namespace eng
