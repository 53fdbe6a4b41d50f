#pragma once
// Tasks are C++20 coroutines owned by a behaviour and resumed by the world's scheduler:
//
//   eng::Task Countdown() {
//       for (int i = 3; i > 0; --i) co_await eng::Seconds(1);
//       co_await eng::NextFrame();
//   }
//
// A task may await another task; the inner one runs to completion first.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

struct TaskState;

class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // the task awaiting this one, if any
        TaskState* root = nullptr;             // the scheduled task this one runs inside
        bool failed = false;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                // A failed inner task does not resume its parent; the scheduler ends the whole task.
                if (h.promise().failed) return std::noop_coroutine();
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_handle(h) {}
    Task(Task&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool Valid() const { return static_cast<bool>(m_handle); }
    Handle Release() {
        auto h = m_handle;
        m_handle = {};
        return h;
    }

    // Awaiting a task from another task runs it inside the same scheduled task.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        m_handle.promise().continuation = parent;
        m_handle.promise().root = parent.promise().root;
        return m_handle;
    }
    void await_resume() const noexcept {}

private:
    Handle m_handle;
};

// Identifies a scheduled task; stays valid (and reports "not running") after the task ends.
struct TaskHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TaskHandle&) const = default;
};

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, NextPhysicsStep, EndOfFrame, Until, While };

struct WaitSpec {
    WaitKind kind = WaitKind::None;
    double amount = 0;
    std::function<bool()> predicate;
};

namespace detail {
// Records the wait on the scheduled task that `leaf` runs inside.
void SuspendOn(TaskState* root, std::coroutine_handle<> leaf, WaitSpec spec);
}  // namespace detail

struct WaitAwaiter {
    WaitSpec spec;
    bool await_ready() const {
        if (spec.kind == WaitKind::Until) return spec.predicate && spec.predicate();
        if (spec.kind == WaitKind::While) return !spec.predicate || !spec.predicate();
        return false;
    }
    void await_suspend(Task::Handle h) { detail::SuspendOn(h.promise().root, h, std::move(spec)); }
    void await_resume() const noexcept {}
};

// Scaled world time; resumes in a later frame, at the first task pass with time >= start + s.
inline WaitAwaiter Seconds(double s) {
    return {{WaitKind::Seconds, s, {}}};
}
// Unscaled time (ignores the time scale).
inline WaitAwaiter RealSeconds(double s) {
    return {{WaitKind::RealSeconds, s, {}}};
}
inline WaitAwaiter NextFrame() {
    return {{WaitKind::NextFrame, 0, {}}};
}
inline WaitAwaiter NextPhysicsStep() {
    return {{WaitKind::NextPhysicsStep, 0, {}}};
}
// After LateUpdate and the network flush of the current frame.
inline WaitAwaiter EndOfFrame() {
    return {{WaitKind::EndOfFrame, 0, {}}};
}
// Resumes once the predicate is true (checked once per frame; immediately if already true).
inline WaitAwaiter Until(std::function<bool()> pred) {
    return {{WaitKind::Until, 0, std::move(pred)}};
}
// Resumes once the predicate is false.
inline WaitAwaiter While(std::function<bool()> pred) {
    return {{WaitKind::While, 0, std::move(pred)}};
}

}  // namespace eng
