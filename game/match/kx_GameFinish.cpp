/*
 * Works out the local player's results at the end of a match, shows them, saves them and leads
 * back to the lobby. CollectData reads the player's properties, the game manager and the room
 * settings into one MatchResults, then fills the texts and calls the account object from that same
 * record, so display and save agree. Show opens the panel and starts a timer that ends in
 * GoToLobby, which the player may also reach earlier.
 */
#include "game/match/kx_GameFinish.h"

#include <algorithm>
#include <cmath>

#include "game/account/kx_DataBase.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_UtilityHelper.h"
#include "game/match/MatchTexts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_RoomSettings.h"
#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"

namespace {
const eng::SceneInstance<kx_GameFinish> s_instance;

std::string Upper(std::string s) {
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void Write(const eng::Ref<eng::Text>& ref, const std::string& text) {
    // A text that is not assigned in the scene is skipped, so a panel may leave out lines.
    if (eng::Text* t = ref.Get()) t->text = text;
}
}  // namespace

kx_GameFinish* kx_GameFinish::Instance() {
    return s_instance.Get(true);
}

// Whole-number ratio: 7 kills and 2 deaths give 3, 5 kills without a death give 5, and 0 kills
// with 3 deaths give -3. The second test also keeps the division from meeting a zero.
int kx_GameFinish::KDR(int kills, int deaths) {
    if (kills <= 0) return -deaths;
    if (deaths < 1) return kills;
    return kills / deaths;
}

int kx_GameFinish::Coins(int total, int coinScoreValue) {
    // A total of 250 at a value of 100 gives 2 coins. The value is tested before the division
    // because CollectData passes 0 when there is no game data.
    if (total >= 1 && coinScoreValue >= 1 && total > coinScoreValue) return total / coinScoreValue;
    return 0;
}

void kx_GameFinish::CollectData() {
    kx_GameData* data = kx_GameData::Instance();
    kx_GameManager* gm = kx_GameManager::Instance();
    const net::Player* me = net::Network::LocalPlayer();
    MatchResults r;
    r.kills = PlayerProperties::GetKills(me);
    r.deaths = PlayerProperties::GetDeaths(me);
    r.score = PlayerProperties::GetPlayerScore(me);
    r.kdr = KDR(r.kills, r.deaths);
    // Rounded to whole seconds. The game manager restarts StartPlayTime at the first spawn through
    // the selector, so time spent choosing before that is not counted.
    r.played = gm ? static_cast<int>(std::lround(eng::Time::time() - gm->StartPlayTime)) : 0;
    const ScoreRewards rewards = data ? data->ScoreReward : ScoreRewards{};
    r.timeScore = rewards.ScorePerTimePlayed * r.played;
    r.headshots = gm ? gm->Headshots : 0;
    r.headshotScore = rewards.ScorePerHeadShot * r.headshots;
    kx_RoomSettings* settings = kx_RoomSettings::Instance();
    if (!isOneTeamMode()) {
        const Team team = PlayerProperties::GetPlayerTeam(me);
        const int t1 = settings ? settings->Team_1_Score : 0, t2 = settings ? settings->Team_2_Score : 0;
        // A draw is a win for neither team, and missing settings count as 0 to 0.
        r.won = (team == Team::Delta && t1 > t2) || (team == Team::Recon && t1 < t2);
    } else {
        // Without teams the winner is matched by nickname.
        r.won = settings && me && settings->GetWinnerName() == me->nickname;
    }
    r.winScore = r.won ? rewards.ScoreForWinMatch : 0;
    // headshotScore is left out because score is taken to contain it already; the score text below
    // subtracts it for the same reason. For example, 60 for time, 300 score and 100 for the win
    // total 460.
    r.total = r.timeScore + r.score + r.winScore;
    r.coins = Coins(r.total, data ? data->VirtualCoins.CoinScoreValue : 0);
    m_results = r;

    Write(PlayerNameText, me ? PlayerProperties::EscapeRichText(me->nickname) : std::string());
    Write(KillsText, core::Format("{0}: <b>{1}</b>", Upper(MatchTexts::KillsLabel()), r.kills));
    Write(DeathsText, core::Format("{0}: <b>{1}</b>", Upper(MatchTexts::DeathsLabel()), r.deaths));
    Write(ScoreText,
          core::Format("{0}: <b>{1}</b>", Upper(MatchTexts::ScoreLabel()), r.score - r.headshotScore));
    Write(WinScoreText, core::Format(MatchTexts::WinMatch(), r.winScore));
    Write(KDRText, core::Format("{0}\n<size=10>KDR</size>", r.kdr));
    // 125 seconds appear as 02:05.
    Write(TimePlayedText,
          core::Format("{0} <b>{1}</b> +{2}", Upper(MatchTexts::TimePlayedLabel()),
                       core::Format("{0:00}:{1:00}", r.played / 60, r.played % 60), r.timeScore));
    Write(HeadshotsText, core::Format("{0} <b>{1}</b> +{2}", Upper(MatchTexts::HeadshotsLabel()), r.headshots,
                                      r.headshotScore));
    Write(TotalScoreText,
          core::Format("{0}\n<size=9>{1}</size>", r.total, Upper(MatchTexts::TotalScoreLabel())));

    if (kx_DataBase* db = kx_DataBase::Instance()) {
        // Nothing here remembers that a save was made, so the caller has to run CollectData once
        // per match.
        db->SaveData(r.total, r.kills, r.deaths);
        db->StopAndSaveTime();
        if (r.coins > 0) db->SaveNewCoins(r.coins);
        // The clan receives the match score without the time and win bonuses.
        db->SetClanScore(r.score);
    }
}

void kx_GameFinish::Show() {
    if (eng::GameObject* content = Content.Get()) content->SetActive(true);
    Invoke("AutoLeave", 60, [this] { AutoLeave(); });
}

void kx_GameFinish::GoToLobby() {
    // Cancels the pending AutoLeave, which would otherwise leave a second time after the player
    // has already gone.
    CancelInvoke();
    // Offline there is no room to leave, so the menu scene is loaded directly.
    if (!isConnected()) {
        if (kx_GameData* data = kx_GameData::Instance()) kx_UtilityHelper::LoadLevel(data->MainMenuScene);
        return;
    }
    net::Network::LeaveRoom();
}

void kx_GameFinish::AutoLeave() {
    GoToLobby();
}
