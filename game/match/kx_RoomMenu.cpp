/*
 * Takes the local player into, through and out of a match. Start prepares the mode and class, and
 * OnUpdate polls the keys, turns the idle camera, retries the automatic team join and keeps the
 * free-for-all leader current. JoinTeam and AutoTeam both announce the team and ask the game
 * manager for a spawn, with CanSpawn, isPlaying and AlredyAuto holding back the automatic one.
 * Leaving goes through LeftOfRoom, which saves the player's results before the room is left, and
 * then OnLeftRoom.
 */
#include "game/match/kx_RoomMenu.h"

#include <algorithm>

#include "game/account/kx_DataBase.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_UtilityHelper.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchTexts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_RoundTime.h"
#include "game/match/kx_SpectatorCamera.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {
const eng::SceneInstance<kx_RoomMenu> s_instance;
const eng::WorldLocal<PlayerClass> s_class;
}  // namespace

PlayerClass& kx_RoomMenu::ChosenClass() {
    return s_class.Get();
}

kx_RoomMenu* kx_RoomMenu::Instance() {
    return s_instance.Get(true);
}

// Without a connection nothing is set up: Mode keeps its default and CanSpawn stays false, so
// AutoTeam can't spawn anyone.
void kx_RoomMenu::Start() {
    if (!isConnected()) return;
    if (kx_DataBase* db = kx_DataBase::Instance()) db->RecordTime();
    Mode = GetGameMode();
    showMenu = true;
    if (AutoTeamSelection) {
        if (isOneTeamMode())
            CanSpawn = true;
        else
            Invoke("CanSpawn", 3, [this] { CanSpawn = true; });
    }
    ChosenClass() = PlayerProperties::GetSavePlayerClass();
    if (auto* ui = kx_UIReferences::Instance()) ui->ShowPlayerHUD(false);
}

void kx_RoomMenu::OnUpdate() {
    kx_UIReferences* ui = kx_UIReferences::Instance();
    if (ui && eng::Input::GetKeyDown(PauseMenuKey) && isPlaying && !isFinish && !SpectatorMode) {
        // Read before ShowMenu changes the state, so one key both opens and closes. Cursor lock
        // and crosshair follow the opposite of the menu.
        const bool open = ui->m_MenuState == MenuState::Hidde;
        ui->ShowMenu(open);
        if (ui->ChangeTeamButton) ui->ChangeTeamButton->SetActive(open && CanOfferChangeTeam());
        kx_UtilityHelper::LockCursor(!open);
        ui->ShowCrosshair(!open);
    }
    // Both key down and key up flip the panel, so a hidden board shows while the key is held and
    // hides on release. A missing panel counts as hidden.
    if (ui && ui->m_MenuState != MenuState::Options && !isFinish && Mode != GameMode::BR &&
        (eng::Input::GetKeyDown(ScoreboardKey) || eng::Input::GetKeyUp(ScoreboardKey))) {
        ui->ShowScoreboard(!(ui->ScoreboardPanel && ui->ScoreboardPanel->activeSelf()));
    }
    // Scaling by the frame time keeps the turn independent of the frame rate: at speed 5, a frame
    // of 0.02 s adds an angle of 0.1.
    if (!isPlaying && !SpectatorMode && RotateCamera) {
        eng::Transform& t = transform();
        t.SetRotation(
            t.rotation() *
            eng::Quaternion::Euler(0, static_cast<float>(eng::Time::deltaTime()) * CameraRotationSpeed, 0));
    }
    // Called every frame until AutoTeam sets AlredyAuto, which is how the join goes through once
    // CanSpawn turns true.
    if (AutoTeamSelection && !AlredyAuto) AutoTeam();
    if (Mode == GameMode::FFA) SortFFA();
    // The pause menu is barred for spectators, so Escape merely frees the cursor that OnSpectator
    // locked.
    if (SpectatorMode && eng::Input::GetKeyUp(eng::KeyCode::Escape)) kx_UtilityHelper::LockCursor(false);
}

