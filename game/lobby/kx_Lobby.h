#pragma once
// The lobby: connects the player to the room service, lists the open rooms and puts the player
// into one (from the list, with a password where the room has one, from the create form, or by
// quick match), then loads the room's map.
#include <string>
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "game/lobby/SeverRegionCode.h"
#include "game/match/RoomCreation.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/net/engine/NetworkCallbacks.h"

namespace eng {
class CanvasGroup;
class Dropdown;
class GameObject;
class Image;
class InputField;
class Text;
class Toggle;
class Transform;
}  // namespace eng
class kx_DataBase;
class kx_LobbyOptions;
class kx_RoomInfo;

class kx_Lobby : public kx_GameBehaviour, public net::NetworkCallbacks {
public:
    // --- authored
    std::string RoomNamePrefix = "DashmerRoom {0}";
    std::string PlayerNamePrefix = "Guest {0}";
    std::vector<eng::Ref<eng::GameObject>> MenusUI;  // the lobby's windows
    int MainMenuWindow = 1;
    int NameWindow = 0;
    int StaffPasswordWindow = 9;
    SeverRegionCode DefaultServer = SeverRegionCode::eu;
    float FadeSpeed = 2;  // opacity per second
    eng::Ref<eng::InputField> PlayerNameField, StaffPasswordField;
    eng::Ref<eng::Text> CoinsText, NoRoomText, PasswordLogText, LoadingScreenText, DisconnectCauseText;
    eng::Ref<eng::Transform> RoomListPanel;
    eng::TemplateRef RoomInfoTemplate, NetworkGameTemplate;
    eng::Ref<eng::GameObject> EnterPasswordUI, SeekingMatchUI, DisconnectCauseUI, KickMessageUI,
        AFKKickMessageUI, PingKickMessageUI, MaxPingMessageUI, LoadingScreen;
    eng::Ref<eng::InputField> PasswordField;
    eng::Ref<eng::CanvasGroup> FadeImage;
    eng::Ref<eng::Dropdown> RegionDropdown;
    eng::Ref<kx_LobbyOptions> Options;
    // The new-level banner (m_LevelUI) and the icon of the player's level.
    eng::Ref<eng::GameObject> LevelUIRoot;
    eng::Ref<eng::Image> LevelUIIcon, LevelIcon;
    eng::Ref<eng::Text> LevelUINameText;
    // The create-room form.
    eng::Ref<eng::InputField> RoomNameField, RoomPasswordField;
    eng::Ref<eng::Dropdown> MaxPlayersDropdown, RoundTimeDropdown, KillGoalDropdown, PingLimitDropdown,
        ModeDropdown, MapDropdown;
    eng::Ref<eng::Toggle> PerRoundToggle, AutoTeamToggle, FriendlyFireToggle, BotsToggle;
    RoomCreationLists Lists;

    // --- run time
    std::string hostName;
    std::string playerName;
    int PendingRegion = -1;  // a region code, or -1
    bool FirstConnectionMade = false;
    bool serverchangeRequested = false;
    bool AppQuit = false;
    bool isSeekingMatch = false;
    std::string checkingRoom;  // the room whose password is asked for
    std::vector<eng::Ref<kx_RoomInfo>> CacheRoomList;
    eng::Ref<kx_DataBase> DataBase;

    void Awake() override;
    void Start() override;
    void OnApplicationQuit() override;

    // Windows.
    void ChangeWindow(int index);
    void HideAllWindows();
    void CloseNotice(int which);  // 0 kick, 1 idle, 2 ping, 3 max ping, 4 disconnect
    // Reloads the settings (discarding unsaved changes), which also announces a new level.
    void ResetSettings();

    void GetPlayerName();
    void EnterName();
    void EnterStaffPassword();
    void Connect();
    // Region by list index (the region drop-down).
    void ChangeServerCloud(int id);

    // Matchmaking.
    void CreateRoom();
    void AutoMatch();
    void OnEnterPassworld();
    void RequestJoin(const net::RoomInfo& room);  // from a list entry
    void ShowMaxPingNotice();
    void QuitGame();

    // The form's values as chosen.
    CreateRoomForm ReadForm() const;

    // Service callbacks.
    void OnConnected() override;
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnRoomListUpdate(const std::vector<net::RoomInfo>& rooms) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(net::OperationError error) override;
    void OnJoinRandomFailed(net::OperationError error) override;
    void OnCreateRoomFailed(net::OperationError error) override;
    void OnDisconnected(net::DisconnectCause cause) override;

private:
    eng::Task OpeningFade();
    eng::Task FadeTo(float alpha, float speed);
    eng::Task ShowLoading(double seconds);
    eng::Task SeekMatch();
    eng::Task ChangeScene();
    eng::Task DisconnectSoon(double seconds);
    void ShowCoins();
    void SetUpScreens();
    void AnnounceLevel();
    void ShowNotices();
    void RefreshTexts();
    void SelectStoredRegion();
    int SelectedPingLimit() const;
    std::vector<net::RoomInfo> m_rooms;
};
