#pragma once
// The free-flying camera of spectator mode: mouse look, movement on the "Vertical" and
// "Horizontal" axes (faster with Shift, slower with Control), Q and E to climb and sink, Space to
// free the cursor. Runs while the team menu keeps it enabled.
#include "game/core/kx_GameBehaviour.h"

class kx_SpectatorCamera : public kx_GameBehaviour {
public:
    float cameraSensitivity = 90;
    float climbSpeed = 4;
    float normalMoveSpeed = 10;
    float slowMoveFactor = 0.25f;
    float fastMoveFactor = 3;
    float rotationX = 0, rotationY = 0;  // degrees

    void OnEnable() override;
    void OnUpdate() override;
    // Back to looking straight ahead (on each activation of spectator mode).
    void ResetRotation();
};
