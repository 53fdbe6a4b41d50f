/*
 * Each static accessor looks up the current world on every call and reads a field of its clock, so
 * results follow whichever world is current. Only SetTimeScale writes to that clock.
 */
#include "platform/engine/Time.h"

#include "platform/engine/World.h"

namespace eng {

double Time::time() {
    return World::Current().Time().time;
}
double Time::deltaTime() {
    return World::Current().Time().deltaTime;
}
double Time::unscaledTime() {
    return World::Current().Time().unscaledTime;
}
double Time::unscaledDeltaTime() {
    return World::Current().Time().unscaledDeltaTime;
}
double Time::realtimeSinceStartup() {
    return World::Current().Time().unscaledTime;
}
double Time::fixedDeltaTime() {
    return World::Current().Time().fixedDeltaTime;
}
double Time::fixedTime() {
    return World::Current().Time().fixedTime;
}
double Time::timeScale() {
    return World::Current().Time().timeScale;
}
void Time::SetTimeScale(double scale) {
    // Negative scales are clamped, so -0.5 is stored as 0; there is no upper limit here.
    World::Current().MutableTime().timeScale = scale < 0 ? 0 : scale;
}
uint64_t Time::frameCount() {
    return World::Current().Time().frameCount;
}
bool Time::inFixedTimeStep() {
    return World::Current().Time().inFixedStep;
}

}  // namespace eng
