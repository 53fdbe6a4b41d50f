/*
 * Takes the player from opening the lobby to the loading of a match map. Start prepares the
 * widgets and begins the opening fade, which ends in GetPlayerName; once a name is known, Connect
 * starts the connection, and the service callbacks carry on to the main menu and the room list.
 * However the player gets into a room, OnJoinedRoom then loads the map the room names. The waits
 * run as tasks across frames, and PendingRegion with serverchangeRequested ties a region change to
 * the disconnect it needs.
 */
#include "game/lobby/kx_Lobby.h"

#include <algorithm>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/core/LocalPlayerSettings.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_Localization.h"
#include "game/core/kx_UtilityHelper.h"
#include "game/levels/kx_LevelManager.h"
#include "game/lobby/kx_LobbyOptions.h"
#include "game/lobby/kx_NetworkGame.h"
#include "game/lobby/kx_RoomInfo.h"
#include "game/match/PropertiesKeys.h"
#include "platform/core/Format.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"

namespace {

void SetActive(const eng::Ref<eng::GameObject>& ref, bool active) {
    if (eng::GameObject* o = ref.Get()) o->SetActive(active);
}

void SetText(const eng::Ref<eng::Text>& ref, const std::string& value) {
    if (eng::Text* t = ref.Get()) t->text = value;
}

// Turns a drop-down's position into the list entry it stands for. With four entries, a value of 7
// is clamped to 3, and a missing drop-down picks entry 0; the fallback is used just for an empty
// list, where the clamp would have no valid range.
template <typename T>
T Pick(const std::vector<T>& list, const eng::Ref<eng::Dropdown>& dropdown, T fallback) {
    eng::Dropdown* d = dropdown.Get();
    if (list.empty()) return fallback;
    int i = d ? std::clamp(d->value(), 0, static_cast<int>(list.size()) - 1) : 0;
    return list[i];
}

bool IsOn(const eng::Ref<eng::Toggle>& toggle) {
    eng::Toggle* t = toggle.Get();
    return t && t->isOn();
}

std::string StripLineBreaks(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }),
               text.end());
    return text;
}

// A true result also promises that db and db->LocalUser are not null, which callers rely on when
// they read the user.
bool SignedInPlayer(const kx_DataBase* db) {
    return db && db->isLogged && !db->isGuest && db->LocalUser;
}

}  // namespace

void kx_Lobby::Awake() {
    kx_GameBehaviour::Awake();
}

void kx_Lobby::Start() {
    kx_LoginProDataBase* backend = kx_LoginProDataBase::Instance();
    if (backend && backend->ForceLoginScene && !kx_DataBase::Instance()) {
        kx_UtilityHelper::LoadLevel("Login");
        return;
    }
    DataBase = eng::Ref<kx_DataBase>(kx_DataBase::Instance());
    // A match that ended in a disconnect leaves delivery paused; the lobby needs it running.
    if (net::Network::System()) net::Network::SetPaused(false);
    kx_UtilityHelper::LockCursor(false);
    // Also the room's name when the form's field is left empty; see ReadForm.
    hostName = RoomCreation::ProposedRoomName(Lists, eng::World::Current().Random());
    if (auto* field = RoomNameField.Get()) field->SetText(hostName);

    // ShowNotices reads the idle and ping flags from this object, so it has to exist before
    // SetUpScreens runs. If the template gives no kx_NetworkGame, a bare object is made to carry
    // one.
    if (!kx_NetworkGame::Instance()) {
        eng::GameObject* made = eng::Instantiate(NetworkGameTemplate);
        if (!made || !made->GetComponent<kx_NetworkGame>()) {
            eng::GameObject& object = eng::World::Current().CreateGameObject("NetworkGame");
            object.AddComponent<kx_NetworkGame>();
        }
    }

    // Has to precede SetUpScreens: the notices that ShowNotices switches on are among the objects
    // hidden here.
    HideAllWindows();
    if (kx_GameData::Instance()) SetUpScreens();
    kx_Localization::Instance()->OnLanguageChange.Subscribe(
        this, [this](const std::map<std::string, std::string>&) { RefreshTexts(); });
    StartTask(OpeningFade(), "OpeningFade");
}

