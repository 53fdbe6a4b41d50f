/*
 * Runs the match on each peer: its state, the local body, the spawn points, the list of other
 * bodies and the survivor count. The master decides state and team scores and sends them by RPC,
 * while the other peers ask or follow. A local death starts a respawn task that ends in
 * SpawnPlayer, which picks a body directly or through the selector and places it at a registered
 * spawn point. Subscriptions made in Awake are undone in OnDestroy, and most lookups of other
 * objects allow for null.
 */
#include "game/match/kx_GameManager.h"

#include <cmath>

#include "game/core/kx_GameData.h"
#include "game/core/kx_UtilityHelper.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchRecord.h"
#include "game/match/MatchTexts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_PlayerSelector.h"
#include "game/match/kx_RoomMenu.h"
#include "game/match/kx_RoundTime.h"
#include "game/match/kx_SpawnPoint.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {

const eng::SceneInstance<kx_GameManager> s_instance;
// This state is held per world and not in the object, so it can outlast one manager; Awake
// therefore resets it.
const eng::WorldLocal<kx_GameManager::ClassState> s_class;

// Drops references whose object is gone, so that a random or sequential index picks a live point.
void Prune(std::vector<eng::Ref<kx_SpawnPoint>>& list) {
    std::erase_if(list, [](const eng::Ref<kx_SpawnPoint>& p) { return !p; });
}

}  // namespace

kx_GameManager::ClassState& kx_GameManager::Class() {
    return s_class.Get();
}

kx_GameManager* kx_GameManager::Instance() {
    return s_instance.Get(true);
}

void kx_GameManager::Awake() {
    s_instance.Set(this);
    Class().Joined = false;
    Class().SuicideCount = 0;
    // A provisional start; SpawnSelectedPlayer sets it again when the player first enters play.
    StartPlayTime = static_cast<float>(eng::Time::time());
    LocalActor.isRealPlayer = true;
    if (auto* ui = kx_UIReferences::Instance()) ui->ShowCrosshair(false);
    TotalPlayer = static_cast<int>(net::Network::Players().size());
    // These handlers capture this, so OnDestroy must remove them or a later event would call into
    // a destroyed manager.
    kx_EventHandler::RemoteActorsChange().Subscribe(
        this,
        [this](eng::Transform& t, bool spawning, bool real) { OnRemoteActorChange(t, spawning, real); });
    kx_EventHandler::OnLocalPlayerDeath().Subscribe(this, [this] { OnLocalDeath(); });
    if (isConnected()) {
        net::Network::SetPaused(false);  // the scene is here: queued messages may flow
        RefreshSurvivorText();
    }
    // Records the starting state, since the RPC handlers append an entry only when the state
    // changes.
    MatchRecord::Current().states.push_back({eng::Time::time(), GameMatchState});
}

void kx_GameManager::OnDestroy() {
    kx_EventHandler::RemoteActorsChange().UnsubscribeOwner(this);
    kx_EventHandler::OnLocalPlayerDeath().UnsubscribeOwner(this);
}

void kx_GameManager::RegisterRpcs(net::RpcTable& rpcs) {
    rpcs.Add("RPCMatchState", &kx_GameManager::RPCMatchState, net::RpcRule::MasterOnly);
    rpcs.Add("RPCSyncGame", &kx_GameManager::RPCSyncGame, net::RpcRule::MasterOnly);
    // Any peer may report a kill, so the handler itself checks the game mode and the sender's
    // team.
    rpcs.Add("RpcTeamKill", &kx_GameManager::RpcTeamKill, net::RpcRule::Anyone);
}

void kx_GameManager::AddTeamKill(Team team) {
    // Players without a team have no team score to raise.
    if (team != Team::Delta && team != Team::Recon) return;
    if (net::Network::IsMasterClient()) {
        PlayerProperties::SetTeamScore(net::Network::Room(), team);
    } else if (net::NetworkView* view = GetNetworkView(gameObject())) {
        view->Rpc("RpcTeamKill", net::RpcTarget::MasterClient, team);
    }
}

void kx_GameManager::RpcTeamKill(Team team, const net::NetworkMessageInfo& info) {
    // Only the master writes team scores, so kills reported at once by several peers all count.
    if (!net::Network::IsMasterClient() || GetGameMode() != GameMode::TDM) return;
    // A sender can add points only to the team it belongs to.
    if (PlayerProperties::GetPlayerTeam(net::Network::FindPlayer(info.sender)) != team) return;
    PlayerProperties::SetTeamScore(net::Network::Room(), team);
}

