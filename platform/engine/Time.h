#pragma once
// The world clock. Kept in double; inside a physics step deltaTime() is the step length.
#include <cstdint>

namespace eng {

struct TimeState {
    double time = 0;       // scaled time at the start of this frame (or of this physics step)
    double deltaTime = 0;  // scaled frame time (the step length inside a physics step)
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double fixedTime = 0;  // time of the last physics step
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 1.0 / 3.0;
    double timeScale = 1;
    double frameTime = 0;  // scaled time of the frame (restored after physics steps)
    double frameDeltaTime = 0;
    uint64_t frameCount = 0;
    uint64_t physicsStepCount = 0;
    bool inFixedStep = false;
};

// Reads the clock of the current world.
struct Time {
    static double time();
    static double deltaTime();
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double realtimeSinceStartup();  // unscaled host time of this world
    static double fixedDeltaTime();
    static double fixedTime();
    static double timeScale();
    static void SetTimeScale(double scale);
    static uint64_t frameCount();
    static bool inFixedTimeStep();
};

}  // namespace eng
