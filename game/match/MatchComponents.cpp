/*
 * Registers the match components under the names content uses for them, with the fields content
 * may set. Each Field call ties a text name to a member pointer, and the chained calls belong to
 * the component named at the start of the statement. Damage and player selector components are
 * registered by functions of their own, called from here.
 */
#include "game/match/MatchComponents.h"

#include "game/match/kx_GameFinish.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_MatchButton.h"
#include "game/match/kx_NetworkHelper.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "game/match/kx_RoomMenu.h"
#include "game/match/kx_RoomSettings.h"
#include "game/match/kx_RoundTime.h"
#include "game/match/kx_SpawnPoint.h"
#include "game/match/kx_SpectatorCamera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

void RegisterMatchComponents(eng::ComponentRegistry& reg) {
    // Has no fields listed, so content can place it but sets nothing on it.
    reg.Component<kx_NetworkHelper>("kx_NetworkHelper");
    RegisterDamageComponents(reg);
    // The text names are the link to content. Renaming a C++ member breaks the build until its
    // pointer is updated here, but a changed text name still compiles and no longer matches
    // content that uses the old one.
    reg.Component<kx_MatchButton>("kx_MatchButton")
        .Field("Action", &kx_MatchButton::Action)
        .Field("Argument", &kx_MatchButton::Argument);
    RegisterPlayerSelectorComponents(reg);
    // Content writes a state by name, not by number. The names match those that ToString gives for
    // MatchState.
    reg.Enum<MatchState>("MatchState", {{"Starting", MatchState::Starting},
                                        {"Playing", MatchState::Playing},
                                        {"Waiting", MatchState::Waiting},
                                        {"Finishing", MatchState::Finishing}});
    // A spawn point carries its team and its space, so both are set per point in the scene.
    reg.Component<kx_SpawnPoint>("kx_SpawnPoint")
        .Field("m_Team", &kx_SpawnPoint::m_Team)
        .Field("SpawnSpace", &kx_SpawnPoint::SpawnSpace);
    reg.Component<kx_GameManager>("kx_GameManager")
        .Field("m_RoomCamera", &kx_GameManager::m_RoomCamera)
        .Field("DrawSpawnPoints", &kx_GameManager::DrawSpawnPoints);
    // The round's style and length can be given by content; other members of the component, if it
    // needs any at run time, do not belong in this list.
    reg.Component<kx_RoundTime>("kx_RoundTime")
        .Field("m_RoundStyle", &kx_RoundTime::m_RoundStyle)
        .Field("RoundDuration", &kx_RoundTime::RoundDuration);
    reg.Component<kx_RoomSettings>("kx_RoomSettings")
        .Field("CoverPointObjects", &kx_RoomSettings::CoverPointObjects);
    reg.Component<kx_RoomMenu>("kx_RoomMenu")
        .Field("AutoTeamSelection", &kx_RoomMenu::AutoTeamSelection)
        .Field("RotateCamera", &kx_RoomMenu::RotateCamera)
        .Field("CameraRotationSpeed", &kx_RoomMenu::CameraRotationSpeed)
        .Field("DelayLeave", &kx_RoomMenu::DelayLeave)
        .Field("SpectatorCamera", &kx_RoomMenu::SpectatorCamera);
    // Only tuning values for the camera's movement are exposed here.
    reg.Component<kx_SpectatorCamera>("kx_SpectatorCamera")
        .Field("cameraSensitivity", &kx_SpectatorCamera::cameraSensitivity)
        .Field("climbSpeed", &kx_SpectatorCamera::climbSpeed)
        .Field("normalMoveSpeed", &kx_SpectatorCamera::normalMoveSpeed)
        .Field("slowMoveFactor", &kx_SpectatorCamera::slowMoveFactor)
        .Field("fastMoveFactor", &kx_SpectatorCamera::fastMoveFactor);
    // Binds the labels of the final screen and its content root. A label added to the component
    // also needs a line here before a scene can bind it.
    reg.Component<kx_GameFinish>("kx_GameFinish")
        .Field("PlayerNameText", &kx_GameFinish::PlayerNameText)
        .Field("KillsText", &kx_GameFinish::KillsText)
        .Field("DeathsText", &kx_GameFinish::DeathsText)
        .Field("ScoreText", &kx_GameFinish::ScoreText)
        .Field("KDRText", &kx_GameFinish::KDRText)
        .Field("TimePlayedText", &kx_GameFinish::TimePlayedText)
        .Field("WinScoreText", &kx_GameFinish::WinScoreText)
        .Field("HeadshotsText", &kx_GameFinish::HeadshotsText)
        .Field("TotalScoreText", &kx_GameFinish::TotalScoreText)
        .Field("CoinsText", &kx_GameFinish::CoinsText)
        .Field("Content", &kx_GameFinish::Content);
}
