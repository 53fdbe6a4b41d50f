#pragma once
// The per-mode set-up of a map scene, the round's kill or score goal, and the winner's name.
#include <string>

#include "game/match/kx_NetworkHelper.h"
#include "platform/net/engine/NetworkCallbacks.h"

class kx_RoomSettings : public kx_NetworkHelper, public net::NetworkCallbacks {
public:
    int Team_1_Score = 0, Team_2_Score = 0;
    GameMode m_GameMode = GameMode::TDM;
    int MaxKills = 0;
    eng::Ref<eng::GameObject> CoverPointObjects;  // the map's cover-point objects (CP only)

    static kx_RoomSettings* Instance();

    void Start() override;
    void OnUpdate() override;
    void OnRoomPropertiesUpdate(const net::Table& changed) override;

    // Resets the round's room and player properties: the master the team scores, each peer its own
    // kills, deaths and score.
    void ResetRoom();
    void GetRoomInfo();
    void CheckScore();
    std::string GetWinnerName();
    // The player with most kills (the local player when the room lists nobody).
    const net::Player* PlayerStar();
};
