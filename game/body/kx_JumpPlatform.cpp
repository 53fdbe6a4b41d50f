/*
 * Hands the pad's JumpForce to the movement controller of an entering object tagged "Player" and
 * then plays the optional sound at the pad; an object without that tag or controller triggers
 * neither.
 */
#include "game/body/kx_JumpPlatform.h"

#include "game/body/kx_FirstPersonController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/physics/Collider.h"

void kx_JumpPlatform::OnTriggerEnter(phys::Collider& other) {
    if (!other.CompareTag("Player")) return;
    auto* controller = other.gameObject().GetComponent<kx_FirstPersonController>();
    if (!controller) return;
    controller->PlatformJump(JumpForce);
    if (JumpSound) eng::AudioSource::PlayClipAtPoint(JumpSound, transform().position());
}
