/*
 * Simulates particle systems and trails as bookkeeping: remaining lifetimes and timestamped
 * points, advanced by Advance. Particle systems and trails join their world's lists at Awake,
 * while LineRenderer just stores positions. ParticleSystem moves between playing, stopping and
 * paused through three flags, and its play, stop, pause, emit and rate calls are recorded in the
 * presentation log.
 */
#include "platform/engine/presentation/Effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/presentation/PresentationLog.h"
#include "platform/engine/presentation/PresentationSystems.h"

namespace eng {
namespace {
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

void ParticleSystem::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake) {
        PresentationObjects::Join(*this, PresentationObjects::Of(world()).particles);
    } else if (event == LifecycleEvent::Enable) {
        if (main.playOnAwake && !m_playing) Play();
    }
}

void ParticleSystem::Log(std::string text) const {
    PresentationLog::Record(*this, "ParticleSystem", std::move(text));
}

void ParticleSystem::Play() {
    // Resuming keeps the clock, the emission carry and any pending stop, so a system paused while
    // running out goes on running out.
    if (m_paused) {
        m_paused = false;
        m_playing = true;
        Log("play");
        return;
    }
    // Playing again during a stop restarts the clock and emission, but particles still alive
    // remain.
    if (m_playing && !m_stopping) return;
    m_playing = true;
    m_stopping = false;
    m_time = 0;
    m_emitCarry = 0;
    Log("play");
}

void ParticleSystem::Stop() {
    if (!m_playing && !m_paused) return;
    m_stopping = true;
    m_paused = false;
    // With live particles the system stays playing until Advance sees the last one expire.
    if (m_particles.empty()) m_playing = false;
    Log("stop");
}

void ParticleSystem::Pause() {
    if (!m_playing) return;
    m_paused = true;
    m_playing = false;
    Log("pause");
}

void ParticleSystem::Clear() {
    m_particles.clear();
}

void ParticleSystem::Spawn(int count) {
    // Particles beyond maxParticles are dropped, not queued: with 998 alive and a limit of 1000, a
    // request for 5 adds 2.
    for (int i = 0; i < count && static_cast<int>(m_particles.size()) < main.maxParticles; ++i) {
        m_particles.push_back(main.startLifetime);
        ++m_totalEmitted;
    }
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    Spawn(count);
    // Logs the requested count, even if the limit let fewer through. Emit works whether or not the
    // system is playing.
    Log("emit " + std::to_string(count));
}

void ParticleSystem::SetEmissionRate(float rate) {
    if (!std::isfinite(rate) || rate < 0) {
        core::LogWarning("Emission rate of '" + gameObject().name() + "' must be finite and not negative");
        return;
    }
    emission.rateOverTime = rate;
    Log("rate " + Number(rate));
}

void ParticleSystem::Advance(double dt) {
    if (m_paused) return;
    // Particles age even when the system is not playing, so those from Emit on a stopped system
    // still expire; only a pause freezes them.
    for (double& life : m_particles) life -= dt;
    std::erase_if(m_particles, [](double life) { return life <= 1e-9; });
    if (!m_playing) return;
    if (m_stopping) {
        if (m_particles.empty()) m_playing = false;
        return;
    }
    m_time += dt;
    if (emission.enabled && emission.rateOverTime > 0) {
        // The fraction carries over between steps: at rate 10 and steps of 0.25 s, the first gives
        // 2.5, spawns 2 and keeps 0.5, and the second reaches 3 and spawns 3. The small tolerance
        // stops rounding error from delaying a particle by a step.
        m_emitCarry += dt * emission.rateOverTime;
        const int n = static_cast<int>(std::floor(m_emitCarry + 1e-9));
        m_emitCarry -= n;
        Spawn(n);
    }
    // Checked after spawning, so the step that reaches the duration still emits.
    if (!main.loop && m_time >= main.duration) {
        m_stopping = true;
        if (m_particles.empty()) m_playing = false;
    }
}

// ------------------------------------------------------------------------------------------------

void LineRenderer::SetPositionCount(int count) {
    m_positions.resize(static_cast<size_t>(std::max(0, count)));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount()) {
        core::LogError("LineRenderer on '" + gameObject().name() + "': position " + std::to_string(index) +
                       " out of range");
        return;
    }
    m_positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return m_positions[static_cast<size_t>(index)];
}

// ------------------------------------------------------------------------------------------------

void TrailRenderer::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake)
        PresentationObjects::Join(*this, PresentationObjects::Of(world()).trails);
}

Vector3 TrailRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return m_points[static_cast<size_t>(index)].position;
}

void TrailRenderer::AddPosition(Vector3 position) {
    // Stamped with world time, so the value passed to Advance must run on the same clock for
    // points to expire correctly.
    m_points.push_back({position, world().Time().time});
    m_lastEmitted = position;
    m_emittedAny = true;
}

void TrailRenderer::Advance(double now) {
    // Old points go before a new one is added, so a trail with time 0 still holds the point added
    // in this step.
    std::erase_if(m_points, [&](const Point& p) { return now - p.born >= time; });
    if (emitting) {
        // A point is added once the object has moved far enough from the last one added.
        const Vector3 p = transform().position();
        // The first point after a start or Clear is added regardless of distance, as there is no
        // earlier one to measure from.
        if (!m_emittedAny || (p - m_lastEmitted).magnitude() >= minVertexDistance) {
            m_points.push_back({p, now});
            m_lastEmitted = p;
            m_emittedAny = true;
        }
    }
    // Destroys the whole game object, and only once emitting is off and the last point has
    // expired; an emitting trail is never removed here.
    if (autodestruct && !emitting && m_points.empty()) world().Destroy(gameObject());
}

}  // namespace eng
