#pragma once
// The team and in-match menu of a map scene: joining a team by hand or automatically, suicide,
// leaving, spectating, the pause, scoreboard and class keys, and the free-for-all leader.
#include <string>
#include <vector>

#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/input/KeyCode.h"
#include "platform/net/engine/NetworkCallbacks.h"

class kx_SpectatorCamera;

class kx_RoomMenu : public kx_NetworkHelper, public net::NetworkCallbacks {
public:
    // Class-level, per world: the class chosen for the next spawn.
    static PlayerClass& ChosenClass();

    bool isPlaying = false;
    bool isFinish = false;
    bool showMenu = true;
    bool SpectatorMode = false;
    bool AutoTeamSelection = false;
    bool CanSpawn = false;
    bool AlredyAuto = false;
    eng::KeyCode ScoreboardKey = eng::KeyCode::N;
    eng::KeyCode PauseMenuKey = eng::KeyCode::Escape;
    eng::KeyCode ChangeClassKey = eng::KeyCode::M;
    bool RotateCamera = true;
    float CameraRotationSpeed = 5;
    float DelayLeave = 1.5f;
    std::vector<net::Player> FFAPlayerSort;
    std::string PlayerStar;
    GameMode Mode = GameMode::TDM;
    eng::Ref<kx_SpectatorCamera> SpectatorCamera;

    static kx_RoomMenu* Instance();

    void Start() override;
    void OnUpdate() override;
    void OnLeftRoom() override;

    void JoinTeam(int id);
    // The change-team button is offered: the settings allow it, the mode has teams, teams are
    // chosen by hand, and the player has changed at most MaxChangeTeamTimes times.
    bool CanOfferChangeTeam();
    void AutoTeam();
    void Suicide();
    void LeftOfRoom();
    void OnSpectator(bool active);
    bool isPaused() const;
    std::string GetPlayerStar();
    int GetPlayerInDeltaCount() const;
    int GetPlayerInReconCount() const;
    std::vector<net::Player> GetPlayerList() const;
    // Rebuilds the free-for-all leader list, most kills first.
    void SortFFA();
};
