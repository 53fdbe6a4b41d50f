/*
 * Plays named clips by moving the time of each enabled state and turning passed event marks into
 * handler calls. Play and CrossFade only set up states and fades; Advance does the work in a fixed
 * order: fade weights, then state times and wrapping, then event dispatch. States are held by
 * unique_ptr, so a pointer from State stays valid when others are added, until its own clip is
 * removed. Fades refer to states by name and tolerate one that has gone.
 */
#include "platform/engine/presentation/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/PresentationLog.h"
#include "platform/engine/presentation/PresentationSystems.h"

namespace eng {

float AnimationState::length() const {
    return clip.length();
}

float AnimationState::normalizedTime() const {
    const float l = length();
    return l > 0 ? time / l : 0.0f;
}

void Animation::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake) {
        PresentationObjects::Join(*this, PresentationObjects::Of(world()).animations);
        // The first clip with a name wins here, and a state added before wake is kept; a direct
        // AddClip under a known name replaces the clip instead.
        for (const auto& c : clips)
            if (!c.empty() && !State(c.name)) AddClip(c);
        if (!clip.empty() && !State(clip.name)) AddClip(clip);
    } else if (event == LifecycleEvent::Enable) {
        if (playAutomatically && !clip.empty()) Play();
    }
}

void Animation::Log(std::string text) const {
    PresentationLog::Record(*this, "Animation", std::move(text));
}

void Animation::AddClip(const AnimationClip& c, std::string name) {
    if (c.empty()) {
        core::LogWarning("Animation on '" + gameObject().name() + "': can not add an empty clip");
        return;
    }
    if (name.empty()) name = c.name;
    if (AnimationState* s = State(name)) {
        // The existing state keeps its time, speed and weight; only the clip and its events
        // change.
        s->clip = c;
        s->events = ClipLibrary::Of(world()).AnimationEvents(c.name);
        return;
    }
    auto s = std::make_unique<AnimationState>();
    s->name = std::move(name);
    s->clip = c;
    s->events = ClipLibrary::Of(world()).AnimationEvents(c.name);
    m_states.push_back(std::move(s));
}

void Animation::RemoveClip(std::string_view name) {
    std::erase_if(m_states, [&](const auto& s) { return s->name == name; });
}

AnimationState* Animation::State(std::string_view name) {
    for (auto& s : m_states)
        if (s->name == name) return s.get();
    return nullptr;
}

const AnimationState* Animation::State(std::string_view name) const {
    for (auto& s : m_states)
        if (s->name == name) return s.get();
    return nullptr;
}

// The state's own mode comes first, then the component's, and Default on both means Once.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
    WrapMode w = s.wrapMode == WrapMode::Default ? wrapMode : s.wrapMode;
    return w == WrapMode::Default ? WrapMode::Once : w;
}

bool Animation::Play(std::string_view name) {
    const std::string n = name.empty() ? clip.name : std::string(name);
    AnimationState* target = State(n);
    if (!target) {
        core::LogWarning("Animation on '" + gameObject().name() + "': clip '" + n + "' not found");
        return false;
    }
    for (auto& s : m_states) {
        if (s.get() == target) continue;
        s->enabled = false;
        s->weight = 0;
        s->time = 0;
    }
    m_fades.clear();
    // A clip already playing carries on from where it is. One started anew with negative speed
    // begins at its end, so that it has something to play backwards.
    if (!target->enabled) {
        target->time = target->speed < 0 ? target->length() : 0;
        target->fresh = true;
    }
    target->enabled = true;
    target->weight = 1;
    Log("play " + n);
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength) {
    AnimationState* target = State(name);
    if (!target) {
        core::LogWarning("Animation on '" + gameObject().name() + "': clip '" + std::string(name) +
                         "' not found");
        return;
    }
    if (fadeLength <= 0) {
        Play(name);
        return;
    }
    // A new fade replaces the running ones and starts from the weights they had reached, so no
    // playing state jumps.
    m_fades.clear();
    for (auto& s : m_states) {
        if (s.get() == target || !s->enabled) continue;
        m_fades.push_back({s->name, s->weight, 0, fadeLength, 0});
    }
    if (!target->enabled) {
        target->time = 0;
        target->weight = 0;
        target->fresh = true;
    }
    target->enabled = true;
    m_fades.push_back({target->name, target->weight, 1, fadeLength, 0});
    Log("crossfade " + std::string(name));
}

