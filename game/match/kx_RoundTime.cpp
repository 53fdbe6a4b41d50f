/*
 * Runs the round clock and the steps that follow when it runs out. The master publishes a start
 * time, the other peers read it, and OnPhysicsStep subtracts the elapsed network time from
 * RoundDuration. At zero, battle royale starts its match by RPC, while other modes enter
 * FinishRound, whose ten-second countdown leads to FinishGame. That either shows the results or
 * resets the state for another round. The isFinish flag, mirrored in the menu and game manager,
 * marks the time between a round's end and the next start.
 */
#include "game/match/kx_RoundTime.h"

#include <cmath>

#include "game/account/kx_DataBase.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_UtilityHelper.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchRecord.h"
#include "game/match/MatchTexts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameFinish.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_RoomMenu.h"
#include "game/match/kx_RoomSettings.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {
const eng::SceneInstance<kx_RoundTime> s_instance;

float NetworkTime() {
    return static_cast<float>(net::Network::ServerTime());
}
}  // namespace

kx_RoundTime* kx_RoundTime::Instance() {
    return s_instance.Get(true);
}

void kx_RoundTime::Awake() {
    // Taken before the connection test, as GetTimeServed measures from this moment.
    m_sceneStart = eng::Time::time();
    if (!isConnected()) {
        if (kx_GameData* data = kx_GameData::Instance()) kx_UtilityHelper::LoadLevel(data->MainMenuScene);
        return;
    }
    Pause = false;
}

void kx_RoundTime::Start() {
    // Only the master starts the clock here; elsewhere GetTime has to be called by another route,
    // such as StartTime, before OnPhysicsStep does anything.
    if (isConnected() && net::Network::IsMasterClient()) Init();
}

void kx_RoundTime::RegisterRpcs(net::RpcTable& rpcs) {
    rpcs.Add("RpcStartTime", &kx_RoundTime::RpcStartTime, net::RpcRule::MasterOnly);
    rpcs.Add("BRStart", &kx_RoundTime::BRStart, net::RpcRule::Anyone);
    rpcs.Add("BRRoundEnd", &kx_RoundTime::BRRoundEnd, net::RpcRule::Anyone);
}

bool kx_RoundTime::GetTimeServed() const {
    return eng::Time::time() - m_sceneStart > 7;
}

void kx_RoundTime::Init() {
    kx_GameManager* gm = kx_GameManager::Instance();
    // While the match still waits for players no start time is published, so the clock stays
    // uninitialised and only the waiting text is shown.
    if (gm && gm->GameMatchState == MatchState::Waiting) {
        if (auto* ui = kx_UIReferences::Instance())
            ui->SetWaitingPlayersText(core::Format(MatchTexts::WaitingPlayers(),
                                                   static_cast<int>(net::Network::Players().size()), 2),
                                      true);
        return;
    }
    GetTime(true);
}

void kx_RoundTime::ReadReferenceFromRoom() {
    // If the room holds no start time yet, m_Reference keeps its earlier value.
    if (const net::CurrentRoom* room = net::Network::Room())
        if (auto t = room->properties.GetFloat(StartTimeKey)) m_Reference = *t;
}

// Loads the round length and settles the start time. With ResetReference the master stamps the
// current time and publishes it; without it the master keeps the value it holds. Other peers
// ignore the flag and read the room's value.
void kx_RoundTime::GetTime(bool ResetReference) {
    const net::CurrentRoom* room = net::Network::Room();
    if (room)
        if (auto d = room->properties.GetInt(PropertiesKeys::TimeRoom)) RoundDuration = *d;
    if (net::Network::IsMasterClient()) {
        if (ResetReference) {
            m_Reference = NetworkTime();
            net::Network::SetRoomProperties(net::Table{{StartTimeKey, net::Value(m_Reference)}});
        }
    } else {
        ReadReferenceFromRoom();
    }
    // Only the first call moves the game to Playing; later rounds pass through here without
    // touching the match state.
    if (!Initialized)
        if (kx_GameManager* gm = kx_GameManager::Instance()) gm->SetGameState(MatchState::Playing);
    Initialized = true;
}

