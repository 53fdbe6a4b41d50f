/*
 * Gives the engine's registry the lobby classes by name, together with the members that can be
 * reached by name. One function does it all: it first records the region enum's names, then runs
 * one chain per class, in which Component names the class and each Field pairs a string with a
 * pointer to a member. No object is created here and no member value is read or set. State that
 * the classes build while running is left out of the chains, so a member's absence from a list
 * tells a maintainer that its value comes from code.
 */
#include "game/lobby/LobbyComponents.h"

#include "game/lobby/SeverRegionCode.h"
#include "game/lobby/kx_AFK.h"
#include "game/lobby/kx_KickVotation.h"
#include "game/lobby/kx_KickVotationUI.h"
#include "game/lobby/kx_KickVoteButton.h"
#include "game/lobby/kx_LevelPreview.h"
#include "game/lobby/kx_Lobby.h"
#include "game/lobby/kx_LobbyButton.h"
#include "game/lobby/kx_LobbyOptions.h"
#include "game/lobby/kx_NetworkGame.h"
#include "game/lobby/kx_PingWatchdog.h"
#include "game/lobby/kx_RoomInfo.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"

// Each name is written twice, once as text and once as a member pointer. The compiler checks the
// pointer but not the text, so renaming a member forces an edit to the pointer while a stale
// string still builds. Data that refers to a field by its string depends on that spelling, so a
// string should change only together with the data that uses it.
void RegisterLobbyComponents(eng::ComponentRegistry& reg) {
    // The pairs repeat the names held in kNames in SeverRegionCode.cpp, so a new region has to be
    // added to the enum, to kNames with kCodes, and here. Unlike ServerRegions::FromName, which
    // refuses "none", this table includes it as an ordinary value.
    reg.Enum<SeverRegionCode>("SeverRegionCode", {{"eu", SeverRegionCode::eu},
                                                  {"us", SeverRegionCode::us},
                                                  {"asia", SeverRegionCode::asia},
                                                  {"jp", SeverRegionCode::jp},
                                                  {"none", SeverRegionCode::none},
                                                  {"au", SeverRegionCode::au},
                                                  {"usw", SeverRegionCode::usw},
                                                  {"sa", SeverRegionCode::sa},
                                                  {"cae", SeverRegionCode::cae},
                                                  {"kr", SeverRegionCode::kr},
                                                  {"in", SeverRegionCode::in},
                                                  {"ru", SeverRegionCode::ru},
                                                  {"rue", SeverRegionCode::rue}});
    // Registered by name alone, with no fields. Its hasAFKKick flag, for instance, is set while
    // running by kx_AFK just before the player leaves the match.
    reg.Component<kx_NetworkGame>("kx_NetworkGame");
    // A value given through this field does not outlast kx_AFK::Awake, which overwrites
    // AFKTimeLimit with the one from kx_GameData, or with 60 when there is no game data. To change
    // the limit, change the game data.
    reg.Component<kx_AFK>("kx_AFK").Field("AFKTimeLimit", &kx_AFK::AFKTimeLimit);
    reg.Component<kx_PingWatchdog>("kx_PingWatchdog")
        .Field("CheckEvery", &kx_PingWatchdog::CheckEvery)
        .Field("KickAfter", &kx_PingWatchdog::KickAfter);
    // The class starts with F1 for yes and F2 for no, and these two fields can replace them.
    // OnUpdate tests YesKey first, so giving both the same key would make every press a yes. UI
    // may stay empty, because Awake then searches the world for the panel. The counts, the target
    // and the voter sets are not listed: they are rebuilt by the RPC that opens a vote.
    reg.Component<kx_KickVotation>("kx_KickVotation")
        .Field("YesKey", &kx_KickVotation::YesKey)
        .Field("NoKey", &kx_KickVotation::NoKey)
        .Field("UI", &kx_KickVotation::UI);
    // This class and kx_LevelPreview below are separate components with separate names, so a field
    // added to one does not appear on the other.
    reg.Component<kx_LevelPreviewUI>("kx_LevelPreviewUI")
        .Field("Icon", &kx_LevelPreviewUI::Icon)
        .Field("ProgressImg", &kx_LevelPreviewUI::ProgressImg)
        .Field("NameText", &kx_LevelPreviewUI::NameText)
        .Field("XpText", &kx_LevelPreviewUI::XpText)
        .Field("CurrentMarkUI", &kx_LevelPreviewUI::CurrentMarkUI);
    reg.Component<kx_LevelPreview>("kx_LevelPreview")
        .Field("PreviewTemplate", &kx_LevelPreview::PreviewTemplate)
        .Field("Panel", &kx_LevelPreview::Panel)
        .Field("LevelList", &kx_LevelPreview::LevelList)
        .Field("CurrentLevelImg", &kx_LevelPreview::CurrentLevelImg)
        .Field("NextLevelImg", &kx_LevelPreview::NextLevelImg)
        .Field("ProgressSlider", &kx_LevelPreview::ProgressSlider)
        .Field("ScoreText", &kx_LevelPreview::ScoreText);
    reg.Component<kx_KickVoteButton>("kx_KickVoteButton").Field("Close", &kx_KickVoteButton::Close);
    // The panel's link back to the vote, KickManager, is not listed because kx_KickVotation::Awake
    // assigns it. Only the link from the vote to the panel can be set through a field.
    reg.Component<kx_KickVotationUI>("kx_KickVotationUI")
        .Field("Window", &kx_KickVotationUI::Window)
        .Field("TitleText", &kx_KickVotationUI::TitleText)
        .Field("VotingText", &kx_KickVotationUI::VotingText)
        .Field("YesText", &kx_KickVotationUI::YesText)
        .Field("NoText", &kx_KickVotationUI::NoText)
        .Field("VoteConfirmation", &kx_KickVotationUI::VoteConfirmation)
        .Field("KeyInfoUI", &kx_KickVotationUI::KeyInfoUI)
        .Field("LocaleTextIDs", &kx_KickVotationUI::LocaleTextIDs);
    // LobbyAutopilot finds buttons by these two values rather than by object name. It looks for
    // Action "ChangeWindow" with Argument 2 to reach the create form and 3 to reach the room list,
    // and for "CloseNotice" with 0 to 4. Changing either value on a button therefore also changes
    // what the autopilot can press.
    reg.Component<kx_LobbyButton>("kx_LobbyButton")
        .Field("Action", &kx_LobbyButton::Action)
        .Field("Argument", &kx_LobbyButton::Argument);
    // The room a row stands for is held in cacheInfo, which is not registered. LobbyAutopilot
    // compares cacheInfo.name with the wanted room and then taps JoinButton, so a row without that
    // button is passed over.
    reg.Component<kx_RoomInfo>("kx_RoomInfo")
        .Field("RoomNameText", &kx_RoomInfo::RoomNameText)
        .Field("MapNameText", &kx_RoomInfo::MapNameText)
        .Field("PlayersText", &kx_RoomInfo::PlayersText)
        .Field("GameModeText", &kx_RoomInfo::GameModeText)
        .Field("MaxPingText", &kx_RoomInfo::MaxPingText)
        .Field("MaxKillsText", &kx_RoomInfo::MaxKillsText)
        .Field("JoinButton", &kx_RoomInfo::JoinButton)
        .Field("FullText", &kx_RoomInfo::FullText)
        .Field("PrivateUI", &kx_RoomInfo::PrivateUI);
    // Many names here differ by a single word. Pairing the text "VolumeSlider" with the member
    // BackgroundVolumeSlider would still build if both members have the same type, so compare both
    // halves of a line when adding or moving one.
    reg.Component<kx_LobbyOptions>("kx_LobbyOptions")
        .Field("QualityDropdown", &kx_LobbyOptions::QualityDropdown)
        .Field("AnisoDropdown", &kx_LobbyOptions::AnisoDropdown)
        .Field("VolumeSlider", &kx_LobbyOptions::VolumeSlider)
        .Field("BackgroundVolumeSlider", &kx_LobbyOptions::BackgroundVolumeSlider)
        .Field("SensitivitySlider", &kx_LobbyOptions::SensitivitySlider)
        .Field("SensitivityAimSlider", &kx_LobbyOptions::SensitivityAimSlider)
        .Field("FovSlider", &kx_LobbyOptions::FovSlider)
        .Field("FrameRateToggle", &kx_LobbyOptions::FrameRateToggle)
        .Field("IMVToggle", &kx_LobbyOptions::IMVToggle)
        .Field("IMHToggle", &kx_LobbyOptions::IMHToggle)
        .Field("MuteVoiceToggle", &kx_LobbyOptions::MuteVoiceToggle)
        .Field("PushToTalkToggle", &kx_LobbyOptions::PushToTalkToggle)
        .Field("BackgroundMusic", &kx_LobbyOptions::BackgroundMusic)
        .Field("MaxBackgroundVolume", &kx_LobbyOptions::MaxBackgroundVolume);
    // MainMenuWindow and NameWindow are used as indexes into MenusUI, so reordering that list
    // means changing the indexes too: with NameWindow at 1, the name form must be the second
    // entry. ModeDropdown and MapDropdown are likewise driven by option index from LobbyAutopilot,
    // which makes the order of their options matter. CacheRoomList, which the autopilot walks to
    // find a room, is run-time state and is not listed.
    reg.Component<kx_Lobby>("kx_Lobby")
        .Field("RoomNamePrefix", &kx_Lobby::RoomNamePrefix)
        .Field("PlayerNamePrefix", &kx_Lobby::PlayerNamePrefix)
        .Field("MenusUI", &kx_Lobby::MenusUI)
        .Field("MainMenuWindow", &kx_Lobby::MainMenuWindow)
        .Field("NameWindow", &kx_Lobby::NameWindow)
        .Field("StaffPasswordWindow", &kx_Lobby::StaffPasswordWindow)
        .Field("DefaultServer", &kx_Lobby::DefaultServer)
        .Field("FadeSpeed", &kx_Lobby::FadeSpeed)
        .Field("PlayerNameField", &kx_Lobby::PlayerNameField)
        .Field("StaffPasswordField", &kx_Lobby::StaffPasswordField)
        .Field("CoinsText", &kx_Lobby::CoinsText)
        .Field("NoRoomText", &kx_Lobby::NoRoomText)
        .Field("PasswordLogText", &kx_Lobby::PasswordLogText)
        .Field("LoadingScreenText", &kx_Lobby::LoadingScreenText)
        .Field("DisconnectCauseText", &kx_Lobby::DisconnectCauseText)
        .Field("RoomListPanel", &kx_Lobby::RoomListPanel)
        .Field("RoomInfoTemplate", &kx_Lobby::RoomInfoTemplate)
        .Field("NetworkGameTemplate", &kx_Lobby::NetworkGameTemplate)
        .Field("EnterPasswordUI", &kx_Lobby::EnterPasswordUI)
        .Field("SeekingMatchUI", &kx_Lobby::SeekingMatchUI)
        .Field("DisconnectCauseUI", &kx_Lobby::DisconnectCauseUI)
        .Field("KickMessageUI", &kx_Lobby::KickMessageUI)
        .Field("AFKKickMessageUI", &kx_Lobby::AFKKickMessageUI)
        .Field("PingKickMessageUI", &kx_Lobby::PingKickMessageUI)
        .Field("MaxPingMessageUI", &kx_Lobby::MaxPingMessageUI)
        .Field("LoadingScreen", &kx_Lobby::LoadingScreen)
        .Field("PasswordField", &kx_Lobby::PasswordField)
        .Field("FadeImage", &kx_Lobby::FadeImage)
        .Field("RegionDropdown", &kx_Lobby::RegionDropdown)
        .Field("Options", &kx_Lobby::Options)
        .Field("LevelUIRoot", &kx_Lobby::LevelUIRoot)
        .Field("LevelUIIcon", &kx_Lobby::LevelUIIcon)
        .Field("LevelIcon", &kx_Lobby::LevelIcon)
        .Field("LevelUINameText", &kx_Lobby::LevelUINameText)
        .Field("RoomNameField", &kx_Lobby::RoomNameField)
        .Field("RoomPasswordField", &kx_Lobby::RoomPasswordField)
        .Field("MaxPlayersDropdown", &kx_Lobby::MaxPlayersDropdown)
        .Field("RoundTimeDropdown", &kx_Lobby::RoundTimeDropdown)
        .Field("KillGoalDropdown", &kx_Lobby::KillGoalDropdown)
        .Field("PingLimitDropdown", &kx_Lobby::PingLimitDropdown)
        .Field("ModeDropdown", &kx_Lobby::ModeDropdown)
        .Field("MapDropdown", &kx_Lobby::MapDropdown)
        .Field("PerRoundToggle", &kx_Lobby::PerRoundToggle)
        .Field("AutoTeamToggle", &kx_Lobby::AutoTeamToggle)
        .Field("FriendlyFireToggle", &kx_Lobby::FriendlyFireToggle)
        .Field("BotsToggle", &kx_Lobby::BotsToggle);
}