// Fills the drop-downs in the order of the lists that ReadForm later indexes, so an entry's
// position is its meaning. Sorting or skipping entries here has to be matched there. Needs
// kx_GameData, which Start checks for.
void kx_Lobby::SetUpScreens() {
    kx_GameData* data = kx_GameData::Instance();
    if (auto* d = ModeDropdown.Get()) {
        d->ClearOptions();
        std::vector<std::string> names;
        for (GameMode mode : RoomCreation::HostableModes(*data)) names.push_back(ToString(mode));
        d->AddOptions(names);
    }
    if (auto* d = MapDropdown.Get()) {
        d->ClearOptions();
        std::vector<std::string> names;
        for (const SceneInfo& scene : data->AllScenes) names.push_back(scene.ShowName);
        d->AddOptions(names);
    }
    auto fill = [](const eng::Ref<eng::Dropdown>& ref, const std::vector<int>& values, const char* format) {
        if (auto* d = ref.Get()) {
            d->ClearOptions();
            std::vector<std::string> names;
            for (int v : values) names.push_back(core::Format(format, v));
            d->AddOptions(names);
        }
    };
    fill(MaxPlayersDropdown, Lists.maxPlayers, "{0} Players");
    fill(RoundTimeDropdown, Lists.roundTimes, "{0} s");
    fill(KillGoalDropdown, Lists.killGoals, "{0} Kills");
    fill(PingLimitDropdown, Lists.pingLimits, "{0} ms");
    if (auto* d = RegionDropdown.Get()) {
        d->ClearOptions();
        std::vector<std::string> names;
        for (int i = 0; i < ServerRegions::kListSize; ++i)
            names.push_back(ServerRegions::Name(*ServerRegions::FromListIndex(i)));
        d->AddOptions(names);
        // The stored region is selected before the handler is attached, so showing it does not
        // count as the player choosing a region and PendingRegion stays -1.
        SelectStoredRegion();
        d->onValueChanged.Subscribe(this, [this](int index) { ChangeServerCloud(index); });
    }
    if (auto* options = Options.Get()) options->LoadSettings();
    AnnounceLevel();
    ShowNotices();
    RefreshTexts();
}

void kx_Lobby::ResetSettings() {
    if (auto* options = Options.Get()) options->ResetSettings();
    AnnounceLevel();
    ShowNotices();
}

void kx_Lobby::AnnounceLevel() {
    kx_LevelManager* levels = kx_LevelManager::Instance();
    if (!levels) return;
    const LevelInfo* level = levels->GetLevel();
    if (levels->isNewLevel() && level) {
        if (eng::Image* icon = LevelUIIcon.Get()) icon->sprite = level->Icon.id;
        if (eng::Text* name = LevelUINameText.Get()) name->text = level->Name;
        SetActive(LevelUIRoot, true);
        levels->Refresh();
    }
    levels->GetInfo();
    if (eng::Image* icon = LevelIcon.Get(); icon && level) icon->sprite = level->Icon.id;
}

// Shows the stored region, or DefaultServer if none is stored or the name is unknown. The fallback
// is not written back to the settings.
void kx_Lobby::SelectStoredRegion() {
    std::string stored =
        eng::Prefs::GetString(LocalPlayerSettings::RegionKey, ServerRegions::Name(DefaultServer));
    std::optional<SeverRegionCode> code = ServerRegions::FromName(stored);
    if (!code) {
        eng::Debug::LogWarning(core::Format("The stored region '{0}' is not served; using {1}.", stored,
                                            ServerRegions::Name(DefaultServer)));
        code = DefaultServer;
    }
    if (auto* d = RegionDropdown.Get()) d->SetValueWithoutNotify(ServerRegions::ListIndex(*code));
}

