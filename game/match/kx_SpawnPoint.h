#pragma once
// A spawn marker of a map. While enabled it is listed with the game manager: Delta, Recon, or the
// common list for any other team.
#include "game/core/GameTypes.h"
#include "platform/engine/Component.h"

class kx_SpawnPoint : public eng::Behaviour {
public:
    Team m_Team = Team::All;
    float SpawnSpace = 3;  // radius of the random scatter around the point

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
};