void Animation::Stop() {
    bool any = false;
    for (auto& s : m_states) {
        any = any || s->enabled;
        s->enabled = false;
        s->time = 0;
        s->weight = 0;
    }
    m_fades.clear();
    if (any) Log("stop");
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = State(name)) {
        if (s->enabled) Log("stop " + s->name);
        s->enabled = false;
        s->time = 0;
        s->weight = 0;
    }
}

void Animation::Rewind(std::string_view name) {
    if (AnimationState* s = State(name)) {
        s->time = 0;
        // Makes an event at the start time due again.
        s->fresh = true;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* s = State(name);
    return s && s->enabled;
}

bool Animation::isPlaying() const {
    return std::any_of(m_states.begin(), m_states.end(), [](const auto& s) { return s->enabled; });
}

void Animation::Advance(double dt) {
    for (auto& f : m_fades) {
        f.elapsed += static_cast<float>(dt);
        AnimationState* s = State(f.name);
        // RemoveClip may have taken the state away in mid-fade; the entry then just runs out.
        if (!s) continue;
        // With a fade of 0.3 seconds from weight 1 to 0, 0.15 seconds elapsed give k = 0.5 and
        // weight 0.5. The duration is above 0, because CrossFade hands zero or less to Play.
        const float k = std::clamp(f.elapsed / f.duration, 0.0f, 1.0f);
        s->weight = f.from + (f.to - f.from) * k;
        if (k >= 1 && f.to == 0) {
            s->enabled = false;
            s->time = 0;
        }
    }
    std::erase_if(m_fades, [](const Fade& f) { return f.elapsed >= f.duration; });

    std::vector<AnimationEvent> due;
    for (auto& s : m_states) {
        if (!s->enabled) continue;
        const float len = s->length();
        const float before = s->time;
        s->time += static_cast<float>(dt) * s->speed;
        // Event marks are in normalised time. A clip without length counts as going from 0 to 1 in
        // this one step.
        const double nBefore = len > 0 ? before / len : 0, nAfter = len > 0 ? s->time / len : 1;
        const bool loops = EffectiveWrap(*s) == WrapMode::Loop;
        for (const auto& e : s->events) {
            // Crossings are counted before wrapping, while the time still shows how far the step
            // went past the end.
            const int n = ClipEventCrossings(nBefore, nAfter, e.normalizedTime, loops, s->fresh);
            for (int i = 0; i < n; ++i)
                due.push_back({e.function, e.floatParameter, e.intParameter, e.stringParameter,
                               e.normalizedTime, s->name, 0});
        }
        s->fresh = false;
        switch (EffectiveWrap(*s)) {
            case WrapMode::Loop:
                // The inner fmod keeps the sign, so the length is added and the remainder taken
                // again: with length 2, 2.5 becomes 0.5 and -0.5 becomes 1.5.
                if (len > 0 && (s->time >= len || s->time < 0))
                    s->time = std::fmod(std::fmod(s->time, len) + len, len);
                break;
            case WrapMode::PingPong:
                // Turns round at either end by reversing the state's speed field, so code that
                // reads speed sees the sign change.
                if (len > 0 && (s->time >= len || s->time < 0)) {
                    s->speed = -s->speed;
                    s->time = std::clamp(s->time, 0.0f, len);
                }
                break;
            case WrapMode::ClampForever:
                s->time = std::clamp(s->time, 0.0f, std::max(len, 0.0f));
                break;
            default:
                // Once finishes at either end, which also covers a clip played backwards;
                // ClampForever above stays enabled instead.
                if (s->time >= len || s->time < 0) {
                    s->enabled = false;
                    s->time = 0;
                    s->weight = 0;
                }
                break;
        }
    }
    // Dispatched last, since a handler may call Play, AddClip or RemoveClip and so change the
    // states that the loop above walks.
    for (const auto& e : due) {
        Log("event " + e.functionName);
        if (!DispatchAnimationEvent(gameObject(), e))
            core::LogWarning("Animation on '" + gameObject().name() + "': animation event '" +
                             e.functionName + "' has no receiver");
    }
}

}  // namespace eng
