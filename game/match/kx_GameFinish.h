#pragma once
// The results of a one-round match: the score breakdown, the coins earned, the end-of-match save
// through the account object, and the return to the lobby.
#include <string>

#include "game/match/kx_NetworkHelper.h"

namespace eng {
class Text;
}

// The numbers of one finished match, all whole.
struct MatchResults {
    int kills = 0, deaths = 0, score = 0;
    int kdr = 0;
    int played = 0;  // seconds
    int timeScore = 0, headshots = 0, headshotScore = 0;
    bool won = false;
    int winScore = 0, total = 0, coins = 0;
};

class kx_GameFinish : public kx_NetworkHelper {
public:
    eng::Ref<eng::Text> PlayerNameText, KillsText, DeathsText, ScoreText, KDRText, TimePlayedText,
        WinScoreText, HeadshotsText, TotalScoreText, CoinsText;
    eng::Ref<eng::GameObject> Content;

    static kx_GameFinish* Instance();

    // Computes the results, fills the texts and makes the one-match save.
    void CollectData();
    void Show();
    void GoToLobby();
    void AutoLeave();

    // The rules of the results (kdr, coins, ...) on given inputs.
    static int KDR(int kills, int deaths);
    static int Coins(int total, int coinScoreValue);
    const MatchResults& Results() const { return m_results; }

private:
    MatchResults m_results;
};
