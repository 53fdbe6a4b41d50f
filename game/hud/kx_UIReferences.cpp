/*
 * Turns match events into what the HUD shows, by writing texts and switching panels through two
 * helpers that skip unassigned widgets. Callers reach the scene's single object through Instance
 * and pass finished values or language texts; little state is kept beyond the team, spectating,
 * menu and fade flags. The one process that spans frames is the black-screen fade, a task named
 * "Fade" that FinalFade and FadeIn both stop before acting, so at most one runs.
 */
#include "game/hud/kx_UIReferences.h"

#include <algorithm>

#include "game/account/kx_DataBase.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_UtilityHelper.h"
#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Graphic.h"

namespace {
const eng::SceneInstance<kx_UIReferences> s_instance;

std::string Upper(std::string s) {
    // The parameter is unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes. Conversion goes one byte at a time.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void Show(const eng::Ref<eng::GameObject>& object, bool show) {
    if (eng::GameObject* o = object.Get()) o->SetActive(show);
}
void Write(const eng::Ref<eng::Text>& ref, const std::string& text) {
    if (eng::Text* t = ref.Get()) t->text = text;
}
}  // namespace

kx_UIReferences* kx_UIReferences::Instance() {
    return s_instance.Get(true);
}

void kx_UIReferences::OnDestroy() {
    // Only the cached object clears the cache, so destroying another instance does not drop the
    // one in use.
    if (s_instance.Cached() == this) s_instance.Clear();
}

void kx_UIReferences::SetWaitingPlayersText(const std::string& text, bool show) {
    Write(WaitingText, text);
    Show(WaitingPanel, show);
}

void kx_UIReferences::SetCountDown(int n) {
    Write(CountDownText, std::to_string(n));
}

void kx_UIReferences::SetFinalText(const std::string& headline, const std::string& winner,
                                   const std::string& wonText) {
    Write(FinalText, headline);
    Write(FinalWinnerText, Upper(core::Format("{0} {1}", winner, wonText)));
    Show(FinalPanel, true);
}

void kx_UIReferences::SetBYWin(const std::string& nickname, const std::string& resultText, int total,
                               int rank, int kills) {
    Write(BRNameText, nickname);
    Write(BRResultText, resultText);
    // The format takes the place first although the parameters list the total first: rank 3 of 20
    // reads "#3/20".
    Write(BRRankText, core::Format("#{0}/{1}", rank, total));
    Write(BRKillsText, std::to_string(kills));
    Show(BRResultPanel, true);
}

void kx_UIReferences::ResetRound() {
    // Clears the results of the last round and offers the team choice again, so isInTeam has to go
    // back to false along with it.
    Show(FinalPanel, false);
    Show(BRResultPanel, false);
    Write(CountDownText, "");
    SetScores(0, 0);
    isInTeam = false;
    Show(TeamButtons, true);
}

void kx_UIReferences::OnKillCam(bool active, const std::string& killer, int gunID) {
    Show(KillCamPanel, active);
    // Written only when opening; closing leaves the old name in the hidden panel.
    if (active) Write(KillCamText, killer);
    (void)gunID;
}

void kx_UIReferences::SetTimeText(const std::string& text) {
    Write(TimeText, text);
}

void kx_UIReferences::SetScores(int team1, int team2) {
    Write(Team1ScoreText, std::to_string(team1));
    Write(Team2ScoreText, std::to_string(team2));
}

void kx_UIReferences::SetHealth(float health, float maxHealth, core::Color colour) {
    // The scale is fixed at 100 and does not use maxHealth: 75 gives 0.75 whether the maximum is
    // 100 or 150. The text below drops decimals, so 75.9 shows as 75.
    const float fraction = std::clamp(health, 0.0f, 900.0f) * 0.01f;
    Write(HealthText,
          core::Format("{0}<size=12>/{1}</size>", static_cast<int>(health), static_cast<int>(maxHealth)));
    if (eng::Text* text = HealthText.Get()) text->color = colour;
    if (eng::Image* bar = HealthBar.Get()) {
        bar->SetFillAmount(fraction);
        bar->color = colour;
    }
}

