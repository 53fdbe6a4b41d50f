#pragma once
// The common part of every player weapon: its catalogue entry and magazine state.
#include "game/core/kx_GameBehaviour.h"
#include "game/core/kx_GameData.h"

class kx_GunBase : public kx_GameBehaviour {
public:
    kx_GunInfo Info;  // the catalogue entry of GunID, copied at set-up
    int GunID = 0;
    int bulletsLeft = 0;
    bool isAimed = false;
    bool isFiring = false;
};
