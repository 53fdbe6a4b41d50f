/*
 * Prepares a map scene for the room's game mode and watches for the score that ends a round. Start
 * clears the old round's figures, then GetRoomInfo picks the HUD panels, the opening match state
 * and the kill goal. After that, room property changes refresh the two cached team scores and lead
 * to CheckScore, which ends the round through kx_RoundTime. The clock in turn asks here for the
 * winner's name and calls ResetRoom between rounds.
 */
#include "game/match/kx_RoomSettings.h"

#include <algorithm>

#include "game/core/kx_GameData.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchTexts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_RoomMenu.h"
#include "game/match/kx_RoundTime.h"
#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"

namespace {
const eng::SceneInstance<kx_RoomSettings> s_instance;

void Show(const eng::Ref<eng::GameObject>& object, bool show) {
    if (eng::GameObject* o = object.Get()) o->SetActive(show);
}
}  // namespace

kx_RoomSettings* kx_RoomSettings::Instance() {
    return s_instance.Get(true);
}

void kx_RoomSettings::Start() {
    if (!isConnected() || !net::Network::InRoom()) return;
    ResetRoom();
    GetRoomInfo();
}

// Team scores belong to the room, so one peer, the master, writes them, while each peer clears its
// own kills, deaths and score. The cached scores and the HUD are zeroed directly, without waiting
// for the property update to come back.
void kx_RoomSettings::ResetRoom() {
    if (!net::Network::InRoom()) return;
    if (net::Network::IsMasterClient()) {
        net::Table room;
        room.Set(PropertiesKeys::Team1Score, net::Value(0));
        room.Set(PropertiesKeys::Team2Score, net::Value(0));
        net::Network::SetRoomProperties(room);
    }
    net::Table mine;
    mine.Set(PropertiesKeys::Kills, net::Value(0));
    mine.Set(PropertiesKeys::Deaths, net::Value(0));
    mine.Set(PropertiesKeys::Score, net::Value(0));
    net::Network::SetLocalPlayerProperties(mine);
    Team_1_Score = Team_2_Score = 0;
    if (auto* ui = kx_UIReferences::Instance()) ui->SetScores(0, 0);
}

void kx_RoomSettings::GetRoomInfo() {
    m_GameMode = GetGameMode();
    kx_UIReferences* ui = kx_UIReferences::Instance();
    kx_GameManager* gm = kx_GameManager::Instance();
    kx_RoundTime* rt = kx_RoundTime::Instance();
    // Goal works one way: false hides the kill goal panel, true leaves it as the scene has it. The
    // other three flags are applied both ways.
    auto panels = [&](bool two, bool ffa, bool goal, bool cp) {
        if (!ui) return;
        Show(ui->TwoTeamsScoreboard, two);
        Show(ui->FFAScoreboard, ffa);
        if (!goal) Show(ui->KillGoalPanel, false);
        Show(ui->CoverPointPanel, cp);
    };
    switch (m_GameMode) {
        case GameMode::TDM:
            panels(true, false, true, false);
            if (gm) gm->SetGameState(MatchState::Starting);
            break;
        case GameMode::FFA:
            panels(false, true, true, false);
            if (gm) gm->SetGameState(MatchState::Starting);
            break;
        case GameMode::CTF:
            panels(true, false, true, false);
            // Capture the flag and battle royale wait for two players here, whereas TDM and FFA go
            // straight to Starting. CP, GR and DM leave the match state alone.
            if (gm) gm->WaitForPlayers(2);
            break;
        case GameMode::CP:
            panels(false, false, false, true);
            break;
        case GameMode::GR:
            panels(false, true, false, false);
            break;
        case GameMode::DM:
            panels(false, false, false, false);
            break;
        case GameMode::BR:
            panels(false, false, false, false);
            if (ui && ui->TimeText) ui->TimeText->gameObject().SetActive(false);
            if (gm) gm->WaitForPlayers(2);
            break;
    }
    Show(CoverPointObjects, m_GameMode == GameMode::CP);
    const net::CurrentRoom* room = net::Network::Room();
    if (!room) return;
    if (rt) {
        const int style =
            room->properties.GetInt(PropertiesKeys::GamePerRounds, static_cast<int>(RoundStyle::OneMacht));
        // Only 0 selects Rounds; a missing property or another number gives OneMacht.
        rt->m_RoundStyle = style == 0 ? RoundStyle::Rounds : RoundStyle::OneMacht;
    }
    if (kx_RoomMenu* menu = kx_RoomMenu::Instance())
        menu->AutoTeamSelection = room->properties.GetBool(PropertiesKeys::AutoTeam, menu->AutoTeamSelection);
    // A room without a kill limit yields 0, which CheckScore takes as no goal, so such a round is
    // left to the clock.
    MaxKills = room->properties.GetInt(PropertiesKeys::RoomMaxKills, 0);
}

