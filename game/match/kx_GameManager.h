#pragma once
// The match of a map scene: its state, waiting for players, the local player's body (spawning,
// removal, respawn after a death), the spawn points, the registry of the bodies in the scene, the
// battle-royale survivor count, and the reactions to players entering and leaving and to a new
// master client. One per map scene, reached through Instance.
#include <optional>
#include <string>
#include <vector>

#include "game/match/MatchState.h"
#include "game/match/SceneActors.h"
#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class Camera;
class GameObject;
class Transform;
}  // namespace eng
class kx_PlayerSelectorInfo;
class kx_SpawnPoint;

class kx_GameManager : public kx_NetworkHelper, public net::RpcReceiver, public net::NetworkCallbacks {
public:
    // Class-level state, per world: it lives as long as the scene's game manager says.
    struct ClassState {
        int m_view = -1;       // the local body's view id
        bool isAlive = false;  // the local body is alive
        int SuicideCount = 0;  // in this map scene
        bool Joined = false;   // the local player has spawned at least once in this scene
    };
    static ClassState& Class();

    int Headshots = 0;
    eng::Ref<eng::GameObject> OurPlayer;
    eng::Ref<eng::GameObject> m_RoomCamera;  // the overview camera
    eng::Ref<eng::Camera> CameraRendered;
    bool DrawSpawnPoints = true;
    std::vector<eng::Ref<kx_SpawnPoint>> AllSpawnPoints, ReconSpawnPoint, DeltaSpawnPoint;
    int currentReconSpawnPoint = 0, currentDeltaSpawnPoint = 0;
    bool EnterInGamePlay = false;
    bool GameFinish = false;
    std::vector<SceneActors> OthersActorsInScene;
    SceneActors LocalActor;
    MatchState GameMatchState = MatchState::Starting;
    Team LocalPlayerTeam = Team::None;
    int WaitingPlayersAmount = 0;
    float StartPlayTime = 0;
    int TotalPlayer = 0, Dead = 0, TeamAlive = 0;
    bool m_LocalWin = false;

    static kx_GameManager* Instance();

    void Awake() override;
    void OnDestroy() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;

    // --- match state (master client only sends)
    void SetGameState(MatchState state);
    bool WaitForPlayers(int MinPlayers);
    void CheckPlayersInMatch();
    void RPCMatchState(MatchState state, const net::NetworkMessageInfo& info);
    void RPCSyncGame(MatchState state, const net::NetworkMessageInfo& info);
    // A kill for `team` in TDM: the master adds it to the team's room score, the one writer of it.
    void AddTeamKill(Team team);
    void RpcTeamKill(Team team, const net::NetworkMessageInfo& info);

    // --- the local body
    // The single entry for giving the local player a body; `m_CustomPos` overrides the spawn point.
    void SpawnPlayer(Team t_team, const eng::Transform* m_CustomPos = nullptr);
    void SpawnPlayerIfAlreadyInstanced();
    void SpawnSelectedPlayer(const kx_PlayerSelectorInfo& info, Team t_team,
                             const eng::Transform* m_CustomPos);
    void SpawnPlayerModel(Team t_team, const eng::Transform* m_CustomPos);
    void DestroyPlayer(bool ActiveCamera);
    float PlayedTime() const;
    bool isEnterinGamePlay() const { return EnterInGamePlay; }

    // --- spawn points
    void RegisterSpawnPoint(kx_SpawnPoint& point);
    void UnregisterSpawnPoint(kx_SpawnPoint& point);
    // A random point of the list scattered by its SpawnSpace; false (with an error line) when the
    // list holds no live point.
    bool GetSpawn(const std::vector<eng::Ref<kx_SpawnPoint>>& list, eng::Vector3& position,
                  eng::Quaternion& rotation);
    eng::Transform* GetAnSpawnPoint();
    eng::Transform* GetAnTeamSpawnPoint(Team team, bool sequencial);
    std::vector<eng::Ref<kx_SpawnPoint>>& SpawnListOf(Team team);

    // --- the registry of bodies
    void OnRemoteActorChange(eng::Transform& trans, bool spawning, bool isRealPlayer);
    eng::Transform* FindActor(int ViewID);
    eng::Transform* FindActorOfPlayer(int32_t actorNumber);
    eng::Transform* FindActor(const std::string& actorName);

    // --- battle royale
    void IncreaseDeath(const net::Player& player);
    void SetRoundData();
    bool LocalWin();
    int AlivePlayers() const { return TotalPlayer - Dead; }
    void RefreshSurvivorText();

    // --- room callbacks
    void OnPlayerEnteredRoom(const net::Player& player) override;
    void OnPlayerLeftRoom(const net::Player& player) override;
    void OnMasterClientSwitched(const net::Player& newMaster) override;
    void OnDisconnected(net::DisconnectCause cause) override;
    // Quitting the game leaves the room service.
    void OnApplicationQuit() override;
    void OnPlayerPropertiesUpdate(const net::Player& player, const net::Table& changed) override;

private:
    // The local body from `templateName` at a spawn point of the team (or `m_CustomPos`).
    eng::GameObject* SpawnLocalBody(const std::string& templateName, Team t_team,
                                    const eng::Transform* m_CustomPos);
    void OnLocalDeath();
    eng::Task RespawnTask();
    void ShowRoomCamera(bool show);
};
