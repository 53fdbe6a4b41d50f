#pragma once
// Weak handles to engine objects. A Ref turns empty once its object is destroyed, so game code can
// keep references across frames without ever touching a dead object.
#include <cstdint>
#include <memory>
#include <type_traits>

namespace eng {

class Object;

// Shared between an object and every Ref to it; the object clears `object` when it dies.
struct ObjectControl {
    Object* object = nullptr;
    uint64_t id = 0;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object);  // defined in Object.h (needs the complete Object)
    template <typename U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
    Ref(const Ref<U>& other) : m_control(other.Control()) {}

    // The object, or nullptr when none was set or it has been destroyed.
    T* Get() const;
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() { m_control.reset(); }

    template <typename U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* other) const { return Get() == other; }

    const std::shared_ptr<ObjectControl>& Control() const { return m_control; }
    static Ref FromControl(std::shared_ptr<ObjectControl> control) {
        Ref r;
        r.m_control = std::move(control);
        return r;
    }

private:
    std::shared_ptr<ObjectControl> m_control;
};

}  // namespace eng
