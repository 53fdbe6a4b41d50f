/*
 * Answers each text the match shows, either from the language table by number or from the fixed
 * game texts. The table is fetched on every call, so a label follows the table in use at that
 * moment.
 */
#include "game/match/MatchTexts.h"

#include "game/core/kx_GameTexts.h"
#include "game/core/kx_Localization.h"

namespace {

// Positions in the language table of the labels the match shows.
enum LabelId {
    // These numbers must agree with the language table: changing its order without changing them
    // shows the wrong label, with no error.
    kNextRound = 32,
    kReturnLobby = 33,
    kWonRound = 34,
    kDeath = 35,
    kScore = 58,
    kTimePlayed = 60,
    kTotalScore = 61,
    kKill = 131,
    kHeadshot = 16,
};

// Without a table the result is a visible placeholder, such as "No defined ID: 32", rather than an
// empty label.
std::string Text(int id) {
    kx_Localization* table = kx_Localization::Instance();
    return table ? table->GetText(id) : "No defined ID: " + std::to_string(id);
}

// Same fallback as Text, but asks the table for the plural form.
std::string Plural(int id) {
    kx_Localization* table = kx_Localization::Instance();
    return table ? table->GetTextPlural(id) : "No defined ID: " + std::to_string(id);
}

}  // namespace

std::string MatchTexts::Localized(int id) {
    return Text(id);
}
std::string MatchTexts::WaitingPlayers() {
    // Returned as a pattern; the caller fills in the two numbers.
    return kx_GameTexts::WaitingPlayers;
}
std::string MatchTexts::StartingMatch() {
    return "Starting Match...";
}
std::string MatchTexts::FinalOneMatch() {
    return Text(kReturnLobby);
}
std::string MatchTexts::FinalRounds() {
    return Text(kNextRound);
}
std::string MatchTexts::FinalWinner() {
    return Text(kWonRound);
}
std::string MatchTexts::NoOneWonName() {
    return kx_GameTexts::NoOneWonName;
}
std::string MatchTexts::PlayerStart() {
    return kx_GameTexts::PlayerStart;
}
std::string MatchTexts::BRWin() {
    return kx_GameTexts::BRWin;
}
std::string MatchTexts::BRLose() {
    return kx_GameTexts::BRLose;
}
std::string MatchTexts::WinMatch() {
    return kx_GameTexts::WinMatch;
}
std::string MatchTexts::KillsLabel() {
    return Text(kKill);
}
std::string MatchTexts::DeathsLabel() {
    return Plural(kDeath);
}
std::string MatchTexts::ScoreLabel() {
    return Text(kScore);
}
std::string MatchTexts::TimePlayedLabel() {
    return Text(kTimePlayed);
}
std::string MatchTexts::HeadshotsLabel() {
    return Plural(kHeadshot);
}
std::string MatchTexts::TotalScoreLabel() {
    return Text(kTotalScore);
}
