#pragma once
// A jump pad: a player body entering its trigger is launched at JumpForce on its next grounded
// step, and that landing causes no fall damage.
#include "platform/engine/Component.h"
#include "platform/engine/presentation/Clips.h"

namespace phys {
class Collider;
}

class kx_JumpPlatform : public eng::Behaviour {
public:
    float JumpForce = 15;
    eng::AudioClip JumpSound;

    void OnTriggerEnter(phys::Collider& other) override;
};