// The changed table only tells which keys moved; the values are read from the room itself. The HUD
// is redrawn for a team score change, but the goal is checked on each update, because one-team
// modes count player kills instead.
void kx_RoomSettings::OnRoomPropertiesUpdate(const net::Table& changed) {
    const net::CurrentRoom* room = net::Network::Room();
    if (!room) return;
    bool scores = false;
    if (changed.Contains(PropertiesKeys::Team1Score)) {
        Team_1_Score = room->properties.GetInt(PropertiesKeys::Team1Score, 0);
        scores = true;
    }
    if (changed.Contains(PropertiesKeys::Team2Score)) {
        Team_2_Score = room->properties.GetInt(PropertiesKeys::Team2Score, 0);
        scores = true;
    }
    if (scores)
        if (auto* ui = kx_UIReferences::Instance()) ui->SetScores(Team_1_Score, Team_2_Score);
    CheckScore();
}

void kx_RoomSettings::OnUpdate() {
    if (m_GameMode != GameMode::FFA || !net::Network::InRoom()) return;
    if (auto* ui = kx_UIReferences::Instance())
        if (eng::Text* text = ui->FFAScoreText.Get()) {
            const net::Player* star = PlayerStar();
            // The nickname is escaped because this text is rich text, where tags in a name would
            // otherwise be read as markup.
            text->text =
                core::Format(MatchTexts::PlayerStart(),
                             star ? PlayerProperties::EscapeRichText(star->nickname) : std::string());
        }
}

const net::Player* kx_RoomSettings::PlayerStar() {
    const net::Player* best = nullptr;
    // The comparison is strict, so the earlier player in the list keeps a tie: with kills 3, 7, 7
    // the second player is returned.
    for (const net::Player& p : net::Network::Players())
        if (!best || PlayerProperties::GetKills(&p) > PlayerProperties::GetKills(best)) best = &p;
    return best ? best : net::Network::LocalPlayer();
}

void kx_RoomSettings::CheckScore() {
    // A goal below 1 means none is set; without this test, scores of 0 would reach a goal of 0 and
    // end the round at once.
    if (MaxKills < 1) return;
    kx_RoundTime* rt = kx_RoundTime::Instance();
    if (!rt) return;
    if (isOneTeamMode()) {
        const net::Player* star = PlayerStar();
        if (star && PlayerProperties::GetKills(star) >= MaxKills) rt->FinishRound();
        return;
    }
    if (Team_1_Score >= MaxKills) rt->FinishRound();
    if (Team_2_Score >= MaxKills) rt->FinishRound();
}

// FFA works the leader out from the current kills, so the name has to be fetched before ResetRoom
// clears them. Other one-team modes take the name stored in the room menu, and equal team scores
// give the no-winner text.
std::string kx_RoomSettings::GetWinnerName() {
    if (isOneTeamMode()) {
        if (GetGameMode() == GameMode::FFA) {
            const net::Player* star = PlayerStar();
            return star ? star->nickname : std::string();
        }
        kx_RoomMenu* menu = kx_RoomMenu::Instance();
        return menu ? menu->PlayerStar : std::string();
    }
    kx_GameData* data = kx_GameData::Instance();
    if (Team_1_Score > Team_2_Score) return data ? data->Team1Name : "Delta";
    if (Team_1_Score < Team_2_Score) return data ? data->Team2Name : "Recon";
    return MatchTexts::NoOneWonName();
}