void kx_Lobby::ShowNotices() {
    kx_NetworkGame* game = kx_NetworkGame::Instance();
    SetActive(KickMessageUI, eng::Prefs::GetInt(kx_NetworkGame::KickKey, 0) == 1);
    SetActive(AFKKickMessageUI, game && game->hasAFKKick);
    SetActive(PingKickMessageUI, game && game->hasPingKick);
}

// Closing a notice also clears the flag behind it where there is one; otherwise ShowNotices, which
// ResetSettings runs again, would bring it back.
void kx_Lobby::CloseNotice(int which) {
    kx_NetworkGame* game = kx_NetworkGame::Instance();
    switch (which) {
        case 0:
            SetActive(KickMessageUI, false);
            eng::Prefs::SetInt(kx_NetworkGame::KickKey, 0);
            eng::Prefs::Save();
            break;
        case 1:
            SetActive(AFKKickMessageUI, false);
            if (game) game->hasAFKKick = false;
            break;
        case 2:
            SetActive(PingKickMessageUI, false);
            if (game) game->hasPingKick = false;
            break;
        case 3:
            SetActive(MaxPingMessageUI, false);
            break;
        default:
            SetActive(DisconnectCauseUI, false);
            break;
    }
}

// Touches the label just while the room list is empty, as it is until the first update arrives.
// With rooms listed the label has been blanked and must stay so.
void kx_Lobby::RefreshTexts() {
    if (m_rooms.empty()) SetText(NoRoomText, kx_Localization::Instance()->GetText("norooms"));
}

// One window at most is left showing; an index outside MenusUI hides them all. The window numbers
// in the header are positions in that vector, so 9 needs at least ten entries.
void kx_Lobby::ChangeWindow(int index) {
    for (size_t i = 0; i < MenusUI.size(); ++i) SetActive(MenusUI[i], static_cast<int>(i) == index);
}

void kx_Lobby::HideAllWindows() {
    for (const auto& window : MenusUI) SetActive(window, false);
    for (auto* ref : {&EnterPasswordUI, &SeekingMatchUI, &DisconnectCauseUI, &KickMessageUI,
                      &AFKKickMessageUI, &PingKickMessageUI, &MaxPingMessageUI, &LoadingScreen})
        SetActive(*ref, false);
}

// Moves the opacity toward alpha by speed times the frame time, so at speed 2 a full fade lasts
// half a second. Clicks are blocked while it runs and stay blocked unless it ends at 0. A missing
// image ends the task at once, and an awaiting caller goes on without a fade.
eng::Task kx_Lobby::FadeTo(float alpha, float speed) {
    eng::CanvasGroup* group = FadeImage.Get();
    if (!group) co_return;
    group->blocksRaycasts = true;
    // The image is looked up again after each wait, because it may be gone by the next frame.
    while (FadeImage.Get() && FadeImage->alpha() != alpha) {
        float step = speed * static_cast<float>(eng::Time::deltaTime());
        float a = FadeImage->alpha();
        // The min and max stop on alpha itself, and the loop's exact comparison depends on that:
        // from 0.99 with a step of 0.03 toward 1 the result is 1, not 1.02.
        FadeImage->SetAlpha(a < alpha ? std::min(alpha, a + step) : std::max(alpha, a - step));
        co_await eng::NextFrame();
    }
    if (FadeImage.Get()) FadeImage->blocksRaycasts = alpha > 0;
}

eng::Task kx_Lobby::OpeningFade() {
    if (FadeImage.Get()) FadeImage->SetAlpha(1);
    co_await FadeTo(0, FadeSpeed);
    GetPlayerName();
}

void kx_Lobby::ShowCoins() {
    kx_DataBase* db = DataBase.Get();
    if (SignedInPlayer(db)) SetText(CoinsText, std::to_string(db->LocalUser->Coins));
}