// --- match state

void kx_GameManager::SetGameState(MatchState state) {
    // Calls on other peers do nothing, which lets shared code such as WaitForPlayers call this
    // everywhere. The master's own GameMatchState also changes in the RPC handler and not here.
    if (!net::Network::IsMasterClient()) return;
    if (net::NetworkView* view = GetNetworkView(gameObject()))
        view->Rpc("RPCMatchState", net::RpcTarget::All, state);
}

void kx_GameManager::RPCMatchState(MatchState state, const net::NetworkMessageInfo& info) {
    if (!info.senderIsMaster && !info.isLocal) return;
    // Compared before the assignment, so a repeated state leaves no second entry in the record.
    if (state != GameMatchState) MatchRecord::Current().states.push_back({eng::Time::time(), state});
    GameMatchState = state;
}

// Sent by the master to one newcomer from OnPlayerEnteredRoom, to bring it to the current match
// state.
void kx_GameManager::RPCSyncGame(MatchState state, const net::NetworkMessageInfo& info) {
    if (!info.senderIsMaster) return;
    core::LogMessage(std::string("Game sync by master, match state: ") + ToString(state));
    if (state != GameMatchState) MatchRecord::Current().states.push_back({eng::Time::time(), state});
    GameMatchState = state;
    // The state is stored first so that the timer's Init can already read it.
    if (!net::Network::IsMasterClient())
        if (kx_RoundTime* rt = kx_RoundTime::Instance()) rt->Init();
}

// Returns true while the match has to wait. With MinPlayers 2, four players all in Delta still
// wait, because a team mode needs someone on both sides.
bool kx_GameManager::WaitForPlayers(int MinPlayers) {
    const auto& players = net::Network::Players();
    bool enough = static_cast<int>(players.size()) >= MinPlayers;
    if (enough && !isOneTeamMode()) {
        enough = !PlayerProperties::GetPlayersInTeam(players, Team::Delta).empty() &&
                 !PlayerProperties::GetPlayersInTeam(players, Team::Recon).empty();
    }
    if (enough) return false;
    // Kept for CheckPlayersInMatch, which compares later player counts with it.
    WaitingPlayersAmount = MinPlayers;
    SetGameState(MatchState::Waiting);
    return true;
}

void kx_GameManager::CheckPlayersInMatch() {
    kx_RoundTime* rt = kx_RoundTime::Instance();
    // Leaves once the timer is initialized or the state has moved on, so later team changes do not
    // start the match again.
    if ((rt && rt->Initialized) || GameMatchState != MatchState::Waiting) return;
    const auto& players = net::Network::Players();
    const int count = static_cast<int>(players.size());
    kx_UIReferences* ui = kx_UIReferences::Instance();
    if (count < WaitingPlayersAmount) {
        if (ui) ui->SetWaitingPlayersText(core::Format(MatchTexts::WaitingPlayers(), count, 2), true);
        return;
    }
    if (!isOneTeamMode() && (PlayerProperties::GetPlayersInTeam(players, Team::Delta).empty() ||
                             PlayerProperties::GetPlayersInTeam(players, Team::Recon).empty())) {
        if (ui) ui->SetWaitingPlayersText(MatchTexts::Localized(128), true);
        return;
    }
    // One peer starts the clock for everyone; the others reach this point too but send nothing.
    if (net::Network::IsMasterClient() && rt) {
        rt->GetTime(true);
        if (net::NetworkView* view = GetNetworkView(rt->gameObject()))
            view->Rpc("RpcStartTime", net::RpcTarget::AllBuffered, 3);
    }
    // Needs no master test here, because SetGameState makes its own.
    SetGameState(MatchState::Starting);
}

void kx_GameManager::OnPlayerPropertiesUpdate(const net::Player& player, const net::Table& changed) {
    // Other property changes, such as scores, cannot affect whether the teams are filled.
    if (!changed.Contains(PropertiesKeys::TeamKey)) return;
    if (PlayerProperties::GetPlayerTeam(&player) != Team::None) {
        CheckPlayersInMatch();
    } else if (GameMatchState == MatchState::Waiting) {
        if (auto* ui = kx_UIReferences::Instance())
            ui->SetWaitingPlayersText(
                core::Format(MatchTexts::WaitingPlayers(), static_cast<int>(net::Network::Players().size()),
                             WaitingPlayersAmount),
                true);
    }
}

