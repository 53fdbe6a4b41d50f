/*
 * Drives several worlds from one shared clock.
 */
#include "platform/engine/Host.h"

#include <exception>

namespace eng {

World& Host::CreateWorld(WorldOptions options) {
    m_worlds.push_back(std::make_unique<World>(std::move(options)));
    return *m_worlds.back();
}

void Host::Step(double dt) {
    // The clock moves first, so tickers see the time this step ends at.
    m_now += dt;
    for (auto& t : m_tickers) t(m_now);
    for (auto& w : m_worlds) {
        // One world's failure never stops the others.
        w->Guard("a world step", [&] { w->Step(dt); });
    }
}

void Host::Run(double seconds, double dt) {
    if (!(dt > 0)) return;
    const double end = m_now + seconds;
    // The half step absorbs rounding: one second at 0.1 gives ten steps, even if the sum lands
    // just below 1.
    while (m_now + dt * 0.5 < end) {
        Step(dt);
        for (auto& w : m_worlds)
            if (w->QuitRequested()) return;
    }
}

}  // namespace eng
