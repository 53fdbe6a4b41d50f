#include "platform/engine/Object.h"

#include <atomic>

namespace eng {

namespace {
// Instance ids are unique in the process so that logs of several worlds never mix them up.
std::atomic<uint64_t> g_nextInstanceId{0};
}  // namespace

Object::Object() : m_control(std::make_shared<ObjectControl>()) {
    m_control->object = this;
    m_control->id = ++g_nextInstanceId;
}

Object::~Object() {
    Invalidate();
}

void Object::Invalidate() {
    if (m_control) m_control->object = nullptr;
}

}  // namespace eng
