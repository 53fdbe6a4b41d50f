#include "platform/engine/presentation/Clips.h"

#include "platform/core/Log.h"
#include "platform/engine/WorldLocal.h"

namespace eng {
namespace {
const WorldLocal<ClipLibrary> kLibrary;
}  // namespace

float AudioClip::length() const {
    if (lengthOverride >= 0) return lengthOverride;
    if (name.empty() || !World::CurrentOrNull()) return 0;
    const float l = ClipLibrary::Current().AudioLength(name);
    return l < 0 ? 0 : l;
}

float AnimationClip::length() const {
    if (lengthOverride >= 0) return lengthOverride;
    if (name.empty() || !World::CurrentOrNull()) return 0;
    const float l = ClipLibrary::Current().AnimationLength(name);
    return l < 0 ? 0 : l;
}

ClipLibrary& ClipLibrary::Of(World& world) {
    return kLibrary.Get(world);
}

ClipLibrary& ClipLibrary::Current() {
    return kLibrary.Get();
}

void ClipLibrary::AddAudioClips(const AudioClipTable& table) {
    for (const auto& [name, length] : table.clips) RegisterAudioClip(name, length);
}

void ClipLibrary::AddAnimationClips(const AnimationClipTable& table) {
    for (const auto& [name, length] : table.clips) RegisterAnimationClip(name, length);
}

void ClipLibrary::RegisterController(std::shared_ptr<const AnimatorControllerDef> controller) {
    if (!controller || controller->name.empty()) {
        core::LogError("An animator controller needs a name");
        return;
    }
    m_controllers[controller->name] = std::move(controller);
}

float ClipLibrary::AudioLength(const std::string& name) const {
    auto it = m_audio.find(name);
    return it == m_audio.end() ? -1.0f : it->second;
}

float ClipLibrary::AnimationLength(const std::string& name) const {
    auto it = m_animation.find(name);
    return it == m_animation.end() ? -1.0f : it->second;
}

std::shared_ptr<const AnimatorControllerDef> ClipLibrary::Controller(const std::string& name) {
    if (auto it = m_controllers.find(name); it != m_controllers.end()) return it->second;
    if (m_controllerLoader) {
        if (auto loaded = m_controllerLoader(name)) {
            m_controllers[name] = loaded;
            return loaded;
        }
    }
    core::LogError("Animator controller '" + name + "' not found");
    return nullptr;
}

}  // namespace eng
