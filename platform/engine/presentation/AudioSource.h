#pragma once
// A sound player with real timing: a clip plays for its length (over the pitch) and then stops,
// unless it loops. Nothing is heard; every play and stop goes to the presentation log.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/presentation/Clips.h"

namespace eng {

class AudioSource final : public Behaviour {
public:
    AudioClip clip;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0;  // 0 flat, 1 fully positional
    float minDistance = 1;
    float maxDistance = 500;

    float volume() const { return m_volume; }
    void SetVolume(float v);  // clamped to [0, 1]
    float pitch() const { return m_pitch; }
    void SetPitch(float p);  // clamped to [-3, 3]

    void Play();
    void PlayDelayed(float delay);
    void Stop();
    void Pause();
    void UnPause();
    // Plays `clip` over whatever plays, without changing `clip` or isPlaying.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1);
    // A temporary object at `position` that plays `clip` once and removes itself.
    static void PlayClipAtPoint(const AudioClip& clip, Vector3 position, float volume = 1);

    bool isPlaying() const { return m_playing && !m_paused; }
    bool isPaused() const { return m_paused; }
    float time() const { return static_cast<float>(m_time); }
    void SetTime(float seconds);
    int ActiveOneShots() const { return static_cast<int>(m_oneShots.size()); }

    // Advances playback (the PresentationSystem calls it once per frame).
    void Advance(double dt);

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    void Log(std::string text) const;
    float m_volume = 1;
    float m_pitch = 1;
    bool m_playing = false;
    bool m_paused = false;
    double m_time = 0;
    double m_delay = 0;
    std::vector<double> m_oneShots;  // remaining seconds of each one-shot
};

// The ears of the scene; the master volume belongs to the world.
class AudioListener final : public Behaviour {
public:
    static float volume();
    static void SetVolume(float v);  // clamped to [0, 1]
    static bool pause();
    static void SetPause(bool paused);
};

}  // namespace eng