// The limit itself still passes: with MaxChangeTeamTimes at 2, counts of 0, 1 and 2 offer the
// button and 3 does not.
bool kx_RoomMenu::CanOfferChangeTeam() {
    kx_GameData* data = kx_GameData::Instance();
    kx_UIReferences* ui = kx_UIReferences::Instance();
    return data && ui && data->CanChangeTeam && !isOneTeamMode() && !AutoTeamSelection &&
           ui->ChangeTeamTimes <= data->MaxChangeTeamTimes;
}

// Accepts 1 for Delta, 2 for Recon and 0 for All; another id keeps Team::None and still reaches
// SpawnPlayer. Unlike AutoTeam it leaves isPlaying alone, which kx_PlayerSelector::SelectPlayer
// sets once a character is chosen.
void kx_RoomMenu::JoinTeam(int id) {
    kx_GameData* data = kx_GameData::Instance();
    Team team = Team::None;
    std::string name = "Team";
    if (id == 2) {
        team = Team::Recon;
        name = data ? data->Team2Name : "Recon";
    } else if (id == 1) {
        team = Team::Delta;
        name = data ? data->Team1Name : "Delta";
    } else if (id == 0) {
        team = Team::All;
    }
    std::string text = MatchTexts::Localized(isOneTeamMode() ? 17 : 23);
    // Only team modes add the team's name, since the one-team text stands on its own.
    if (!isOneTeamMode()) text = core::Format("{0} {1}", text, name);
    kx_EventHandler::KillEvent(LocalName(), "", text, ToString(team), SpecialGunID::TeamJoinEntry, 30);
    showMenu = false;
    if (kx_GameManager* gm = kx_GameManager::Instance()) gm->SpawnPlayer(team, nullptr);
}

void kx_RoomMenu::AutoTeam() {
    const std::string text = MatchTexts::Localized(isOneTeamMode() ? 17 : 23);
    kx_UIReferences* ui = kx_UIReferences::Instance();
    if (!CanSpawn || isPlaying || AlredyAuto) {
        if (ui) ui->AutoTeam(true);
        return;
    }
    // Set before spawning so that the next frame's OnUpdate does not join a second time.
    AlredyAuto = true;
    kx_GameManager* gm = kx_GameManager::Instance();
    kx_UtilityHelper::LockCursor(true);
    showMenu = false;
    if (isOneTeamMode()) {
        if (gm) gm->SpawnPlayer(Team::All, nullptr);
        kx_EventHandler::KillEvent(LocalName(), "", text, "Delta", SpecialGunID::TeamJoinEntry, 30);
    } else {
        // Joins the smaller team, with ties going to Delta: 3 in Delta and 2 in Recon gives Recon,
        // 3 and 3 gives Delta.
        const Team team = GetPlayerInReconCount() < GetPlayerInDeltaCount() ? Team::Recon : Team::Delta;
        if (gm) gm->SpawnPlayer(team, nullptr);
        kx_EventHandler::KillEvent(LocalName(), "", text + PlayerProperties::GetTeamName(team),
                                   ToString(team), SpecialGunID::TeamJoinEntry, 30);
    }
    isPlaying = true;
    if (ui) {
        ui->AutoTeam(false);
        ui->isInTeam = true;
    }
}

int kx_RoomMenu::GetPlayerInDeltaCount() const {
    return static_cast<int>(PlayerProperties::GetPlayersInTeam(net::Network::Players(), Team::Delta).size());
}

int kx_RoomMenu::GetPlayerInReconCount() const {
    return static_cast<int>(PlayerProperties::GetPlayersInTeam(net::Network::Players(), Team::Recon).size());
}

std::vector<net::Player> kx_RoomMenu::GetPlayerList() const {
    return net::Network::Players();
}