// --- the local body

void kx_GameManager::SpawnPlayer(Team t_team, const eng::Transform* m_CustomPos) {
    kx_RoomMenu* menu = kx_RoomMenu::Instance();
    if (menu && menu->SpectatorMode) return;
    // The old body goes first, so the player never owns two, and the reference is cleared even if
    // no new body follows.
    if (eng::GameObject* body = OurPlayer.Get()) net::Network::Destroy(*body);
    OurPlayer.Reset();
    // Once the game is finished no body is made, and the room camera takes over the view.
    if (GameFinish) {
        ShowRoomCamera(true);
        return;
    }
    net::Table team;
    team.Set(PropertiesKeys::TeamKey, net::Value(std::string(ToString(t_team))));
    // The team is published before the body is created, so the properties already name it when
    // spawning begins.
    net::Network::SetLocalPlayerProperties(team);
    LocalPlayerTeam = t_team;
    kx_PlayerSelector* selector = kx_PlayerSelector::Instance();
    if (!selector) {
        SpawnPlayerModel(t_team, m_CustomPos);
        return;
    }
    // An earlier choice is used again on respawn; a change of team opens the selection anew.
    if (selector->IsSelected() && !selector->isChangeOfTeam) {
        selector->SpawnSelected(m_CustomPos);
    } else {
        selector->OpenSelection(t_team);
    }
}

void kx_GameManager::SpawnPlayerIfAlreadyInstanced() {
    if (!OurPlayer) return;
    // The team comes from the player's properties, so the new body follows a team change made
    // since the last spawn.
    SpawnPlayer(PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer()), nullptr);
}

// Registering, removing and spawning share this mapping. A point whose team is neither Delta nor
// Recon goes to the general list, which also serves players without a team.
std::vector<eng::Ref<kx_SpawnPoint>>& kx_GameManager::SpawnListOf(Team team) {
    if (team == Team::Delta) return DeltaSpawnPoint;
    if (team == Team::Recon) return ReconSpawnPoint;
    return AllSpawnPoints;
}

namespace {

eng::GameObject* SpawnBody(const std::string& templateName, eng::Vector3 position, eng::Quaternion rotation) {
    if (templateName.empty()) {
        core::LogError("No body template to spawn");
        return nullptr;
    }
    // The spawn's service time travels with the body, so every peer counts its protection alike.
    return net::Network::Instantiate(templateName, position, rotation,
                                     net::Array{net::Value(net::Network::ServerTime())});
}

}  // namespace

eng::GameObject* kx_GameManager::SpawnLocalBody(const std::string& templateName, Team t_team,
                                                const eng::Transform* m_CustomPos) {
    eng::Vector3 position;
    eng::Quaternion rotation = eng::Quaternion::identity;
    // A custom position overrides the spawn points, so this path works even when the lists are
    // empty.
    if (m_CustomPos) {
        position = m_CustomPos->position();
        rotation = m_CustomPos->rotation();
    } else if (!GetSpawn(SpawnListOf(t_team), position, rotation)) {
        return nullptr;
    }
    eng::GameObject* body = SpawnBody(templateName, position, rotation);
    if (!body) return nullptr;
    // Set only after a successful spawn. FindActor and FindActorOfPlayer find the local body
    // through LocalActor, so both references must change together with OurPlayer.
    OurPlayer = eng::Ref<eng::GameObject>(body);
    LocalActor.Actor = eng::Ref<eng::Transform>(&body->transform());
    LocalActor.ActorView = eng::Ref<net::NetworkView>(GetNetworkView(*body));
    return body;
}

void kx_GameManager::SpawnSelectedPlayer(const kx_PlayerSelectorInfo& info, Team t_team,
                                         const eng::Transform* m_CustomPos) {
    eng::GameObject* body = SpawnLocalBody(info.Template.name, t_team, m_CustomPos);
    if (!body) return;
    LocalActor.Name = body->name();
    LocalActor.isAlive = true;
    ShowRoomCamera(false);
    kx_UIReferences* ui = kx_UIReferences::Instance();
    if (ui) ui->FadeIn();
    kx_UtilityHelper::LockCursor(true);
    // Joined is false until the first spawn, so the played time starts here once and respawns do
    // not reset it.
    if (!Class().Joined) StartPlayTime = static_cast<float>(eng::Time::time());
    Class().Joined = true;
    EnterInGamePlay = true;
    if (ui) ui->ShowPlayerHUD(true);
    // Raised after EnterInGamePlay and LocalActor are set, so subscribers see a body that is in
    // play.
    kx_EventHandler::PlayerLocalSpawnEvent();
    if (ui) ui->ShowCrosshair(true);
}