void kx_RoundTime::Refresh() {
    if (!net::Network::InRoom()) return;
    if (net::Network::IsMasterClient()) {
        m_Reference = NetworkTime();
        net::Network::SetRoomProperties(net::Table{{StartTimeKey, net::Value(m_Reference)}});
    } else {
        ReadReferenceFromRoom();
    }
}

// The Initialized test leaves the first read to GetTime, which also loads the duration.
void kx_RoundTime::OnRoomPropertiesUpdate(const net::Table& changed) {
    // Every peer but the master follows each new start time, so a round the master restarted is
    // never seen as expired (and ended a second time) here.
    if (changed.Contains(StartTimeKey) && !net::Network::IsMasterClient() && Initialized)
        ReadReferenceFromRoom();
}

// The clock stands still until GetTime has run, while paused, and once battle royale has started,
// since that mode's end arrives through BRRoundEnd instead.
void kx_RoundTime::OnPhysicsStep() {
    if (!Initialized || Pause || IsBRStarted) return;
    // Until the master's next start time arrives, the finished round's one is no clock at all.
    if (!isFinish && m_hasFinishedReference && m_Reference == m_finishedReference &&
        !net::Network::IsMasterClient())
        return;
    // For example, a duration of 600, a start at 100 and a network time of 675 leave 25 seconds,
    // which is already inside the closing window below.
    const float remaining = static_cast<float>(RoundDuration) - (NetworkTime() - m_Reference);
    if (remaining > 0.0001f) {
        CurrentTime = remaining;
        // In the last 30 seconds the master shuts the room to newcomers; roomClose keeps the calls
        // from repeating on each physics step.
        if (remaining <= 30 && !roomClose && net::Network::IsMasterClient()) {
            roomClose = true;
            net::Network::SetRoomOpen(false);
            net::Network::SetRoomVisible(false);
            core::LogMessage("Close room to prevent player join");
        }
        return;
    }
    // An expired clock during the scene's first seven seconds is not taken as a round end. The
    // master restarts it from now, and other peers read the room's start time again.
    if (GetTimeServed()) {
        // Zero also tells OnUpdate to stop writing the clock text.
        CurrentTime = 0;
        if (GetGameMode() == GameMode::BR)
            StartRound();
        else
            FinishRound();
    } else {
        Refresh();
    }
}

// Rounding up first keeps the display from reaching 00:00 while time remains: 0.3 shows as 00:01.
// For 125.2 the total is 126, giving 6 seconds and 2 minutes, so 02:06. Minutes wrap at 60, so a
// full hour reads 00:00.
std::string kx_RoundTime::FormatClock(float seconds) {
    const double total = std::ceil(static_cast<double>(seconds));
    const int secs = static_cast<int>(std::floor(std::fmod(total, 60.0)));
    const int mins = static_cast<int>(std::floor(std::fmod(total / 60.0, 60.0)));
    return core::Format("{0:00}:{1:00}", mins, secs);
}

void kx_RoundTime::OnUpdate() {
    if (CurrentTime == 0) return;
    kx_UIReferences* ui = kx_UIReferences::Instance();
    if (!ui) return;
    const std::string text = FormatClock(CurrentTime);
    // Before a battle royale match the clock counts down to its start, so it goes to the start
    // text and not the HUD timer.
    if (GetGameMode() == GameMode::BR) {
        if (eng::Text* start = ui->StartCountText.Get())
            start->text = net::Network::Players().size() == 1 ? "Need More Player to Start Match!"
                                                              : "Round Start In " + text;
    } else {
        ui->SetTimeText(text);
    }
}

void kx_RoundTime::StartRound() {
    if (IsBRStarted) return;
    if (net::NetworkView* view = GetNetworkView(gameObject()))
        view->Rpc("BRStart", net::RpcTarget::AllBuffered);
}