// Tries the name sources in order: a nickname the network layer already holds, then the signed-in
// account, then the player. The first two connect straight away; the last proposes a remembered or
// a guest name and opens the name window, leaving the connection to EnterName.
void kx_Lobby::GetPlayerName() {
    kx_DataBase* db = DataBase.Get();
    if (!net::Network::NickName().empty()) {
        playerName = net::Network::NickName();
        ShowCoins();
        Connect();
        return;
    }
    if (SignedInPlayer(db)) {
        playerName = db->LocalUser->NickName;
        net::Network::SetNickName(playerName);
        ShowCoins();
        Connect();
        return;
    }
    kx_GameData* data = kx_GameData::Instance();
    if (data && data->RememberPlayerName && eng::Prefs::HasKey(LocalPlayerSettings::UserNameKey))
        playerName = eng::Prefs::GetString(LocalPlayerSettings::UserNameKey);
    else
        playerName = core::Format(PlayerNamePrefix, eng::World::Current().Random().Range(1, 9999));
    if (auto* field = PlayerNameField.Get()) field->SetText(playerName);
    ChangeWindow(NameWindow);
}

void kx_Lobby::EnterName() {
    eng::InputField* field = PlayerNameField.Get();
    if (!field || field->text().empty()) return;
    std::string name = StripLineBreaks(field->text());
    kx_GameData* data = kx_GameData::Instance();
    // A result of 2 refuses the name and leaves the window as it is, 1 asks for the staff password
    // first, and other values accept it. With no kx_GameData the name is accepted.
    int check = data ? data->CheckPlayerName(name) : 0;
    if (check == 2) return;
    if (check == 1) {
        ChangeWindow(StaffPasswordWindow);
        return;
    }
    eng::Prefs::SetString(LocalPlayerSettings::UserNameKey, name);
    eng::Prefs::Save();
    playerName = name;
    net::Network::SetNickName(name);
    Connect();
}

// Second step for a name that CheckPlayerName answered with 1. EnterName stored nothing in that
// case, so the name is read from its field again and loses its line breaks the same way before it
// is checked.
void kx_Lobby::EnterStaffPassword() {
    eng::InputField* name = PlayerNameField.Get();
    eng::InputField* pass = StaffPasswordField.Get();
    kx_GameData* data = kx_GameData::Instance();
    if (!name || !pass || !data) return;
    std::string player = StripLineBreaks(name->text());
    if (!data->CheckPasswordUse(player, pass->text())) {
        eng::Debug::LogWarning("Wrong staff password for " + player);
        return;
    }
    pass->SetText("");
    eng::Prefs::SetString(LocalPlayerSettings::UserNameKey, player);
    playerName = player;
    net::Network::SetNickName(player);
    Connect();
}

eng::Task kx_Lobby::ShowLoading(double seconds) {
    SetActive(LoadingScreen, true);
    co_await eng::Seconds(seconds);
    SetActive(LoadingScreen, false);
}

// Takes the next step toward the main menu from wherever the connection stands: connect, join the
// service's lobby, or open the menu. After a fresh connect one call is enough, as
// OnConnectedToMaster and OnJoinedLobby do the rest. The nickname must be set beforehand, because
// it becomes the user id.
void kx_Lobby::Connect() {
    ShowCoins();
    if (!net::Network::IsConnected()) {
        net::Network::SetUserId(net::Network::NickName());
        kx_GameData* data = kx_GameData::Instance();
        std::string version = data ? data->GameVersion : eng::Application::version();
        // -1 means that no region was chosen here. For a chosen region the version is set on the
        // client separately, because ConnectToRegion is given the region alone.
        if (PendingRegion >= 0) {
            if (net::Client* client = net::Network::GetClient()) client->SetAppVersion(version);
            const char* region = ServerRegions::Name(static_cast<SeverRegionCode>(PendingRegion));
            // Saved only when the call succeeds, so a failed start does not replace the stored
            // region.
            if (net::Network::ConnectToRegion(region))
                eng::Prefs::SetString(LocalPlayerSettings::RegionKey, region);
        } else {
            net::Network::Connect(version);
        }
        FirstConnectionMade = true;
        SetText(LoadingScreenText, kx_Localization::Instance()->GetText(25));
        StartTask(ShowLoading(2), "ShowLoading");
        return;
    }
    if (!net::Network::InLobby()) {
        net::Network::JoinLobby();
        return;
    }
    ChangeWindow(MainMenuWindow);
}