void kx_GameManager::SpawnPlayerModel(Team t_team, const eng::Transform* m_CustomPos) {
    kx_GameData* data = kx_GameData::Instance();
    if (!data) return;
    // Delta takes Player2 and each other team Player1. This is the path SpawnPlayer uses when the
    // scene has no selector.
    if (!SpawnLocalBody((t_team == Team::Delta ? data->Player2 : data->Player1).name, t_team, m_CustomPos))
        return;
    EnterInGamePlay = true;
    kx_EventHandler::PlayerLocalSpawnEvent();
}

void kx_GameManager::DestroyPlayer(bool ActiveCamera) {
    if (eng::GameObject* body = OurPlayer.Get()) net::Network::Destroy(*body);
    OurPlayer.Reset();
    EnterInGamePlay = false;
    ShowRoomCamera(ActiveCamera);
}

void kx_GameManager::ShowRoomCamera(bool show) {
    if (eng::GameObject* cam = m_RoomCamera.Get()) cam->SetActive(show);
}

float kx_GameManager::PlayedTime() const {
    return static_cast<float>(eng::Time::time()) - StartPlayTime;
}

void kx_GameManager::OnLocalDeath() {
    EnterInGamePlay = false;
    if (auto* ui = kx_UIReferences::Instance()) ui->ShowPlayerHUD(false);
    // In this mode the body stays out, so no respawn task is started.
    if (GetGameMode() == GameMode::BR) return;  // out until the round ends
    // A respawn still running is stopped first; otherwise two tasks would each spawn a body.
    StopTask("Respawn");
    StartTask(RespawnTask(), "Respawn");
}

eng::Task kx_GameManager::RespawnTask() {
    kx_GameData* data = kx_GameData::Instance();
    const double total = data ? data->PlayerRespawnTime : 5.0;
    // The wait has three equal parts. With a total of 6 seconds t is 2, the fade starts at 4 and
    // the spawn follows at 6.
    const double t = total / 3.0;
    const double start = eng::Time::time();
    bool faded = false;
    while (eng::Time::time() - start < 3 * t) {
        co_await eng::NextFrame();
        const double elapsed = eng::Time::time() - start;
        // Capped at 1 because the last frame can run past the end, which would make the count
        // negative. Halfway through 5 seconds the count shows 2.
        const double d = std::min(1.0, elapsed / total);
        if (auto* ui = kx_UIReferences::Instance())
            ui->SetRespawnCount(static_cast<int>(std::floor(total * (1.0 - d))), MatchTexts::Localized(38));
        if (!faded && elapsed >= 2 * t) {
            // The flag lets the fade start once, though its condition holds on each later frame.
            faded = true;
            kx_RoomMenu* menu = kx_RoomMenu::Instance();
            if (!(menu && menu->isFinish))
                if (auto* ui = kx_UIReferences::Instance()) ui->FinalFade(true, false, 0);
        }
    }
    // The team is read after the wait, so a change made while dead takes effect.
    SpawnPlayer(PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer()), nullptr);
    if (auto* ui = kx_UIReferences::Instance()) ui->OnKillCam(false, "", 0);
}

// --- spawn points

void kx_GameManager::RegisterSpawnPoint(kx_SpawnPoint& point) {
    // The list depends on m_Team, so a point must keep its team until it is unregistered, or the
    // removal would search the wrong list.
    auto& list = SpawnListOf(point.m_Team);
    for (auto& p : list)
        if (p.Get() == &point) return;
    list.emplace_back(&point);
}

void kx_GameManager::UnregisterSpawnPoint(kx_SpawnPoint& point) {
    auto& list = SpawnListOf(point.m_Team);
    std::erase_if(list, [&](const eng::Ref<kx_SpawnPoint>& p) { return !p || p.Get() == &point; });
}