void kx_RoundTime::FinishRound() {
    if (!isConnected()) return;
    kx_EventHandler::OnRoundEndEvent();
    // Both the clock and CheckScore can call this for the same round, so the flag lets the steps
    // below run once per round.
    if (isFinish) return;
    isFinish = true;
    kx_RoomMenu* menu = kx_RoomMenu::Instance();
    if (menu) menu->isFinish = true;
    kx_GameManager* gm = kx_GameManager::Instance();
    if (gm) gm->GameFinish = true;
    MatchRecord::Current().roundsFinished++;
    // Remembers which start time has been used up, for the stale clock test in OnPhysicsStep.
    m_finishedReference = m_Reference;
    m_hasFinishedReference = true;
    if (m_RoundStyle == RoundStyle::OneMacht)
        if (kx_GameFinish* finish = kx_GameFinish::Instance()) finish->CollectData();
    kx_UIReferences* ui = kx_UIReferences::Instance();
    if (ui) ui->SetCountDown(m_countdown);
    // The first tick comes after one second, so a countdown of 10 reaches FinishGame ten seconds
    // after the round's end.
    InvokeRepeating("Countdown", 1, 1, [this] { Countdown(); });
    kx_RoomSettings* settings = kx_RoomSettings::Instance();
    const std::string winner = settings ? settings->GetWinnerName() : std::string();
    MatchRecord::Current().winner = winner;
    if (ui) {
        ui->SetFinalText(
            m_RoundStyle == RoundStyle::OneMacht ? MatchTexts::FinalOneMatch() : MatchTexts::FinalRounds(),
            winner, MatchTexts::FinalWinner());
        ui->ShowCrosshair(false);
    }
    if (gm) gm->SetGameState(MatchState::Finishing);
}

void kx_RoundTime::Countdown() {
    m_countdown -= 1;
    if (auto* ui = kx_UIReferences::Instance()) ui->SetCountDown(m_countdown);
    if (m_countdown <= 0) {
        CancelInvoke("Countdown");
        // Restored before FinishGame, so the next round's end counts from 10 again.
        m_countdown = 10;
        FinishGame();
    }
}

void kx_RoundTime::FinishGame() {
    kx_UtilityHelper::LockCursor(false);
    // A one-match game ends at the results screen: isFinish stays set and nothing is reset. The
    // rest of the method serves the Rounds style.
    if (m_RoundStyle == RoundStyle::OneMacht) {
        if (kx_GameFinish* finish = kx_GameFinish::Instance()) finish->Show();
        return;
    }
    const net::Player* me = net::Network::LocalPlayer();
    if (kx_DataBase* db = kx_DataBase::Instance()) {
        // The player's figures must be saved before ResetRoom below, which sets the same
        // properties to zero.
        db->SaveData(PlayerProperties::GetPlayerScore(me), PlayerProperties::GetKills(me),
                     PlayerProperties::GetDeaths(me));
        db->StopAndSaveTime();
    }
    GetTime(true);
    if (kx_RoomSettings* settings = kx_RoomSettings::Instance()) settings->ResetRoom();
    isFinish = false;
    kx_GameManager* gm = kx_GameManager::Instance();
    if (gm) {
        gm->GameFinish = false;
        gm->DestroyPlayer(true);
    }
    if (kx_RoomMenu* menu = kx_RoomMenu::Instance()) {
        menu->isFinish = false;
        menu->isPlaying = false;
    }
    kx_UtilityHelper::LockCursor(false);
    if (auto* ui = kx_UIReferences::Instance()) {
        ui->ResetRound();
        ui->OnKillCam(false, "", 0);
    }
    m_countdown = 10;
    // Undoes the closing made in the round's last 30 seconds, so players can join again.
    if (net::Network::IsMasterClient()) {
        net::Network::SetRoomOpen(true);
        net::Network::SetRoomVisible(true);
    }
}

// Begins play once enough players are in. GetTime(false) publishes no new start time.
void kx_RoundTime::StartTime() {
    GetTime(false);
    Pause = false;
    if (auto* ui = kx_UIReferences::Instance()) ui->SetWaitingPlayersText("", false);
    if (kx_GameManager* gm = kx_GameManager::Instance()) gm->SpawnPlayer(gm->LocalPlayerTeam, nullptr);
}

