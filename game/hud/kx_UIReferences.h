#pragma once
// The match HUD of a map scene: one object, reached through Instance. The match code writes its
// texts and panels through these operations; each widget is an ordinary UI component of the
// scene, so what a player would read is what tests read.
#include <string>

#include "game/core/GameTypes.h"
#include "platform/core/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace eng {
class GameObject;
class Text;
class Image;
}  // namespace eng

enum class MenuState { Hidde = 0, Menu = 1, Options = 2 };

class kx_UIReferences : public eng::Behaviour {
public:
    // --- widgets (scene references)
    eng::Ref<eng::GameObject> WaitingPanel;
    eng::Ref<eng::Text> WaitingText;
    eng::Ref<eng::GameObject> FinalPanel;
    eng::Ref<eng::Text> FinalText;        // "Return to Lobby in" / "Next Round in"
    eng::Ref<eng::Text> FinalWinnerText;  // "<WINNER> WON THIS ROUND!"
    eng::Ref<eng::Text> CountDownText;
    eng::Ref<eng::Text> TimeText;
    eng::Ref<eng::Text> Team1ScoreText, Team2ScoreText;
    eng::Ref<eng::Text> FFAScoreText;
    eng::Ref<eng::GameObject> TwoTeamsScoreboard, FFAScoreboard, KillGoalPanel, CoverPointPanel;
    eng::Ref<eng::Text> StartCountText, TotalAlive;
    eng::Ref<eng::GameObject> BRResultPanel;
    eng::Ref<eng::Text> BRNameText, BRResultText, BRRankText, BRKillsText;
    eng::Ref<eng::GameObject> PlayerHUD;  // the local body's canvas: health, protection, kill cam
    eng::Ref<eng::Text> HealthText;
    eng::Ref<eng::Image> HealthBar, DamageAlpha;
    eng::Ref<eng::GameObject> DamageIndicator;  // the direction indicator's pivot
    eng::Ref<eng::Text> SpawnProtectionText;
    eng::Ref<eng::GameObject> KillCamPanel;
    eng::Ref<eng::Text> KillCamText, RespawnText;
    eng::Ref<eng::Image> BlackScreen;  // the fade overlay; its colour's alpha is the fade
    eng::Ref<eng::GameObject> TeamButtons, AutoTeamPanel, MenuPanel, ScoreboardPanel, ChangeTeamButton;
    eng::Ref<eng::GameObject> Crosshair;
    eng::Ref<eng::GameObject> ChatInputField;  // the chat's input, shown while chatting
    eng::Ref<eng::Text> ChatText;
    eng::Ref<eng::Text> AFKText;       // the idle countdown
    eng::Ref<eng::GameObject> PingUI;  // the high-ping warning

    // --- formats and state
    std::string SpawnProtectionFormat;  // empty: the language table's text
    std::string RespawnFormat;
    MenuState m_MenuState = MenuState::Hidde;
    int ChangeTeamTimes = 0;
    bool isInTeam = false;
    bool isSpectating = false;
    bool isFading = false;

    static kx_UIReferences* Instance();

    void SetWaitingPlayersText(const std::string& text, bool show);
    void SetCountDown(int n);
    // The final panel: `headline` ("Return to Lobby in", "Next Round in") and the upper-cased line
    // "{winner} {wonText}". The texts come from the caller's language table.
    void SetFinalText(const std::string& headline, const std::string& winner, const std::string& wonText);
    // The battle-royale result: `resultText` and the place "#rank/total".
    void SetBYWin(const std::string& nickname, const std::string& resultText, int total, int rank, int kills);
    void ResetRound();
    void OnKillCam(bool active, const std::string& killer, int gunID);
    void SetTimeText(const std::string& text);
    void SetScores(int team1, int team2);
    // The health text "H<size=12>/M</size>" and the bar filled to health / 100, both in `colour`.
    void SetHealth(float health, float maxHealth, core::Color colour);
    // The red overlay's opacity.
    void SetDamageOverlay(float opacity);
    // The spawn-protection count with its format (SpawnProtectionFormat, else `fallbackFormat`),
    // upper-cased; hidden at 0.
    void SetSpawnProtection(int seconds, const std::string& fallbackFormat);
    void SetRespawnCount(int seconds, const std::string& fallbackFormat);
    void ShowCrosshair(bool show);
    void ShowPlayerHUD(bool show);
    // Fades the black overlay in (or out) over about a second after `delay`; with `goToLobby`,
    // waits for the account object's saves and then loads the main menu.
    void FinalFade(bool fadein, bool goToLobby, float delay = 0);
    void FadeIn();  // from black, at a spawn
    void JoinTeam(int id);
    void AutoTeam(bool show);
    void ShowMenu(bool active);
    void ShowScoreboard(bool active);
    bool isMenuOpen() const { return m_MenuState != MenuState::Hidde; }

    void OnDestroy() override;

private:
    eng::Task FadeTask(bool fadein, bool goToLobby, float delay);
};