bool kx_GameManager::GetSpawn(const std::vector<eng::Ref<kx_SpawnPoint>>& list, eng::Vector3& position,
                              eng::Quaternion& rotation) {
    // The list is const here and cannot be pruned, so live points are gathered in a separate
    // vector. On failure position and rotation stay untouched.
    std::vector<kx_SpawnPoint*> live;
    for (const auto& p : list)
        if (p) live.push_back(p.Get());
    if (live.empty()) {
        core::LogError("No spawn point to spawn at: the list is empty");
        return false;
    }
    core::Random& random = eng::World::Current().Random();
    kx_SpawnPoint* e = live[static_cast<size_t>(random.Range(0, static_cast<int>(live.size())))];
    const eng::Vector3 r = random.insideUnitSphere() * e->SpawnSpace;
    // The random offset spreads bodies in x and z only; with SpawnSpace 2 they land up to 2 units
    // away. Height is always 0.55 above the point.
    position = e->transform().position() + eng::Vector3{r.x, 0.55f, r.z};
    rotation = e->transform().rotation();
    return true;
}

eng::Transform* kx_GameManager::GetAnSpawnPoint() {
    Prune(AllSpawnPoints);
    if (AllSpawnPoints.empty()) {
        core::LogError("No spawn point to spawn at: the list is empty");
        return nullptr;
    }
    core::Random& random = eng::World::Current().Random();
    return &AllSpawnPoints[static_cast<size_t>(random.Range(0, static_cast<int>(AllSpawnPoints.size())))]
                ->transform();
}

eng::Transform* kx_GameManager::GetAnTeamSpawnPoint(Team team, bool sequencial) {
    auto& list = SpawnListOf(team);
    Prune(list);
    if (list.empty()) {
        core::LogError("No spawn point to spawn at: the list is empty");
        return nullptr;
    }
    const int n = static_cast<int>(list.size());
    if (!sequencial)
        return &list[static_cast<size_t>(eng::World::Current().Random().Range(0, n))]->transform();
    // Delta has its own cursor, and every other team shares the second one.
    int& cursor = team == Team::Delta ? currentDeltaSpawnPoint : currentReconSpawnPoint;
    // Advances before reading: with three points and a cursor of 0, the calls yield 1, 2, 0. The
    // remainder also brings the cursor back into range after pruning has shortened the list.
    cursor = (cursor + 1) % n;
    return &list[static_cast<size_t>(cursor)]->transform();
}

// --- the registry of bodies

void kx_GameManager::OnRemoteActorChange(eng::Transform& trans, bool spawning, bool isRealPlayer) {
    // The object name is the key, so names must be unique among bodies and stay the same across
    // respawns.
    const std::string& name = trans.gameObject().name();
    for (SceneActors& a : OthersActorsInScene) {
        if (a.Name != name) continue;
        if (spawning) {
            a.Actor = eng::Ref<eng::Transform>(&trans);
            a.ActorView = eng::Ref<net::NetworkView>(GetNetworkView(trans.gameObject()));
            a.isAlive = true;
        } else {
            // The entry is kept, and the next spawn under this name refreshes its references
            // instead of adding a second one.
            a.isAlive = false;
        }
        return;
    }
    // A body that disappears without ever having been listed needs no entry.
    if (!spawning) return;
    SceneActors a;
    a.Name = name;
    a.Actor = eng::Ref<eng::Transform>(&trans);
    a.ActorView = eng::Ref<net::NetworkView>(GetNetworkView(trans.gameObject()));
    a.isRealPlayer = isRealPlayer;
    a.isAlive = true;
    OthersActorsInScene.push_back(std::move(a));
}

eng::Transform* kx_GameManager::FindActor(int ViewID) {
    // Entries outlive their bodies, so both references are tested before the id is read.
    for (SceneActors& a : OthersActorsInScene)
        if (a.Actor && a.ActorView && a.ActorView->ViewId() == ViewID) return a.Actor.Get();
    if (LocalActor.Actor && LocalActor.ActorView && LocalActor.ActorView->ViewId() == ViewID)
        return LocalActor.Actor.Get();
    return nullptr;
}

eng::Transform* kx_GameManager::FindActorOfPlayer(int32_t actorNumber) {
    // A player who has left has no body here, whatever a stale entry says.
    if (!net::Network::FindPlayer(actorNumber)) return nullptr;
    // Matches the owner of the view and not the view's own id, which FindActor(int) uses.
    for (SceneActors& a : OthersActorsInScene)
        if (a.Actor && a.ActorView && a.ActorView->OwnerActor() == actorNumber) return a.Actor.Get();
    if (actorNumber == net::Network::LocalActor() && LocalActor.Actor) return LocalActor.Actor.Get();
    return nullptr;
}

