#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/engine/World.h"

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-9;
enum Phase { kFramePhase = 0, kPhysicsPhase = 1, kEndOfFramePhase = 2 };
}  // namespace

Scheduler::~Scheduler() {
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
    state->root.promise().root = state.get();
    TaskState& ref = *state;
    m_tasks.push_back(std::move(state));
    TaskHandle handle{ref.id};
    Resume(ref);  // runs to its first wait at once
    if (m_phaseDepth == 0) Sweep();
    return handle;
}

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
    if (state.stopRequested || (state.owner && !state.owner->object)) {
        Destroy(state);
        return;
    }
    state.running = true;
    state.wait = {};
    auto leaf = state.resume;
    state.resume = {};
    ++m_world.m_stats.taskResumes;
    leaf.resume();
    state.running = false;
    if (state.root.done() || state.stopRequested || !state.resume) Destroy(state);
}

void Scheduler::Destroy(TaskState& state) {
    if (state.running) {
        state.stopRequested = true;
        return;
    }
    if (state.root) state.root.destroy();
    state.root = {};
    state.resume = {};
    state.finished = true;
}

void Scheduler::Sweep() {
    std::erase_if(m_tasks, [](const std::unique_ptr<TaskState>& s) { return s->finished && !s->running; });
}

bool Scheduler::Due(const TaskState& s, int phase) const {
    const TimeState& t = m_world.Time();
    switch (s.wait.kind) {
        case WaitKind::Seconds:
            return phase == kFramePhase && t.frameCount > s.waitFrame && t.time + kTimeEpsilon >= s.waitUntil;
        case WaitKind::RealSeconds:
            return phase == kFramePhase && t.frameCount > s.waitFrame &&
                   t.unscaledTime + kTimeEpsilon >= s.waitUntil;
        case WaitKind::NextFrame:
            return phase == kFramePhase && t.frameCount > s.waitFrame;
        case WaitKind::NextPhysicsStep:
            return phase == kPhysicsPhase && t.physicsStepCount > s.waitStep;
        case WaitKind::EndOfFrame:
            return phase == kEndOfFramePhase;
        case WaitKind::Until:
            if (phase != kFramePhase) return false;
            try {
                return !s.wait.predicate || s.wait.predicate();
            } catch (...) {
                core::LogError("A task's wait condition threw; the task resumes");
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
    if (m_phaseDepth == 0) Sweep();
}

void Scheduler::StopNamed(const ObjectControl* owner, std::string_view name) {
    for (auto& s : m_tasks)
        if (s->owner.get() == owner && s->name == name && !s->finished) Destroy(*s);
    if (m_phaseDepth == 0) Sweep();
}

void Scheduler::StopOwned(const ObjectControl* owner) {
    for (auto& s : m_tasks)
        if (s->owner.get() == owner && !s->finished) Destroy(*s);
    if (m_phaseDepth == 0) Sweep();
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
    if (repeating && !(period > 0)) {
        core::LogWarning("InvokeRepeating needs a period above zero; " + name + " runs once");
        repeating = false;
    }
    m_timers.push_back({++m_nextTimerOrder, std::move(owner), std::move(name),
                        m_world.Time().time + std::max(0.0, first), period, repeating, false, std::move(fn)});
}

void Scheduler::CancelTimers(const ObjectControl* owner, std::string_view name, bool all) {
    for (auto& t : m_timers)
        if (t.owner.get() == owner && (all || t.name == name)) t.cancelled = true;
    if (m_timerDepth == 0) std::erase_if(m_timers, [](const Timer& t) { return t.cancelled; });
}

bool Scheduler::HasTimer(const ObjectControl* owner, std::string_view name, bool any) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) {
        return !t.cancelled && t.owner.get() == owner && (any || t.name == name);
    });
}

void Scheduler::RunTimers() {
    ++m_timerDepth;
    const double now = m_world.Time().time;
    const size_t count = m_timers.size();
    for (size_t i = 0; i < count && i < m_timers.size(); ++i) {
        if (m_timers[i].cancelled || now + kTimeEpsilon < m_timers[i].due) continue;
        if (m_timers[i].owner && !m_timers[i].owner->object) {
            m_timers[i].cancelled = true;
            continue;
        }
        if (m_timers[i].repeating) {
            m_timers[i].due += m_timers[i].period;
        } else {
            m_timers[i].cancelled = true;
        }
        auto fn = m_timers[i].fn;  // the call may add timers and move the vector
        ++m_world.m_stats.timerCalls;
        m_world.Guard("a timer", [&] { fn(); });
    }
    --m_timerDepth;
    if (m_timerDepth == 0) std::erase_if(m_timers, [](const Timer& t) { return t.cancelled; });
}

}  // namespace eng