// Records the choice, then acts by connection state. Before the first connection recording is
// enough, as Connect reads PendingRegion; after a lost connection it connects at once. While
// connected it asks for a disconnect, and OnDisconnected calls back in here with the same region,
// this time finding no connection and going to Connect.
void kx_Lobby::ChangeServerCloud(int id) {
    std::optional<SeverRegionCode> code = ServerRegions::FromListIndex(id);
    if (!code) {
        eng::Debug::LogWarning(core::Format("Region {0} is not in the list; the region stays as it is.", id));
        return;
    }
    PendingRegion = static_cast<int>(*code);
    if (!FirstConnectionMade) return;  // the first connection goes there
    if (!net::Network::IsConnected()) {
        Connect();
        return;
    }
    serverchangeRequested = true;
    SetText(LoadingScreenText, kx_Localization::Instance()->GetText(25));
    StartTask(ShowLoading(2), "ShowLoading");
    StartTask(DisconnectSoon(0.2), "DisconnectSoon");
}

eng::Task kx_Lobby::DisconnectSoon(double seconds) {
    co_await eng::Seconds(seconds);
    net::Network::Disconnect();
}

int kx_Lobby::SelectedPingLimit() const {
    return Pick(Lists.pingLimits, PingLimitDropdown, 100);
}

CreateRoomForm kx_Lobby::ReadForm() const {
    CreateRoomForm form;
    eng::InputField* name = RoomNameField.Get();
    form.roomName = name && !name->text().empty() ? name->text() : hostName;
    form.maxPlayers = Pick(Lists.maxPlayers, MaxPlayersDropdown, 6);
    form.roundTime = Pick(Lists.roundTimes, RoundTimeDropdown, 600);
    form.killGoal = Pick(Lists.killGoals, KillGoalDropdown, 50);
    form.maxPing = SelectedPingLimit();
    if (const kx_GameData* data = kx_GameData::Instance()) {
        form.mode = Pick(RoomCreation::HostableModes(*data), ModeDropdown, GameMode::TDM);
        form.map = Pick(data->AllScenes, MapDropdown, SceneInfo{});
    }
    form.perRound = IsOn(PerRoundToggle);
    form.autoTeam = IsOn(AutoTeamToggle);
    form.friendlyFire = IsOn(FriendlyFireToggle);
    form.withBots = IsOn(BotsToggle);
    if (eng::InputField* password = RoomPasswordField.Get()) form.password = password->text();
    form.battleRoyaleCountdown = Lists.battleRoyaleCountdown;
    return form;
}

void kx_Lobby::CreateRoom() {
    if (!net::Network::InLobby()) {
        eng::Debug::LogWarning("Not in the lobby yet; the room can not be created.");
        return;
    }
    RoomCreation::CreateFromForm(ReadForm());
    StartTask(FadeTo(1, FadeSpeed * 2), "Fade");
}

void kx_Lobby::AutoMatch() {
    if (isSeekingMatch) return;
    isSeekingMatch = true;
    StartTask(SeekMatch(), "SeekMatch");
}

// The three seconds pass before the request goes out, and isSeekingMatch blocks a second search
// until then. If joining fails, OnJoinRandomFailed takes over.
eng::Task kx_Lobby::SeekMatch() {
    SetActive(SeekingMatchUI, true);
    co_await eng::Seconds(3);
    net::Network::JoinRandomRoom();
    isSeekingMatch = false;
    SetActive(SeekingMatchUI, false);
}

void kx_Lobby::ShowMaxPingNotice() {
    SetActive(MaxPingMessageUI, true);
}

