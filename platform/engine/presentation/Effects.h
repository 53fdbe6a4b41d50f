#pragma once
// Particles, lines and trails: their settings and a running count of what they would show.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class ParticleSystem final : public Behaviour {
public:
    struct MainModule {
        float duration = 5;
        bool loop = true;
        bool playOnAwake = true;
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        Color startColor = Color::white;
        int maxParticles = 1000;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;  // particles per second
    };
    MainModule main;
    EmissionModule emission;

    void Play();
    void Stop();  // stops emitting; live particles run out
    void Pause();
    void Clear();
    void Emit(int count);
    // Changes the emission rate (recorded in the presentation log).
    void SetEmissionRate(float rate);

    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_playing && !m_stopping; }
    bool isPaused() const { return m_paused; }
    bool isStopped() const { return !m_playing && !m_paused; }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    uint64_t totalEmitted() const { return m_totalEmitted; }
    float time() const { return static_cast<float>(m_time); }

    void Advance(double dt);

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    void Spawn(int count);
    void Log(std::string text) const;
    bool m_playing = false;
    bool m_stopping = false;
    bool m_paused = false;
    double m_time = 0;
    double m_emitCarry = 0;
    uint64_t m_totalEmitted = 0;
    std::vector<double> m_particles;  // remaining lifetime of each live particle
};

class LineRenderer final : public Behaviour {
public:
    bool useWorldSpace = true;
    float startWidth = 1;
    float endWidth = 1;
    float widthMultiplier = 1;
    Color startColor = Color::white;
    Color endColor = Color::white;
    bool loop = false;

    int positionCount() const { return static_cast<int>(m_positions.size()); }
    void SetPositionCount(int count);               // negative counts are taken as 0
    void SetPosition(int index, Vector3 position);  // out of range: an error line, nothing changes
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& positions) { m_positions = positions; }
    const std::vector<Vector3>& Positions() const { return m_positions; }

private:
    std::vector<Vector3> m_positions;
};

// Leaves a line of the object's past positions, each kept for `time` seconds.
class TrailRenderer final : public Behaviour {
public:
    float time = 5;
    float startWidth = 1;
    float endWidth = 1;
    float minVertexDistance = 0.1f;
    bool emitting = true;
    bool autodestruct = false;

    int positionCount() const { return static_cast<int>(m_points.size()); }
    Vector3 GetPosition(int index) const;
    void Clear() {
        m_points.clear();
        m_emittedAny = false;
    }
    void AddPosition(Vector3 position);

    void Advance(double now);

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    struct Point {
        Vector3 position;
        double born;
    };
    std::vector<Point> m_points;
    Vector3 m_lastEmitted;
    bool m_emittedAny = false;
};

}  // namespace eng
