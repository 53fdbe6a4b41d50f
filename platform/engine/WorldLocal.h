#pragma once
// Per-world storage for class-level state of game classes. Declare one as a class-level constant
// (it holds only its own address as a key); every world gets its own default-constructed T.
//
//   class kx_Thing { static inline const eng::WorldLocal<State> s_state; };
//   s_state->count++;   // the current world's state
#include "platform/engine/World.h"

namespace eng {

template <typename T>
class WorldLocal {
public:
    T& Get() const { return World::Current().template Local<T>(this); }
    T& Get(World& world) const { return world.template Local<T>(this); }
    T* operator->() const { return &Get(); }
    T& operator*() const { return Get(); }
};

}  // namespace eng
