/*
 * Describes the match HUD to the engine's component registry, tying a text name to each widget
 * reference and format string of kx_UIReferences. Content that names these fields can then be
 * matched to members without the HUD class knowing about it. The values land in public members,
 * which the HUD's own operations read later whenever they write a text or switch a panel.
 */
#include "game/hud/HudComponents.h"

#include "game/hud/kx_UIReferences.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

// The strings are the contract with the content: renaming a member is harmless while its string
// stays, but changing a string breaks the match with content that still uses the old one. Runtime
// state such as m_MenuState, isInTeam, isSpectating and isFading is left out on purpose of this
// list's role: it starts from the defaults in the class and is changed by code. A new widget needs
// both a member there and an entry here.
void RegisterHudComponents(eng::ComponentRegistry& reg) {
    reg.Component<kx_UIReferences>("kx_UIReferences")
        .Field("WaitingPanel", &kx_UIReferences::WaitingPanel)
        .Field("WaitingText", &kx_UIReferences::WaitingText)
        .Field("FinalPanel", &kx_UIReferences::FinalPanel)
        .Field("FinalText", &kx_UIReferences::FinalText)
        .Field("FinalWinnerText", &kx_UIReferences::FinalWinnerText)
        .Field("CountDownText", &kx_UIReferences::CountDownText)
        .Field("TimeText", &kx_UIReferences::TimeText)
        .Field("Team1ScoreText", &kx_UIReferences::Team1ScoreText)
        .Field("Team2ScoreText", &kx_UIReferences::Team2ScoreText)
        .Field("FFAScoreText", &kx_UIReferences::FFAScoreText)
        .Field("TwoTeamsScoreboard", &kx_UIReferences::TwoTeamsScoreboard)
        .Field("FFAScoreboard", &kx_UIReferences::FFAScoreboard)
        .Field("KillGoalPanel", &kx_UIReferences::KillGoalPanel)
        .Field("CoverPointPanel", &kx_UIReferences::CoverPointPanel)
        .Field("StartCountText", &kx_UIReferences::StartCountText)
        .Field("TotalAlive", &kx_UIReferences::TotalAlive)
        .Field("BRResultPanel", &kx_UIReferences::BRResultPanel)
        .Field("BRNameText", &kx_UIReferences::BRNameText)
        .Field("BRResultText", &kx_UIReferences::BRResultText)
        .Field("BRRankText", &kx_UIReferences::BRRankText)
        .Field("BRKillsText", &kx_UIReferences::BRKillsText)
        .Field("PlayerHUD", &kx_UIReferences::PlayerHUD)
        .Field("HealthText", &kx_UIReferences::HealthText)
        .Field("HealthBar", &kx_UIReferences::HealthBar)
        .Field("DamageAlpha", &kx_UIReferences::DamageAlpha)
        .Field("DamageIndicator", &kx_UIReferences::DamageIndicator)
        .Field("SpawnProtectionText", &kx_UIReferences::SpawnProtectionText)
        .Field("KillCamPanel", &kx_UIReferences::KillCamPanel)
        .Field("KillCamText", &kx_UIReferences::KillCamText)
        .Field("RespawnText", &kx_UIReferences::RespawnText)
        .Field("BlackScreen", &kx_UIReferences::BlackScreen)
        .Field("TeamButtons", &kx_UIReferences::TeamButtons)
        .Field("AutoTeamPanel", &kx_UIReferences::AutoTeamPanel)
        .Field("MenuPanel", &kx_UIReferences::MenuPanel)
        .Field("ScoreboardPanel", &kx_UIReferences::ScoreboardPanel)
        .Field("ChangeTeamButton", &kx_UIReferences::ChangeTeamButton)
        .Field("Crosshair", &kx_UIReferences::Crosshair)
        .Field("ChatInputField", &kx_UIReferences::ChatInputField)
        .Field("ChatText", &kx_UIReferences::ChatText)
        .Field("AFKText", &kx_UIReferences::AFKText)
        .Field("PingUI", &kx_UIReferences::PingUI)
        .Field("SpawnProtectionFormat", &kx_UIReferences::SpawnProtectionFormat)
        .Field("RespawnFormat", &kx_UIReferences::RespawnFormat);
}
