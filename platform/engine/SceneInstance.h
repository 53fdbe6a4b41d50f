#pragma once
// The cached class-level `Instance` of a scene object: found on first use, kept per world, and
// found again once the object it held is gone (for example after a scene change).
#include "platform/engine/WorldLocal.h"

namespace eng {

template <typename T>
class SceneInstance {
public:
    T* Get(bool includeInactive = false) const {
        Ref<T>& cached = m_slot.Get();
        if (!cached) cached = Ref<T>(World::Current().FindObjectOfType<T>(includeInactive));
        return cached.Get();
    }
    // Only what is cached; no search.
    T* Cached() const { return m_slot.Get().Get(); }
    void Set(T* instance) const { m_slot.Get() = Ref<T>(instance); }
    void Clear() const { m_slot.Get().Reset(); }

private:
    WorldLocal<Ref<T>> m_slot;
};

}  // namespace eng
