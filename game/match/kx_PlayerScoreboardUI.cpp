/*
 * Fills one scoreboard row, which stands either for a networked player, looked up afresh by actor
 * number at each use, or for a bot, kept as a copy in Bot. Init decides the kind and must run
 * first; Refresh then rewrites the texts from the player's network properties or from the bot
 * copy. A false result from Refresh tells the caller that the row no longer fits its player.
 * Clicks go to the board handed to Init, while a kick goes out as a network event.
 */
#include "game/match/kx_PlayerScoreboardUI.h"

#include "game/core/kx_GameData.h"
#include "game/levels/kx_LevelManager.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_Scoreboard.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"

namespace {

void SetText(const eng::Ref<eng::Text>& ref, const std::string& value) {
    if (eng::Text* t = ref.Get()) t->text = value;
}

// A property that was never set counts as 0, so a player without recorded kills shows "0" rather
// than an empty text.
int Property(const net::Player& player, const char* key) {
    return player.properties.GetInt(key).value_or(0);
}

}  // namespace

void kx_PlayerScoreboardUI::Awake() {
    if (eng::Button* kick = KickButton.Get()) kick->onClick.Subscribe(this, [this] { Kick(); });
    if (eng::Button* row = gameObject().GetComponent<eng::Button>())
        row->onClick.Subscribe(this, [this] { OnClick(); });
}

// A given bot wins over the actor number. For a player, the actor is stored before the lookup, so
// if the player is already gone the row stays unfilled and the next Refresh returns false.
void kx_PlayerScoreboardUI::Init(int32_t actor, kx_Scoreboard& board, const RosterBot* bot) {
    UIReference = eng::Ref<kx_Scoreboard>(&board);
    if (bot) {
        InitBot(*bot);
        return;
    }
    cachePlayer = actor;
    const net::Player* player = net::Network::FindPlayer(actor);
    if (!player) return;
    // The actor number keeps object names apart when nicknames match: two players called "Sam"
    // with actors 3 and 5 become "Sam3" and "Sam5".
    gameObject().SetName(player->nickname + std::to_string(actor));
    if (player->isLocal) {
        if (eng::Image* background = BackgroundImage.Get()) {
            core::Color c = background->color;
            c.a = 0.35f;
            background->color = c;
        }
    }
    // Must be set before the Refresh below, which compares the player's current team with it and
    // writes nothing when they differ.
    InitTeam = PlayerProperties::GetPlayerTeam(player);
    kx_GameData* data = kx_GameData::Instance();
    bool kick = net::Network::IsMasterClient() && !player->isLocal && data && data->MasterCanKickPlayers;
    if (eng::Button* button = KickButton.Get()) button->gameObject().SetActive(kick);
    Refresh();
}

// Refresh passes the stored copy back in here, so a bot row repeats the same numbers until Bot
// itself is replaced or changed. An actor of 0 keeps the player paths, such as Kick, away from
// this row.
void kx_PlayerScoreboardUI::InitBot(const RosterBot& bot) {
    Bot = bot;
    cachePlayer = 0;
    gameObject().SetName(bot.Name);
    SetText(NameText, eng::RichText::Escape(bot.Name));
    SetText(KillsText, std::to_string(bot.Kills));
    SetText(DeathsText, std::to_string(bot.Deaths));
    SetText(ScoreText, std::to_string(bot.Score));
    InitTeam = bot.m_Team;
    if (eng::Button* button = KickButton.Get()) button->gameObject().SetActive(false);
}

bool kx_PlayerScoreboardUI::Refresh() {
    if (Bot) {
        InitBot(*Bot);
        return true;
    }
    const net::Player* player = net::Network::FindPlayer(cachePlayer);
    if (!player || PlayerProperties::GetPlayerTeam(player) != InitTeam) return false;
    SetText(NameText, PlayerProperties::NickNameAndRole(player));
    SetText(KillsText, std::to_string(Property(*player, PropertiesKeys::Kills)));
    SetText(DeathsText, std::to_string(Property(*player, PropertiesKeys::Deaths)));
    SetText(ScoreText, std::to_string(Property(*player, PropertiesKeys::Score)));
    // The level is looked up from the stored total score and this match's score. Without a level
    // manager or a matching level the icon keeps its last sprite.
    if (kx_LevelManager* levels = kx_LevelManager::Instance())
        if (const LevelInfo* level = levels->GetPlayerLevelInfo(Property(*player, PropertiesKeys::TotalScore),
                                                                Property(*player, PropertiesKeys::Score)))
            if (eng::Image* icon = LevelIcon.Get()) icon->sprite = level->Icon.id;
    return true;
}

// Checks the master role again because the button's visibility was settled in Init and the master
// can change during a match. Actor 0 rules out bot rows.
void kx_PlayerScoreboardUI::Kick() {
    if (!net::Network::IsMasterClient() || cachePlayer == 0 || cachePlayer == net::Network::LocalActor())
        return;
    // Addressed to the one actor. The row is not removed here; it goes when a later Refresh no
    // longer finds the player.
    net::Network::RaiseEvent(101, net::Value(), net::EventReceivers::Others, {cachePlayer});
}

void kx_PlayerScoreboardUI::OnClick() {
    if (Bot || cachePlayer == 0 || cachePlayer == net::Network::LocalActor()) return;
    if (kx_Scoreboard* board = UIReference.Get()) board->OpenScoreboardPopUp(true, cachePlayer);
}

// Reads the current value rather than the displayed text, so it can be ahead of the last Refresh;
// a player who has left scores 0.
int kx_PlayerScoreboardUI::GetScore() const {
    if (Bot) return Bot->Score;
    const net::Player* player = net::Network::FindPlayer(cachePlayer);
    return player ? Property(*player, PropertiesKeys::Score) : 0;
}

Team kx_PlayerScoreboardUI::GetTeam() const {
    if (Bot) return Bot->m_Team;
    return PlayerProperties::GetPlayerTeam(net::Network::FindPlayer(cachePlayer));
}