// Checks the ping limit first, then the password. A limit that is missing or 0 admits everyone;
// otherwise a ping equal to it is already refused, so with a limit of 100 a ping of 99 passes and
// 100 does not.
void kx_Lobby::RequestJoin(const net::RoomInfo& room) {
    int maxPing = room.properties.GetInt(PropertiesKeys::MaxPing).value_or(0);
    if (maxPing > 0 && net::Network::Ping() >= maxPing) {
        ShowMaxPingNotice();
        return;
    }
    if (room.hasPassword) {
        // Kept by name, since the list can be replaced while the player types. OnEnterPassworld
        // finishes the join.
        checkingRoom = room.name;
        SetText(PasswordLogText, "");
        if (auto* field = PasswordField.Get()) field->SetText("");
        SetActive(EnterPasswordUI, true);
        return;
    }
    StartTask(FadeTo(1, FadeSpeed * 2), "Fade");
    if (room.playerCount < room.maxPlayers || room.maxPlayers == 0) net::Network::JoinRoom(room.name);
}

// Finds the room again in the latest list and repeats the full-room and ping checks, because the
// room may have closed or filled and the ping may have risen while the window was open. A
// maxPlayers of 0 means no limit.
void kx_Lobby::OnEnterPassworld() {
    if (checkingRoom.empty()) {
        eng::Debug::Log("Checking room is not assigned more!");
        return;
    }
    const net::RoomInfo* room = nullptr;
    for (const net::RoomInfo& r : m_rooms)
        if (r.name == checkingRoom) room = &r;
    if (!room) {
        eng::Debug::Log("Checking room is not assigned more!");
        return;
    }
    if (room->maxPlayers > 0 && room->playerCount >= room->maxPlayers) return;
    int maxPing = room->properties.GetInt(PropertiesKeys::MaxPing).value_or(0);
    if (maxPing > 0 && net::Network::Ping() >= maxPing) return;
    // The service checks the password; a refusal comes back as a failed join.
    eng::InputField* field = PasswordField.Get();
    net::Network::JoinRoom(room->name, field ? field->text() : std::string());
}

void kx_Lobby::QuitGame() {
    if (eng::Application::isMobile()) {
        eng::Application::Quit();
        return;
    }
    eng::Debug::Log("Game Exit, this only work in standalone version");
    eng::Application::Quit();
}

void kx_Lobby::OnApplicationQuit() {
    // Set before disconnecting, so that OnDisconnected takes the quit branch even with a region
    // change under way and does not reconnect.
    AppQuit = true;
    net::Network::Disconnect();
}

void kx_Lobby::OnConnected() {
    eng::Debug::Log("Server connection established to: " +
                    (net::Network::GetClient() ? net::Network::GetClient()->Region() : std::string()));
}

void kx_Lobby::OnConnectedToMaster() {
    net::Network::JoinLobby();
}

void kx_Lobby::OnJoinedLobby() {
    eng::Debug::Log("Player joined to the lobby: " + net::Network::UserId());
    ChangeWindow(MainMenuWindow);
    SetActive(LoadingScreen, false);
}

// Each update replaces the whole list: the old rows are destroyed and new ones are made. The copy
// in m_rooms is what OnEnterPassworld and RefreshTexts consult later.
void kx_Lobby::OnRoomListUpdate(const std::vector<net::RoomInfo>& rooms) {
    eng::Debug::Log("We received a new room list, total rooms: " + std::to_string(rooms.size()));
    m_rooms = rooms;
    for (const auto& entry : CacheRoomList)
        if (kx_RoomInfo* info = entry.Get()) eng::World::Current().Destroy(info->gameObject());
    CacheRoomList.clear();
    if (rooms.empty()) {
        SetText(NoRoomText, kx_Localization::Instance()->GetText("norooms"));
        return;
    }
    SetText(NoRoomText, "");
    for (const net::RoomInfo& room : rooms) {
        eng::GameObject* row = eng::Instantiate(RoomInfoTemplate, RoomListPanel.Get());
        kx_RoomInfo* info = row ? row->GetComponent<kx_RoomInfo>() : nullptr;
        // The template is the same for every room, so the first failure ends the loop instead of
        // being logged for each one.
        if (!info) {
            eng::Debug::LogError("The room list entry template has no kx_RoomInfo.");
            if (row) eng::World::Current().Destroy(*row);
            return;
        }
        info->Lobby = eng::Ref<kx_Lobby>(this);
        info->GetInfo(room);
        CacheRoomList.emplace_back(info);
    }
}