// The stable sort keeps the network's order among equal kills, so with 5, 7 and 7 the first of the
// two sevens leads. An empty list makes the local player the leader.
void kx_RoomMenu::SortFFA() {
    FFAPlayerSort = net::Network::Players();
    std::stable_sort(FFAPlayerSort.begin(), FFAPlayerSort.end(),
                     [](const net::Player& a, const net::Player& b) {
                         return PlayerProperties::GetKills(&a) > PlayerProperties::GetKills(&b);
                     });
    PlayerStar = FFAPlayerSort.empty() ? LocalName() : FFAPlayerSort.front().nickname;
}

// Gives the result of the last SortFFA, which OnUpdate runs only in free-for-all; before that the
// name is empty.
std::string kx_RoomMenu::GetPlayerStar() {
    return PlayerStar;
}

bool kx_RoomMenu::isPaused() const {
    kx_UIReferences* ui = kx_UIReferences::Instance();
    return ui && ui->isMenuOpen();
}

// Kills the local body through the ordinary damage request, so the death runs as for any hit.
// Without a view it returns early and leaves the menu and cursor untouched; a refused request
// still closes the menu but is not counted.
void kx_RoomMenu::Suicide() {
    kx_GameManager::ClassState& state = kx_GameManager::Class();
    net::NetworkView* view = net::Network::FindView(state.m_view);
    if (!view) {
        core::LogError("This view " + std::to_string(state.m_view) + " is not found");
        return;
    }
    kx_PlayerDamageManager* body = view->gameObject().GetComponent<kx_PlayerDamageManager>();
    bool sent = false;
    if (body) {
        // Only a request that actually went out counts towards leaving.
        DamageData e;
        sent = body->isLocalBody() && state.isAlive;
        if (sent) {
            // Equals the body's default MaxSelfDamage and far exceeds its default health of 100; a
            // larger amount would pass that limit.
            e.Damage = 500;
            e.From = LocalName();
            e.Direction = body->transform().position();
            e.Cause = DamageCause::Player;
            sent = body->GetDamage(e);
        }
    }
    kx_UtilityHelper::LockCursor(true);
    showMenu = false;
    if (sent && view->OwnerActor() == net::Network::LocalActor()) {
        state.SuicideCount += 1;
        // The first two suicides only count; the third ends play and leaves the room. The cursor,
        // locked just above, is freed again for the screens that follow.
        if (state.SuicideCount >= 3) {
            isPlaying = false;
            state.isAlive = false;
            kx_UtilityHelper::LockCursor(false);
            LeftOfRoom();
        }
    }
}

// Saving comes first because score, kills and deaths are read from the local network player, whose
// data belongs to the room about to be left.
void kx_RoomMenu::LeftOfRoom() {
    if (kx_DataBase* db = kx_DataBase::Instance()) {
        const net::Player* me = net::Network::LocalPlayer();
        db->SaveData(PlayerProperties::GetPlayerScore(me), PlayerProperties::GetKills(me),
                     PlayerProperties::GetDeaths(me));
        db->StopAndSaveTime();
    }
    // When the connection is already lost there is no room to leave, so the main menu is loaded
    // directly.
    if (!isConnected()) {
        if (kx_GameData* data = kx_GameData::Instance()) kx_UtilityHelper::LoadLevel(data->MainMenuScene);
        return;
    }
    net::Network::LeaveRoom();
}

// The rotation is reset before the camera is shown, so spectating doesn't start from the previous
// view. Turning it off leaves the cursor lock as it is.
void kx_RoomMenu::OnSpectator(bool active) {
    SpectatorMode = active;
    if (active) kx_UtilityHelper::LockCursor(true);
    if (kx_SpectatorCamera* camera = SpectatorCamera.Get()) {
        if (active) camera->ResetRotation();
        camera->gameObject().SetActive(active);
        camera->SetEnabled(active);
    }
}

// The round timer is switched off before the fade so that it doesn't keep running after the room
// is gone.
void kx_RoomMenu::OnLeftRoom() {
    core::LogMessage("OnLeftRoom (local)");
    if (kx_RoundTime* rt = kx_RoundTime::Instance()) rt->SetEnabled(false);
    if (auto* ui = kx_UIReferences::Instance()) ui->FinalFade(true, true, 1);
}