void kx_UIReferences::SetDamageOverlay(float opacity) {
    if (eng::Image* overlay = DamageAlpha.Get()) overlay->color.a = std::clamp(opacity, 0.0f, 1.0f);
}

void kx_UIReferences::SetSpawnProtection(int seconds, const std::string& fallbackFormat) {
    // Binding a reference is fine here, as both strings outlive the call.
    const std::string& format = SpawnProtectionFormat.empty() ? fallbackFormat : SpawnProtectionFormat;
    Write(SpawnProtectionText, seconds > 0 ? Upper(core::Format(format, seconds)) : std::string());
    if (eng::Text* t = SpawnProtectionText.Get()) t->gameObject().SetActive(seconds > 0);
}

void kx_UIReferences::SetRespawnCount(int seconds, const std::string& fallbackFormat) {
    const std::string& format = RespawnFormat.empty() ? fallbackFormat : RespawnFormat;
    Write(RespawnText, core::Format(format, seconds));
}

void kx_UIReferences::ShowCrosshair(bool show) {
    Show(Crosshair, show);
}

void kx_UIReferences::ShowPlayerHUD(bool show) {
    Show(PlayerHUD, show);
}

void kx_UIReferences::FadeIn() {
    // Stopped first, otherwise a fade in progress would write its own alpha again on its next
    // frame.
    StopTask("Fade");
    // A stopped task does not reach its last line, so the flag is cleared here.
    isFading = false;
    if (eng::Image* black = BlackScreen.Get()) {
        black->color.a = 0;
        black->gameObject().SetActive(false);
    }
}

void kx_UIReferences::FinalFade(bool fadein, bool goToLobby, float delay) {
    // Two fades in opposite directions would otherwise pull the same alpha back and forth.
    StopTask("Fade");
    StartTask(FadeTask(fadein, goToLobby, delay), "Fade");
}

eng::Task kx_UIReferences::FadeTask(bool fadein, bool goToLobby, float delay) {
    isFading = true;
    if (delay > 0) co_await eng::Seconds(delay);
    eng::Image* black = BlackScreen.Get();
    if (black) black->gameObject().SetActive(true);
    // Starts from the present alpha, so an interrupted fade continues without a jump. Without an
    // overlay the count still runs its full length, which keeps the timing of the lobby load.
    float alpha = black ? black->color.a : (fadein ? 0.0f : 1.0f);
    while (fadein ? alpha < 1 : alpha > 0) {
        const float step = static_cast<float>(eng::Time::deltaTime());
        // One unit per second of scaled time: from 0 with frames of 0.25 s, fading in takes four
        // steps. The clamp makes the end value exact, so the loop ends.
        alpha = std::clamp(alpha + (fadein ? step : -step), 0.0f, 1.0f);
        // Fetched again on each pass because the image may have been destroyed while the task was
        // suspended.
        if ((black = BlackScreen.Get())) black->color.a = alpha;
        co_await eng::NextFrame();
    }
    if (goToLobby) {
        // The saves started at the end of the match complete before the scene goes.
        while (kx_DataBase::Instance() && kx_DataBase::Instance()->IsRunningTask()) co_await eng::NextFrame();
        if (kx_GameData* data = kx_GameData::Instance()) kx_UtilityHelper::LoadLevel(data->MainMenuScene);
    }
    isFading = false;
}

void kx_UIReferences::JoinTeam(int id) {
    Show(TeamButtons, false);
    Show(ScoreboardPanel, false);
    Show(MenuPanel, false);
    isSpectating = false;
    isInTeam = true;
    (void)id;
}

void kx_UIReferences::AutoTeam(bool show) {
    Show(AutoTeamPanel, show);
    // Hiding the panel also closes the team choice around it; showing it leaves the other panels
    // as they are.
    if (!show) {
        Show(TeamButtons, false);
        Show(ScoreboardPanel, false);
        Show(MenuPanel, false);
    }
}

void kx_UIReferences::ShowMenu(bool active) {
    // The state is what isMenuOpen reports, so it changes even when no panel is assigned.
    m_MenuState = active ? MenuState::Menu : MenuState::Hidde;
    Show(MenuPanel, active);
}

void kx_UIReferences::ShowScoreboard(bool active) {
    Show(ScoreboardPanel, active);
}
