/*
 * Runs coroutine tasks and delayed calls for one world. Start takes over a coroutine and runs it
 * to its first wait, SetWait records what it waits for, and each phase of the frame resumes the
 * tasks that Due accepts. Ending a task or timer only marks it; the sweeps free the entries later,
 * and the depth counters hold them back while a pass is walking the lists. m_owned indexes the
 * same entries by owner through raw pointers, so an entry must leave that index before it is
 * freed.
 */
#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/engine/World.h"

namespace eng {

namespace {
// Absorbs rounding in summed times: ten steps of 0.1 add up to slightly less than 1.0, and without
// the slack a wait of one second would slip a frame.
constexpr double kTimeEpsilon = 1e-9;
enum Phase { kFramePhase = 0, kPhysicsPhase = 1, kEndOfFramePhase = 2 };
}  // namespace

Scheduler::~Scheduler() {
    // Destroy clears `root`, so a task that already ended is not destroyed twice here.
    for (auto& s : m_tasks)
        if (s->root) s->root.destroy();
}

TaskHandle Scheduler::Start(Task task, std::shared_ptr<ObjectControl> owner, std::string name) {
    if (!task.Valid()) return {};
    auto state = std::make_unique<TaskState>();
    state->id = ++m_nextId;
    state->scheduler = this;
    state->root = task.Release();
    state->resume = state->root;
    state->owner = std::move(owner);
    state->name = std::move(name);
    // Must be set before Resume below, since the coroutine body starts running inside that call.
    state->root.promise().root = state.get();
    TaskState& ref = *state;
    // Tasks without an owner share the entry under the null key.
    m_owned[ref.owner.get()].tasks.push_back(&ref);
    m_tasks.push_back(std::move(state));
    // The id is copied before the task runs, because `ref` may be freed by MaybeSweep if the task
    // ends at once.
    TaskHandle handle{ref.id};
    Resume(ref);  // runs to its first wait at once
    MaybeSweep();
    return handle;
}

// Stores the innermost coroutine and the moment the wait began. A wait of 0.5 seconds begun at
// time 2.0 is due from 2.5 on; the frame and step numbers keep it from ending in the frame or step
// it began in. `spec` is moved last because its kind and amount are read before.
void Scheduler::SetWait(TaskState& state, std::coroutine_handle<> leaf, WaitSpec spec) {
    const TimeState& t = m_world.Time();
    state.resume = leaf;
    state.waitFrame = t.frameCount;
    state.waitStep = t.physicsStepCount;
    if (spec.kind == WaitKind::Seconds) state.waitUntil = t.time + spec.amount;
    if (spec.kind == WaitKind::RealSeconds) state.waitUntil = t.unscaledTime + spec.amount;
    state.wait = std::move(spec);
}

void Scheduler::Resume(TaskState& state) {
    if (state.finished || state.running || !state.resume) return;
    // The shared control block outlives its object, whose pointer is then null. A task whose owner
    // is gone is ended without running again.
    if (state.stopRequested || (state.owner && !state.owner->object)) {
        Destroy(state);
        return;
    }
    state.running = true;
    state.wait = {};
    auto leaf = state.resume;
    // Cleared before the run, so that a handle found afterwards can only come from a new SetWait.
    state.resume = {};
    ++m_world.m_stats.taskResumes;
    leaf.resume();
    state.running = false;
    // A coroutine that is suspended but registered no wait could not be resumed by any phase, so
    // it is ended as well.
    if (state.root.done() || state.stopRequested || !state.resume) Destroy(state);
}

void Scheduler::Destroy(TaskState& state) {
    if (state.running) {
        // A coroutine frame cannot be destroyed while its body is executing. The request is kept,
        // and Resume calls Destroy again once the body has suspended or finished.
        state.stopRequested = true;
        return;
    }
    if (state.root) state.root.destroy();
    state.root = {};
    state.resume = {};
    // Counted only on the first call, because Sweep subtracts one for each task it frees.
    if (!state.finished) ++m_finishedTasks;
    state.finished = true;
}

const Scheduler::Owned* Scheduler::OwnedBy(const ObjectControl* owner) const {
    auto it = m_owned.find(owner);
    return it == m_owned.end() ? nullptr : &it->second;
}

void Scheduler::Sweep() {
    if (m_finishedTasks == 0) return;
    std::erase_if(m_tasks, [&](const std::unique_ptr<TaskState>& s) {
        if (!s->finished || s->running) return false;
        auto it = m_owned.find(s->owner.get());
        // The owner's entry is removed while this task still holds the shared control block, so
        // its address cannot be reused for another owner under a stale key.
        if (it != m_owned.end()) {
            std::erase(it->second.tasks, s.get());
            if (it->second.tasks.empty() && it->second.timers.empty()) m_owned.erase(it);
        }
        --m_finishedTasks;
        return true;
    });
}

void Scheduler::SweepTimers() {
    // RunTimers walks m_timers by index and may be inside a timer's callable, so nothing is freed
    // until the outermost pass ends.
    if (m_cancelledTimers == 0 || m_timerDepth > 0) return;
    std::erase_if(m_timers, [&](const std::unique_ptr<Timer>& t) {
        if (!t->cancelled) return false;
        auto it = m_owned.find(t->owner.get());
        if (it != m_owned.end()) {
            std::erase(it->second.timers, t.get());
            if (it->second.tasks.empty() && it->second.timers.empty()) m_owned.erase(it);
        }
        return true;
    });
    m_cancelledTimers = 0;
}

// Sweeping only above one half keeps the cost per ended entry small: 3 finished of 5 tasks sweeps,
// 2 of 4 does not.
void Scheduler::MaybeSweep() {
    if (m_phaseDepth == 0 && m_finishedTasks * 2 > m_tasks.size()) Sweep();
    if (m_timerDepth == 0 && m_cancelledTimers * 2 > m_timers.size()) SweepTimers();
}

bool Scheduler::Due(const TaskState& s, int phase) const {
    const TimeState& t = m_world.Time();
    switch (s.wait.kind) {
        case WaitKind::Seconds:
            // The frame test makes even a wait of zero seconds last until a later frame.
            return phase == kFramePhase && t.frameCount > s.waitFrame && t.time + kTimeEpsilon >= s.waitUntil;
        case WaitKind::RealSeconds:
            return phase == kFramePhase && t.frameCount > s.waitFrame &&
                   t.unscaledTime + kTimeEpsilon >= s.waitUntil;
        case WaitKind::NextFrame:
            return phase == kFramePhase && t.frameCount > s.waitFrame;
        case WaitKind::NextPhysicsStep:
            return phase == kPhysicsPhase && t.physicsStepCount > s.waitStep;
        case WaitKind::EndOfFrame:
            // No frame test is needed: a pass visits each task once, so a task that waits again
            // during this pass is next looked at in the following one.
            return phase == kEndOfFramePhase;
        case WaitKind::Until:
            if (phase != kFramePhase) return false;
            try {
                // A missing predicate counts as met, so the task does not hang.
                return !s.wait.predicate || s.wait.predicate();
            } catch (...) {
                core::LogError("A task's wait condition threw; the task resumes");
                // Ending the wait means a throwing condition is logged once and not on every
                // frame.
                return true;
            }
        case WaitKind::While:
            if (phase != kFramePhase) return false;
            try {
                return !s.wait.predicate || !s.wait.predicate();
            } catch (...) {
                core::LogError("A task's wait condition threw; the task resumes");
                return true;
            }
        case WaitKind::None:
            return false;
    }
    return false;
}

namespace {
template <typename F>
void ForEachSnapshot(std::vector<std::unique_ptr<TaskState>>& tasks, F&& f) {
    // Tasks started during the pass are appended beyond this count and first considered in the
    // next pass. Each step indexes the vector anew, because an append may move its storage; the
    // TaskState objects themselves stay put.
    const size_t count = tasks.size();
    for (size_t i = 0; i < count && i < tasks.size(); ++i) f(*tasks[i]);
}
}  // namespace

void Scheduler::ResumeWaits(int phase) {
    ++m_phaseDepth;
    ForEachSnapshot(m_tasks, [&](TaskState& s) {
        if (!s.finished && !s.running && s.resume && Due(s, phase)) Resume(s);
    });
    --m_phaseDepth;
    // A nested pass leaves the sweep to the outermost one, which still holds indexes into m_tasks.
    if (m_phaseDepth == 0) Sweep();
}

void Scheduler::ResumeFrameWaits() {
    ResumeWaits(kFramePhase);
}
void Scheduler::ResumePhysicsStepWaits() {
    ResumeWaits(kPhysicsPhase);
}
void Scheduler::ResumeEndOfFrameWaits() {
    ResumeWaits(kEndOfFramePhase);
}

void Scheduler::Stop(TaskHandle handle) {
    for (auto& s : m_tasks)
        if (s->id == handle.id && !s->finished) Destroy(*s);
    // After the loop, since a sweep would invalidate its iterators.
    MaybeSweep();
}

void Scheduler::StopNamed(const ObjectControl* owner, std::string_view name) {
    if (const Owned* owned = OwnedBy(owner)) {
        // By index: Destroy never changes the list, but keep to the count taken here anyway.
        for (size_t i = 0, n = owned->tasks.size(); i < n; ++i) {
            TaskState& s = *owned->tasks[i];
            if (s.name == name && !s.finished) Destroy(s);
        }
    }
    MaybeSweep();
}

void Scheduler::StopOwned(const ObjectControl* owner) {
    if (const Owned* owned = OwnedBy(owner)) {
        for (size_t i = 0, n = owned->tasks.size(); i < n; ++i) {
            TaskState& s = *owned->tasks[i];
            if (!s.finished) Destroy(s);
        }
    }
    MaybeSweep();
}

bool Scheduler::IsRunning(TaskHandle handle) const {
    for (auto& s : m_tasks)
        if (s->id == handle.id) return !s->finished && !s->stopRequested;
    return false;
}

size_t Scheduler::TaskCount() const {
    return static_cast<size_t>(std::count_if(
        m_tasks.begin(), m_tasks.end(), [](const auto& s) { return !s->finished && !s->stopRequested; }));
}

void Scheduler::AddTimer(std::shared_ptr<ObjectControl> owner, std::string name, double first, double period,
                         bool repeating, std::function<void()> fn) {
    // Written as a negation so that a NaN period is caught too.
    if (repeating && !(period > 0)) {
        core::LogWarning("InvokeRepeating needs a period above zero; " + name + " runs once");
        repeating = false;
    }
    // A negative delay counts as zero, which makes the timer due at the next pass.
    auto timer = std::make_unique<Timer>(Timer{++m_nextTimerOrder, std::move(owner), std::move(name),
                                               m_world.Time().time + std::max(0.0, first), period, repeating,
                                               false, std::move(fn)});
    m_owned[timer->owner.get()].timers.push_back(timer.get());
    m_timers.push_back(std::move(timer));
}

void Scheduler::CancelTimers(const ObjectControl* owner, std::string_view name, bool all) {
    if (const Owned* owned = OwnedBy(owner)) {
        for (Timer* t : owned->timers) {
            if (t->cancelled || !(all || t->name == name)) continue;
            // Only marked, because the call may come from inside a timer. One-shot timers are
            // already marked when they run, so they are not counted twice.
            t->cancelled = true;
            ++m_cancelledTimers;
        }
    }
    MaybeSweep();
}

bool Scheduler::HasTimer(const ObjectControl* owner, std::string_view name, bool any) const {
    const Owned* owned = OwnedBy(owner);
    return owned && std::any_of(owned->timers.begin(), owned->timers.end(),
                                [&](const Timer* t) { return !t->cancelled && (any || t->name == name); });
}

void Scheduler::RunTimers() {
    ++m_timerDepth;
    const double now = m_world.Time().time;
    const size_t count = m_timers.size();
    // Timers run in the order they were added, not by due time, and each at most once per pass.
    for (size_t i = 0; i < count && i < m_timers.size(); ++i) {
        // The timer stays put while it runs (timers added meanwhile go at the end, cancelled ones
        // are freed after this pass), so its callable is called where it is, not copied.
        Timer& t = *m_timers[i];
        if (t.cancelled || now + kTimeEpsilon < t.due) continue;
        if (t.owner && !t.owner->object) {
            t.cancelled = true;
            ++m_cancelledTimers;
            continue;
        }
        if (t.repeating) {
            // Advances from the planned time, not from now, so the rhythm does not drift. Due at
            // 1.0 with period 0.5 and now 2.2, it runs once and is next due at 1.5, so later
            // passes catch up.
            t.due += t.period;
        } else {
            // Marked before the call, so that HasTimer no longer reports this timer from within
            // its own callable.
            t.cancelled = true;
            ++m_cancelledTimers;
        }
        ++m_world.m_stats.timerCalls;
        m_world.Guard("a timer", [&] { t.fn(); });
    }
    --m_timerDepth;
    if (m_timerDepth == 0) SweepTimers();
}

}  // namespace eng
