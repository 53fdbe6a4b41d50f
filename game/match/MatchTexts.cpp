#include "game/match/MatchTexts.h"

#include <string_view>

#include "platform/core/Format.h"

namespace {

// The language table's entries the match reads, until the table is reached through its asset.
std::string_view LanguageEntry(int id) {
    switch (id) {
        case 15: return "Killed";
        case 16: return "HeadShot";
        case 17: return "Joined in match";
        case 19: return "Committed suicide";
        case 20: return "Died by fall";
        case 23: return "Joined in team";
        case 38: return "RESPAWN IN: {0}";
        case 127: return "Spawn protection: {0}";
        case 128: return "WAITING FOR PLAYERS IN BOTH TEAMS";
    }
    return {};
}

}  // namespace

std::string MatchTexts::Localized(int id) {
    std::string_view text = LanguageEntry(id);
    return text.empty() ? "No defined ID: " + std::to_string(id) : std::string(text);
}
std::string MatchTexts::WaitingPlayers() { return "WAITING FOR PLAYERS <b>{0} OF {1}</b>"; }
std::string MatchTexts::StartingMatch() { return "Starting Match..."; }
std::string MatchTexts::FinalOneMatch() { return "Return to Lobby in"; }
std::string MatchTexts::FinalRounds() { return "Next Round in"; }
std::string MatchTexts::FinalWinner() { return "Won this round!"; }
std::string MatchTexts::NoOneWonName() { return "No One"; }
std::string MatchTexts::PlayerStart() { return "PLAYER STAR:\n<size=14><color=black>{0}</color></size>"; }
std::string MatchTexts::BRWin() { return "WINNER WINNER PIZZA DINNER"; }
std::string MatchTexts::BRLose() { return "You Lose"; }
std::string MatchTexts::WinMatch() { return "Win Match: +{0}"; }
std::string MatchTexts::KillsLabel() { return "Kill"; }
std::string MatchTexts::DeathsLabel() { return "Deaths"; }
std::string MatchTexts::ScoreLabel() { return "Score"; }
std::string MatchTexts::TimePlayedLabel() { return "Time Played"; }
std::string MatchTexts::HeadshotsLabel() { return "Headshots"; }
std::string MatchTexts::TotalScoreLabel() { return "Total Score"; }
