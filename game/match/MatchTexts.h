#pragma once
// The texts the match shows, each in one place: the current language's text by its id or label,
// and the fixed game texts.
#include <string>

struct MatchTexts {
    // The current language's text at `id`.
    static std::string Localized(int id);
    static std::string WaitingPlayers();  // "WAITING FOR PLAYERS <b>{0} OF {1}</b>"
    static std::string StartingMatch();   // "Starting Match..."
    static std::string FinalOneMatch();
    static std::string FinalRounds();
    static std::string FinalWinner();
    static std::string NoOneWonName();
    static std::string PlayerStart();
    static std::string BRWin();
    static std::string BRLose();
    static std::string WinMatch();
    static std::string KillsLabel();
    static std::string DeathsLabel();  // plural
    static std::string ScoreLabel();
    static std::string TimePlayedLabel();
    static std::string HeadshotsLabel();  // plural
    static std::string TotalScoreLabel();
};
