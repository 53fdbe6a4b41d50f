/*
 * Resolves clip names to lengths, events and animator controllers through one ClipLibrary per
 * world. A clip's length() uses its own override first and then asks the current world's library.
 * A lookup that misses may trigger a single read of the content tables, while controllers are
 * loaded one by one and cached by name.
 */
#include "platform/engine/presentation/Clips.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/engine/Assets.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/Registry.h"
#include "platform/engine/WorldLocal.h"

namespace eng {
namespace {
const WorldLocal<ClipLibrary> kLibrary;
}  // namespace

// A mark on the boundary of two steps counts in the step that ends there, not in the next one;
// inclusive lets a fresh start catch a mark at its very beginning. Looping from 0.5 to 2.25 with
// mark 0.25 tests 0.25, 1.25 and 2.25 and returns 2. Backward steps return 0.
int ClipEventCrossings(double from, double to, double mark, bool loop, bool inclusive) {
    if (to < from) return 0;
    if (!loop) return ((mark > from || (inclusive && mark == from)) && mark <= to) ? 1 : 0;
    int n = 0;
    for (double k = std::floor(from); k <= std::floor(to) && n <= 1000; k += 1) {
        const double t = k + mark;
        if ((t > from || (inclusive && t == from)) && t <= to) ++n;
    }
    return n;
}

float AudioClip::length() const {
    // An override of 0 counts as a real length; just negative values defer to the library.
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
    ClipLibrary& lib = kLibrary.Get(world);
    // The library needs its world to find content, so the pointer is set on each access through
    // Of.
    lib.m_world = &world;
    return lib;
}

ClipLibrary& ClipLibrary::Current() {
    return Of(World::Current());
}

namespace {
template <typename T>
std::shared_ptr<T> LoadIfPresent(World& world, const std::string& name) {
    const ComponentRegistry* reg = world.Registry();
    if (!reg || !reg->FindType(std::type_index(typeid(T)))) return nullptr;
    std::error_code ec;
    // The error code overload does not throw, so a path that cannot be checked is treated as
    // absent and the caller gets null without a log line from here.
    if (!std::filesystem::exists(ContentRoot(world) / "assets" / (name + ".json"), ec)) return nullptr;
    return Assets::Load<T>(world, name);
}
}  // namespace

void ClipLibrary::LoadTablesOnce() {
    if (m_tablesTried || !m_world) return;
    // Set before loading, so a missing table is not looked for again on each unknown name. A
    // library without a world leaves it unset and can still try later.
    m_tablesTried = true;
    if (auto audio = LoadIfPresent<AudioClipTable>(*m_world, "AudioClips")) {
        for (const auto& [name, length] : audio->clips) m_audio.emplace(name, length);  // code wins
    }
    if (auto anim = LoadIfPresent<AnimationClipTable>(*m_world, "AnimationClips")) {
        // As with audio, emplace keeps existing entries: a clip registered at 1.5 seconds stays at
        // 1.5 if the table says 2. Event lists are kept or taken whole per clip, never merged.
        for (const auto& [name, length] : anim->clips) m_animation.emplace(name, length);
        for (const auto& [name, events] : anim->events) m_animationEvents.emplace(name, events);
    }
}

void ClipLibrary::AddAudioClips(const AudioClipTable& table) {
    // Unlike the content tables, tables added here overwrite lengths already known.
    for (const auto& [name, length] : table.clips) RegisterAudioClip(name, length);
}

void ClipLibrary::AddAnimationClips(const AnimationClipTable& table) {
    for (const auto& [name, length] : table.clips) RegisterAnimationClip(name, length);
    for (const auto& [name, events] : table.events) RegisterAnimationEvents(name, events);
}

void ClipLibrary::RegisterController(std::shared_ptr<const AnimatorControllerDef> controller) {
    if (!controller || controller->name.empty()) {
        core::LogError("An animator controller needs a name");
        return;
    }
    m_controllers[controller->name] = std::move(controller);
}

float ClipLibrary::AudioLength(const std::string& name) {
    if (!m_audio.count(name)) LoadTablesOnce();
    auto it = m_audio.find(name);
    return it == m_audio.end() ? -1.0f : it->second;
}

float ClipLibrary::AnimationLength(const std::string& name) {
    if (!m_animation.count(name)) LoadTablesOnce();
    auto it = m_animation.find(name);
    return it == m_animation.end() ? -1.0f : it->second;
}

void ClipLibrary::RegisterAnimationEvents(const std::string& clip, std::vector<AnimationEventDef> events) {
    // Ordered by time whatever order the caller used; events at equal times have no guaranteed
    // order among themselves.
    std::sort(events.begin(), events.end(), [](const AnimationEventDef& a, const AnimationEventDef& b) {
        return a.normalizedTime < b.normalizedTime;
    });
    m_animationEvents[clip] = std::move(events);
}

const std::vector<AnimationEventDef>& ClipLibrary::AnimationEvents(const std::string& clip) {
    // Static, so the returned reference stays valid when a clip has no events.
    static const std::vector<AnimationEventDef> kNone;
    if (!m_animationEvents.count(clip) && !m_animation.count(clip)) LoadTablesOnce();
    auto it = m_animationEvents.find(clip);
    return it == m_animationEvents.end() ? kNone : it->second;
}

void ClipLibrary::WarnUnknownAudio(const std::string& name) {
    if (m_warned[name]) return;
    m_warned[name] = true;
    core::LogWarning("Audio clip '" + name + "' has no known length; it ends at once");
}

std::shared_ptr<const AnimatorControllerDef> ClipLibrary::Controller(const std::string& name) {
    if (auto it = m_controllers.find(name); it != m_controllers.end()) return it->second;
    std::shared_ptr<const AnimatorControllerDef> loaded;
    // A custom loader replaces the asset lookup entirely; if it returns null, the assets are not
    // tried.
    if (m_controllerLoader) {
        loaded = m_controllerLoader(name);
    } else if (m_world) {
        loaded = LoadIfPresent<AnimatorControllerDef>(*m_world, name);
    }
    if (loaded) {
        // Cached under the requested name, which need not equal the controller's own name.
        // Failures are not cached, so each later request tries again and logs again.
        m_controllers[name] = loaded;
        return loaded;
    }
    core::LogError("Animator controller '" + name + "' not found");
    return nullptr;
}

}  // namespace eng
