#pragma once
// The clip player: named clips with lengths, played directly or cross-faded, each with its own
// state (time, speed, weight, wrap mode). Clip events call handlers like the animator's do.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/presentation/Clips.h"

namespace eng {

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };

struct AnimationState {
    std::string name;
    AnimationClip clip;
    float speed = 1;
    float time = 0;  // seconds
    float weight = 0;
    bool enabled = false;  // playing
    WrapMode wrapMode = WrapMode::Default;
    float length() const;
    float normalizedTime() const;
    void SetNormalizedTime(float t) { time = t * length(); }
    // Clip events of this state at normalised times (from the clip table, or set by code).
    std::vector<AnimationEventDef> events;
    bool fresh = false;  // just started: an event at its start time is still due
};

class Animation final : public Behaviour {
public:
    AnimationClip clip;  // the default clip
    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;
    std::vector<AnimationClip> clips;  // content: added as states at wake

    void AddClip(const AnimationClip& clip, std::string name = {});
    void RemoveClip(std::string_view name);
    int GetClipCount() const { return static_cast<int>(m_states.size()); }
    // The state of a clip by name, or nullptr.
    AnimationState* operator[](std::string_view name) { return State(name); }
    AnimationState* State(std::string_view name);
    const AnimationState* State(std::string_view name) const;

    // Plays the clip (the default one when empty) and stops the others; false when it is unknown.
    bool Play(std::string_view name = {});
    // Fades the others out over `fadeLength` seconds while this one fades in.
    void CrossFade(std::string_view name, float fadeLength = 0.3f);
    void Stop();
    void Stop(std::string_view name);
    void Rewind(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

    void Advance(double dt);

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    struct Fade {
        std::string name;
        float from, to, duration, elapsed;
    };
    WrapMode EffectiveWrap(const AnimationState& s) const;
    void Log(std::string text) const;
    std::vector<std::unique_ptr<AnimationState>> m_states;
    std::vector<Fade> m_fades;
};

}  // namespace eng
