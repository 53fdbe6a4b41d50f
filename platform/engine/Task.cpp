/*
 * Owns coroutine frames through moves and destruction, and links nested tasks to the scheduled
 * root: waits go to the root's scheduler, and an uncaught exception asks the root to stop.
 */
#include "platform/engine/Task.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/engine/Scheduler.h"

namespace eng {

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        o.m_handle = {};
    }
    return *this;
}

Task::~Task() {
    if (m_handle) m_handle.destroy();
}

void Task::promise_type::unhandled_exception() {
    failed = true;
    // Rethrowing is how the current exception's type and message are reached; the last handler
    // keeps it from escaping.
    try {
        throw;
    } catch (const std::exception& e) {
        core::LogError(std::string("Task stopped by an exception: ") + e.what());
    } catch (...) {
        core::LogError("Task stopped by an exception");
    }
    if (root) root->stopRequested = true;
}

namespace detail {
void SuspendOn(TaskState* root, std::coroutine_handle<> leaf, WaitSpec spec) {
    if (!root) {
        core::LogError("A task waited outside the scheduler; it will not resume");
        return;
    }
    root->scheduler->SetWait(*root, leaf, std::move(spec));
}
}  // namespace detail

}  // namespace eng
