#pragma once
// Steps several worlds in turn on one thread (tests, kx play with several peers).
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/World.h"

namespace eng {

class Host {
public:
    World& CreateWorld(WorldOptions options);
    // Advances the host clock, runs the tickers, then steps every world once by dt.
    void Step(double dt);
    // Steps until `seconds` of host time have passed (or a world asks to quit).
    void Run(double seconds, double dt);
    double Now() const { return m_now; }
    const std::vector<std::unique_ptr<World>>& Worlds() const { return m_worlds; }
    // Called with the host time before the worlds of each step (in-process transports use it).
    void AddTicker(std::function<void(double now)> ticker) { m_tickers.push_back(std::move(ticker)); }

private:
    std::vector<std::unique_ptr<World>> m_worlds;
    std::vector<std::function<void(double)>> m_tickers;
    double m_now = 0;
};

}  // namespace eng
