#pragma once
// What a body is doing, read by the weapon, the animation and the body synchroniser, and the small
// interface through which the body reaches the weapons it carries (the weapons layer sits above the
// body and implements it).
#include <cstdint>

// The movement state of a body.
enum class PlayerState : int32_t {
    Idle = 0,
    Walking = 1,
    Running = 2,
    Crouching = 3,
    Jumping = 4,
    Climbing = 5
};

// What the weapon in hand is doing, streamed to the other peers.
enum class PlayerFPState : int32_t {
    Idle = 0,
    Firing = 1,
    Reloading = 2,
    Aiming = 3,
    Running = 4,
    FireAiming = 9
};

namespace eng {
class Component;
class GameObject;
}  // namespace eng

// Implemented by the weapon manager of a body (a component among the body's children). The body
// finds it with GetComponentInChildren<kx_BodyWeapons>() and asks only these questions.
class kx_BodyWeapons {
public:
    virtual ~kx_BodyWeapons() = default;
    // The catalogue id of the weapon in hand, or -1 when there is none.
    virtual int CurrentGunID() const = 0;
    // The weapon in hand is aimed (the look uses the aiming sensitivity).
    virtual bool CurrentGunAiming() const = 0;
};

// The component of `body` (or of its children, inactive ones too) that is its weapon manager.
eng::Component* FindBodyWeapons(const eng::GameObject& body);
