/*
 * Simulates sound playback as clocks, without producing audio. Play sets the main clip's state,
 * and Advance then moves its position by frame time multiplied by pitch until the clip ends or
 * wraps. One-shots are kept apart as plain countdowns that share no position with the main clip.
 * Starts, stops and pauses are written to the presentation log, while refused calls only give a
 * warning. Listener volume and pause are held per world and do not enter into the timing here.
 */
#include "platform/engine/presentation/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WorldLocal.h"
#include "platform/engine/presentation/PresentationLog.h"
#include "platform/engine/presentation/PresentationSystems.h"

namespace eng {
namespace {

struct ListenerState {
    float volume = 1;
    bool paused = false;
};
const WorldLocal<ListenerState> kListener;

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

void AudioSource::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake) {
        PresentationObjects::Join(*this, PresentationObjects::Of(world()).audioSources);
    } else if (event == LifecycleEvent::Enable) {
        // Disabling clears m_playing, so enabling again restarts the clip from its beginning. A
        // source already playing is left alone.
        if (playOnAwake && !clip.empty() && !m_playing) Play();
    } else if (event == LifecycleEvent::Disable) {
        if (m_playing) {
            m_playing = m_paused = false;
            m_time = 0;
            m_oneShots.clear();
            Log("stop " + clip.name);
        }
    }
}

void AudioSource::Log(std::string text) const {
    PresentationLog::Record(*this, "AudioSource", std::move(text));
}

void AudioSource::SetVolume(float v) {
    // A NaN would pass through clamp unchanged and then spread, so non-finite input keeps the
    // previous volume.
    m_volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : m_volume;
}

void AudioSource::SetPitch(float p) {
    m_pitch = std::isfinite(p) ? std::clamp(p, -3.0f, 3.0f) : m_pitch;
}

void AudioSource::Play() {
    if (clip.empty()) {
        core::LogWarning("AudioSource on '" + gameObject().name() + "' has no clip to play");
        return;
    }
    if (!isActiveAndEnabled()) {
        core::LogWarning("Can not play a disabled audio source on '" + gameObject().name() + "'");
        return;
    }
    // A negative length means the library has no such clip. That only warns, and playback still
    // starts. A lengthOverride of zero or more skips the lookup.
    if (clip.lengthOverride < 0 && ClipLibrary::Of(world()).AudioLength(clip.name) < 0)
        ClipLibrary::Of(world()).WarnUnknownAudio(clip.name);
    m_playing = true;
    m_paused = false;
    m_delay = 0;
    // With negative pitch Advance counts down, so playback has to begin at the end of the clip.
    m_time = m_pitch < 0 ? clip.length() : 0.0;
    Log("play clip " + clip.name + " volume " + Number(m_volume) + " pitch " + Number(m_pitch) +
        (loop ? " loop" : ""));
}

void AudioSource::PlayDelayed(float delay) {
    Play();
    // Play resets m_delay and may refuse to start, so the delay is set after it. The source counts
    // as playing while it waits.
    if (m_playing) m_delay = std::max(0.0f, delay);
}

void AudioSource::Stop() {
    if (!m_playing && m_oneShots.empty()) return;
    m_playing = m_paused = false;
    m_time = 0;
    m_oneShots.clear();
    Log("stop " + clip.name);
}

void AudioSource::Pause() {
    if (!m_playing || m_paused) return;
    m_paused = true;
    Log("pause " + clip.name);
}

void AudioSource::UnPause() {
    if (!m_paused) return;
    m_paused = false;
    Log("unpause " + clip.name);
}

void AudioSource::SetTime(float seconds) {
    const float len = clip.length();
    m_time = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(len));
}

void AudioSource::PlayOneShot(const AudioClip& shot, float volumeScale) {
    if (shot.empty()) {
        core::LogWarning("PlayOneShot on '" + gameObject().name() + "' was called with no clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        core::LogWarning("Can not play a disabled audio source on '" + gameObject().name() + "'");
        return;
    }
    // The lifetime is fixed here, so later pitch changes do not affect it. A 3 second shot at
    // pitch -1.5 lasts 2 seconds; pitch 0 counts as 1 to avoid dividing by zero.
    const double speed = std::fabs(m_pitch) > 0 ? std::fabs(m_pitch) : 1.0;
    m_oneShots.push_back(shot.length() / speed);
    Log("one shot " + shot.name + " volume " + Number(m_volume * volumeScale));
}

void AudioSource::PlayClipAtPoint(const AudioClip& shot, Vector3 position, float volume) {
    if (shot.empty()) return;
    World& w = World::Current();
    GameObject& o = w.CreateGameObject("One shot audio");
    o.transform().SetPosition(position);
    auto& source = o.AddComponent<AudioSource>();
    source.clip = shot;
    source.spatialBlend = 1;
    source.SetVolume(volume);
    source.Play();
    // The new source keeps its default pitch of 1, so the clip length is also its playing time.
    w.Destroy(o, shot.length());
}

void AudioSource::Advance(double dt) {
    // One-shots run down before the pause and delay checks, so neither holds them back.
    if (!m_oneShots.empty()) {
        for (double& r : m_oneShots) r -= dt;
        std::erase_if(m_oneShots, [](double r) { return r <= 1e-9; });
    }
    if (!m_playing || m_paused) return;
    if (m_delay > 0) {
        // Only the time left after the delay moves the clip: with 0.3 s of delay and a 0.5 s
        // frame, it advances by 0.2 s.
        const double used = std::min(m_delay, dt);
        m_delay -= used;
        dt -= used;
        if (dt <= 0) return;
    }
    const double len = clip.length();
    m_time += dt * m_pitch;
    // Returning here keeps a zero length out of fmod below. A non-looping clip stops without an
    // "end" entry.
    if (len <= 0) {
        if (!loop) {
            m_playing = false;
            m_time = 0;
        }
        return;
    }
    if (m_time >= len - 1e-9 || m_time < 0) {
        if (loop) {
            // The inner fmod can be negative when playing backwards, so len is added and the
            // result wrapped again. With len 2, a time of -0.5 becomes 1.5 and 2.5 becomes 0.5.
            m_time = std::fmod(std::fmod(m_time, len) + len, len);
        } else {
            m_playing = false;
            m_time = 0;
            Log("end " + clip.name);
        }
    }
}

float AudioListener::volume() {
    return kListener->volume;
}
void AudioListener::SetVolume(float v) {
    if (std::isfinite(v)) kListener->volume = std::clamp(v, 0.0f, 1.0f);
}
bool AudioListener::pause() {
    return kListener->paused;
}
void AudioListener::SetPause(bool paused) {
    kListener->paused = paused;
}

}  // namespace eng