void kx_Lobby::OnJoinedRoom() {
    eng::Debug::Log("We have joined a room.");
    SetActive(EnterPasswordUI, false);
    checkingRoom.clear();
    StartTask(ChangeScene(), "ChangeScene");
}

eng::Task kx_Lobby::ChangeScene() {
    co_await eng::NextFrame();
    // The player may have left the room during the wait.
    if (!net::Network::InRoom()) co_return;
    const net::CurrentRoom* room = net::Network::Room();
    std::string level = room ? room->properties.GetString(PropertiesKeys::LevelName).value_or("") : "";
    if (level.empty()) {
        eng::Debug::LogError("The room names no map to load.");
        co_return;
    }
    // Start lifts this pause the next time the lobby opens.
    net::Network::SetPaused(true);
    kx_UtilityHelper::LoadLevel(level);
}

// A wrong password keeps the window and checkingRoom, so the player can try again; the password
// path started no fade to undo. Other failures clear the cover that RequestJoin brought up.
void kx_Lobby::OnJoinRoomFailed(net::OperationError error) {
    if (error == net::OperationError::WrongPassword) {
        SetText(PasswordLogText, "Wrong room password");
        return;
    }
    if (FadeImage.Get()) StartTask(FadeTo(0, FadeSpeed * 2), "Fade");
    eng::Debug::LogWarning(std::string("Could not join the room: ") + net::OperationErrorText(error));
}

void kx_Lobby::OnJoinRandomFailed(net::OperationError) {
    RoomCreation::OnNoRoomsToJoin(SelectedPingLimit(), Lists);
}

// Undoes the fade that CreateRoom started, which would otherwise keep covering the lobby and
// blocking clicks.
void kx_Lobby::OnCreateRoomFailed(net::OperationError error) {
    if (FadeImage.Get()) StartTask(FadeTo(0, FadeSpeed * 2), "Fade");
    eng::Debug::LogWarning(std::string("Could not create the room: ") + net::OperationErrorText(error));
}

// Separates a lost connection, which gets a notice, from a disconnect the game asked for. In the
// second case the order of tests matters: quitting comes first, and a reconnect happens only for a
// requested region change.
void kx_Lobby::OnDisconnected(net::DisconnectCause cause) {
    if (cause != net::DisconnectCause::DisconnectByClient) {
        if (FadeImage.Get()) {
            FadeImage->SetAlpha(0);
            FadeImage->blocksRaycasts = false;
        }
        SetActive(DisconnectCauseUI, true);
        SetText(DisconnectCauseText,
                core::Format(kx_Localization::Instance()->GetText(39), net::DisconnectCauseName(cause)));
        eng::Debug::LogWarning(std::string("Failed to connect to server, cause: ") +
                               net::DisconnectCauseName(cause));
        return;
    }
    if (AppQuit) {
        eng::Debug::Log("Disconnect from Server!");
    } else if (PendingRegion < 0) {
        eng::Debug::Log("Disconnect from cloud!");
    } else if (serverchangeRequested) {
        eng::Debug::Log("Changing server!");
        // Cleared so that a later requested disconnect is not taken for another region change.
        serverchangeRequested = false;
        // PendingRegion holds a region code, while ChangeServerCloud expects a position in the
        // drop-down's list.
        ChangeServerCloud(ServerRegions::ListIndex(static_cast<SeverRegionCode>(PendingRegion)));
    } else {
        eng::Debug::Log("Disconnect from Server.");
    }
}