eng::Transform* kx_GameManager::FindActor(const std::string& actorName) {
    for (SceneActors& a : OthersActorsInScene)
        if (a.Actor && a.Actor->gameObject().name() == actorName) return a.Actor.Get();
    // The local body is matched by LocalName and not by its object name.
    if (LocalName() == actorName && LocalActor.Actor) return LocalActor.Actor.Get();
    return nullptr;
}

// --- battle royale

void kx_GameManager::IncreaseDeath(const net::Player& player) {
    // Counted first, because the placing, the survivor text and LocalWin below all read the new
    // value.
    Dead += 1;
    if (PlayerProperties::GetPlayerTeam(&player) == LocalPlayerTeam) TeamAlive -= 1;
    if (player.actor == net::Network::LocalActor()) {
        // If the local player is the second of 4 to die, 2 remain and the place shown is 4 + 1 - 2
        // = 3. If nobody remains, the local player was the last one and counts as the winner.
        if (TotalPlayer - Dead >= 1) {
            m_LocalWin = false;
            if (auto* ui = kx_UIReferences::Instance())
                ui->SetBYWin(LocalName(), MatchTexts::BRLose(), TotalPlayer, TotalPlayer + 1 - Dead,
                             PlayerProperties::GetKills(net::Network::LocalPlayer()));
        } else {
            m_LocalWin = true;
        }
    }
    RefreshSurvivorText();
    // The survivor learns of the win here too, when another player's death leaves one alive.
    if (LocalWin())
        if (kx_RoundTime* rt = kx_RoundTime::Instance()) rt->SetRoundEnd();
}

void kx_GameManager::SetRoundData() {
    TotalPlayer = static_cast<int>(net::Network::Players().size());
    Dead = 0;
    RefreshSurvivorText();
}

bool kx_GameManager::LocalWin() {
    if (m_LocalWin) return true;
    // The last one standing is the local player only if it has no death of its own.
    return PlayerProperties::GetDeaths(net::Network::LocalPlayer()) == 0 && TotalPlayer - Dead == 1;
}

void kx_GameManager::RefreshSurvivorText() {
    kx_UIReferences* ui = kx_UIReferences::Instance();
    if (!ui || !ui->TotalAlive) return;
    kx_RoundTime* rt = kx_RoundTime::Instance();
    ui->TotalAlive->text =
        std::to_string(TotalPlayer - Dead) + (rt && rt->IsBRStarted ? " Alive" : " Joined");
}

// --- room callbacks

void kx_GameManager::OnPlayerEnteredRoom(const net::Player& player) {
    core::LogMessage("Player connected: " + player.nickname);
    // The master alone sends its state, so the newcomer gets one answer.
    if (net::Network::IsMasterClient())
        if (net::NetworkView* view = GetNetworkView(gameObject()))
            view->RpcTo("RPCSyncGame", player.actor, GameMatchState);
    if (GetGameMode() == GameMode::BR) {
        kx_RoundTime* rt = kx_RoundTime::Instance();
        // Before the start each arrival resets the totals; after it they stay fixed, so a late
        // joiner is not counted as a survivor.
        if (!(rt && rt->IsBRStarted)) SetRoundData();
        RefreshSurvivorText();
    }
}

void kx_GameManager::OnPlayerLeftRoom(const net::Player& player) {
    core::LogMessage("Player disconnected: " + player.nickname);
    if (GetGameMode() == GameMode::BR) {
        kx_RoundTime* rt = kx_RoundTime::Instance();
        // Leaving a running round counts as a death, unless the player had already died and been
        // counted.
        if (rt && rt->IsBRStarted && PlayerProperties::GetDeaths(&player) < 1) IncreaseDeath(player);
        RefreshSurvivorText();
    }
}

void kx_GameManager::OnMasterClientSwitched(const net::Player& newMaster) {
    core::LogMessage("The old masterclient left, we have a new masterclient: " + newMaster.nickname);
}

void kx_GameManager::OnDisconnected(net::DisconnectCause cause) {
    core::LogMessage(std::string("Clean up a bit after server quit, cause: ") +
                     net::DisconnectCauseName(cause));
    // Messages stay paused until a manager in a connected scene resumes them in Awake.
    net::Network::SetPaused(true);
    if (kx_GameData* data = kx_GameData::Instance()) kx_UtilityHelper::LoadLevel(data->OnDisconnectScene);
}

void kx_GameManager::OnApplicationQuit() {
    net::Network::Disconnect();
}
