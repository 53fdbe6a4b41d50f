#pragma once
// Content names of the presentation components, their fields, and the animator and clip assets
// ("AnimatorController" files named after the controller, the "AudioClips" and "AnimationClips" tables).
namespace eng {

class ComponentRegistry;

void RegisterPresentationComponents(ComponentRegistry& registry);

}  // namespace eng
