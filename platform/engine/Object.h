#pragma once
// Base of every engine object (game objects and components): identity, name, liveness.
#include <memory>
#include <string>

#include "platform/engine/Ref.h"

namespace eng {

class World;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t GetInstanceID() const { return m_control->id; }
    const std::shared_ptr<ObjectControl>& Control() const { return m_control; }

    // False from the moment the object is scheduled for destruction.
    bool IsDestroying() const { return m_destroying; }

protected:
    // Marks the object dead for every Ref; called by the owner just before deletion.
    void Invalidate();
    bool m_destroying = false;
    friend class World;
    friend class GameObject;

private:
    std::shared_ptr<ObjectControl> m_control;
};

template <typename T>
Ref<T>::Ref(T* object) : m_control(object ? static_cast<const Object*>(object)->Control() : nullptr) {}

template <typename T>
T* Ref<T>::Get() const {
    if (!m_control || !m_control->object) return nullptr;
    if constexpr (std::is_base_of_v<Object, T>) {
        // A Ref<T> is only ever made from a T, so the static cast is exact.
        return static_cast<T*>(m_control->object);
    } else {
        return dynamic_cast<T*>(m_control->object);
    }
}

}  // namespace eng