void kx_RoundTime::RpcStartTime(int wait, const net::NetworkMessageInfo& info) {
    if (!info.senderIsMaster && !info.isLocal) return;
    kx_GameManager* gm = kx_GameManager::Instance();
    // A peer that has not picked a team ignores the start, since StartTime would spawn its player.
    if (!gm || gm->LocalPlayerTeam == Team::None) return;
    if (auto* ui = kx_UIReferences::Instance()) ui->SetWaitingPlayersText(MatchTexts::StartingMatch(), true);
    // The delay is held between 0 and 10 seconds: a wait of 30 becomes 10, and -3 becomes 0.
    Invoke("StartTime", std::clamp(wait, 0, 10), [this] { StartTime(); });
}

// Runs on each peer, and the flag makes repeated calls harmless to a match under way. Setting it
// also stops the clock in OnPhysicsStep. The master alone closes the room, and the warm-up player
// is removed after SetRoundData.
void kx_RoundTime::BRStart(const net::NetworkMessageInfo&) {
    if (IsBRStarted) return;
    IsBRStarted = true;
    roomClose = true;
    kx_GameManager* gm = kx_GameManager::Instance();
    if (gm) gm->SetRoundData();
    if (net::Network::IsMasterClient()) {
        net::Network::SetRoomOpen(false);
        net::Network::SetRoomVisible(false);
    }
    if (auto* ui = kx_UIReferences::Instance())
        if (eng::Text* start = ui->StartCountText.Get()) start->gameObject().SetActive(false);
    if (gm) gm->DestroyPlayer(true);
}

void kx_RoundTime::SetRoundEnd() {
    if (net::NetworkView* view = GetNetworkView(gameObject()))
        view->Rpc("BRRoundEnd", net::RpcTarget::AllBuffered);
}

void kx_RoundTime::BRRoundEnd(const net::NetworkMessageInfo&) {
    if (!isConnected()) return;
    kx_EventHandler::OnRoundEndEvent();
    kx_GameManager* gm = kx_GameManager::Instance();
    // Guards the shared flags and the countdown against a second call, while the win panel below
    // is shown whether or not the round was already marked finished.
    if (!isFinish) {
        isFinish = true;
        if (kx_RoomMenu* menu = kx_RoomMenu::Instance()) menu->isFinish = true;
        if (gm) gm->GameFinish = true;
        InvokeRepeating("Countdown", 1, 1, [this] { Countdown(); });
    }
    if (gm && gm->LocalWin())
        if (auto* ui = kx_UIReferences::Instance())
            ui->SetBYWin(LocalName(), MatchTexts::BRWin(), gm->TotalPlayer, gm->AlivePlayers(),
                         PlayerProperties::GetKills(net::Network::LocalPlayer()));
}

// Starts another round as FinishGame does for the Rounds style, but saves nothing and leaves
// scores, kills and deaths as they are, then spawns the player directly.
void kx_RoundTime::StartNewRoundAndKeepData() {
    GetTime(true);
    isFinish = false;
    if (kx_RoomMenu* menu = kx_RoomMenu::Instance()) {
        menu->isFinish = false;
        menu->isPlaying = false;
    }
    kx_UtilityHelper::LockCursor(false);
    if (kx_GameManager* gm = kx_GameManager::Instance()) gm->SpawnPlayer(gm->LocalPlayerTeam, nullptr);
}

void kx_RoundTime::RestartTime() {
    if (const net::CurrentRoom* room = net::Network::Room())
        if (auto d = room->properties.GetInt(PropertiesKeys::TimeRoom)) RoundDuration = *d;
    // Each peer restarts its own clock at once; the master's published value then replaces the
    // local one on initialised peers through OnRoomPropertiesUpdate.
    m_Reference = NetworkTime();
    if (net::Network::IsMasterClient())
        net::Network::SetRoomProperties(net::Table{{StartTimeKey, net::Value(m_Reference)}});
}
