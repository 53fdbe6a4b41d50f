// The shipped lobby scene on several peers of one hub, played by the lobby autopilot through the
// screen's buttons and fields.
#include <gtest/gtest.h>

#include <algorithm>

#include "apps/kx/GameContent.h"
#include "game/account/kx_DataBase.h"
#include "game/core/LocalPlayerSettings.h"
#include "game/levels/kx_LevelManager.h"
#include "game/lobby/autopilot/LobbyAutopilot.h"
#include "game/lobby/kx_LevelPreview.h"
#include "game/lobby/kx_Lobby.h"
#include "game/lobby/kx_LobbyOptions.h"
#include "game/lobby/kx_NetworkGame.h"
#include "game/lobby/kx_RoomInfo.h"
#include "game/match/PropertiesKeys.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Settings.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"
#include "tests/support/NetWorlds.h"

using Goal = LobbyAutopilotOptions::Goal;

namespace {

// Peers are numbered from 0 in the order Peer adds them, and the helpers take that number. Code
// that depends on the current world or network goes through peers.In, which runs it for the given
// peer. Time moves on only when a test calls Step or RunUntil.
class LobbyTest : public ::testing::Test {
protected:
    // Static because it initializes the peers member, before the fixture is fully constructed.
    static kxtest::NetWorldsOptions Options() {
        kxtest::NetWorldsOptions o;
        o.appVersion = "1.0";  // GameData's version: the lobby connects with it
        o.registry = kxapp::MakeGameRegistry();
        o.contentRoot = KX_SOURCE_DIR "/content";
        // Prepares a peer's world with a scene source, UI and presentation, which Peer relies on
        // when it loads the menu scene by name.
        o.setUp = [](eng::World& world) {
            world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
            eng::InstallUi(world);
            eng::InstallPresentation(world);
        };
        return o;
    }

    // A peer in the lobby scene with its autopilot.
    LobbyAutopilot& Peer(LobbyAutopilotOptions options, std::function<void()> beforeLoad = {}) {
        int i = peers.AddPeer();
        auto pilot = std::make_unique<LobbyAutopilot>(peers.World(i), std::move(options));
        // Taken before the pilot is moved into the input system, which owns it from then on. The
        // returned reference is good only while that driver stays installed.
        LobbyAutopilot& ref = *pilot;
        peers.In(i, [&] {
            eng::Input::Of(peers.World(i)).SetDriver(std::move(pilot));
            // As the sign-in screen leaves it for a guest.
            eng::GameObject& db = peers.World(i).CreateGameObject("DataBase");
            db.AddComponent<kx_DataBase>().isGuest = true;
            // Keeps the guest account alive through the scene load below.
            peers.World(i).DontDestroyOnLoad(db);
            net::Network::SetNickName("");  // a first visit: nobody has named this player yet
            // Runs just before the load, so preferences and flags set here are already in place
            // when the lobby starts up.
            if (beforeLoad) beforeLoad();
            EXPECT_TRUE(peers.World(i).LoadSceneNow("MainMenu"));
        });
        return ref;
    }

    // Can return null when the peer's scene has no lobby, which is why the waiting conditions test
    // the result before using it.
    kx_Lobby* Lobby(int i) {
        return peers.In(i, [] { return eng::World::Current().FindObjectOfType<kx_Lobby>(); });
    }
    bool InLobbyList(int i) {
        return peers.In(i, [] { return net::Network::InLobby(); });
    }
    const std::string& Scene(int i) { return peers.World(i).ActiveSceneName(); }
    // An object under an inactive parent counts as hidden, and so does an empty reference.
    static bool Shown(const eng::Ref<eng::GameObject>& o) { return o.Get() && o->activeInHierarchy(); }

    kxtest::NetWorlds peers{Options()};
};

}  // namespace

TEST_F(LobbyTest, APasswordRoomIsListedAsPrivateAndJoinedOnlyWithItsPasswordAndPing) {
    Peer({.goal = Goal::CreateRoom, .playerName = "Ann", .roomName = "Den", .password = "sesame", .mode = 0});
    ASSERT_TRUE(peers.RunUntil([&] { return Scene(0) == "Harbor"; }, 1200))
        << ::testing::PrintToString(peers.LogLines(0, core::LogLevel::Message));
    const net::CurrentRoom* room = peers.In(0, [] { return net::Network::Room(); });
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->name, "Den");
    // The room's property holds a fixed marker instead of "sesame", which is enough for the list
    // to show the room as private.
    EXPECT_EQ(room->properties.GetString(PropertiesKeys::RoomPassworld), PropertiesKeys::PasswordMarker);
    EXPECT_EQ(room->properties.GetString(PropertiesKeys::LevelName), "Harbor");

    LobbyAutopilot& bob =
        Peer({.goal = Goal::JoinRoom, .playerName = "Bob", .roomName = "Den", .password = "wrong"});
    // The list fills only after some steps. Ann's room is the only one on the hub, so the front
    // row must be hers.
    ASSERT_TRUE(peers.RunUntil([&] { return Lobby(1) && !Lobby(1)->CacheRoomList.empty(); }, 1200));
    kx_RoomInfo* row = Lobby(1)->CacheRoomList.front().Get();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->PrivateUI->activeSelf());
    EXPECT_FALSE(row->FullText->activeSelf());
    // A wrong password leaves Bob in the menu with the window open, so the same autopilot can try
    // again once SetPassword gives it the right one.
    ASSERT_TRUE(
        peers.RunUntil([&] { return Lobby(1)->PasswordLogText->text == "Wrong room password"; }, 600));
    EXPECT_TRUE(Shown(Lobby(1)->EnterPasswordUI)) << "the window stays open";
    EXPECT_EQ(Scene(1), "MainMenu");

    bob.SetPassword("sesame");
    ASSERT_TRUE(peers.RunUntil([&] { return Scene(1) == "Harbor"; }, 600));
    EXPECT_EQ(peers.In(1, [] { return net::Network::Room()->name; }), "Den");

    // A third player whose round trip is at the room's limit (100 ms) cannot get in.
    Peer({.goal = Goal::JoinRoom, .playerName = "Cid", .roomName = "Den", .password = "sesame"});
    // A delay of 0.05 s each way makes a round trip of 100 ms, so being exactly at the limit
    // already counts as too slow. The link is set before the next step, so Cid never plays on a
    // faster one.
    peers.Link(2).SetLink({0.05, 0.0, 0.0});
    ASSERT_TRUE(peers.RunUntil([&] { return Lobby(2) && Shown(Lobby(2)->MaxPingMessageUI); }, 1500));
    // Keeps running after the message appears, to show that the refusal lasts and no late join
    // follows.
    peers.Step(120);
    EXPECT_EQ(Scene(2), "MainMenu");
    EXPECT_FALSE(peers.In(2, [] { return net::Network::InRoom(); }));
}

TEST_F(LobbyTest, QuickMatchSearchesOnceAndTheNextPlayerJoinsTheRoomItMade) {
    LobbyAutopilot& ann = Peer({.goal = Goal::QuickMatch, .playerName = "Ann"});
    ASSERT_TRUE(peers.RunUntil([&] { return Lobby(0) && Shown(Lobby(0)->SeekingMatchUI); }, 1200));
    // The autopilot counts this press, so QuickMatchPresses gives 2 below, while the log must hold
    // the "creating one" message just once. A second search would have added another.
    ann.PressQuickMatchAgain();  // inside the 3 s search: the lobby ignores it
    // The room's map is drawn from the shipped maps.
    auto inMap = [&](int i) { return Scene(i) == "Harbor" || Scene(i) == "Foundry"; };
    ASSERT_TRUE(peers.RunUntil([&] { return inMap(0); }, 1200));
    EXPECT_EQ(ann.QuickMatchPresses(), 2);
    auto created = peers.LogLines(0, core::LogLevel::Message);
    EXPECT_EQ(
        std::count(created.begin(), created.end(), "No games to join found on matchmaking, creating one."),
        1);
    const net::CurrentRoom* room = peers.In(0, [] { return net::Network::Room(); });
    ASSERT_NE(room, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the room name is left open.
    EXPECT_EQ(room->name.rfind("[PUBLIC] An", 0), 0u) << room->name;
    std::string mode = room->properties.GetString(PropertiesKeys::GameModeKey).value_or("");
    bool bots = room->properties.GetBool(PropertiesKeys::WithBots).value_or(false);
    // The test does not choose the mode, so it reads it back from the room: bots must be on for
    // TDM and FFA and off for any other mode.
    EXPECT_EQ(bots, mode == "TDM" || mode == "FFA") << mode;

    Peer({.goal = Goal::QuickMatch, .playerName = "Bob"});
    ASSERT_TRUE(peers.RunUntil([&] { return inMap(1); }, 1500));
    // Bob's search finds Ann's room, so he ends up in it, on the same map, instead of creating a
    // second one.
    EXPECT_EQ(peers.In(1, [] { return net::Network::Room()->name; }), room->name);
    EXPECT_EQ(Scene(1), Scene(0));
    EXPECT_EQ(room->properties.GetString(PropertiesKeys::LevelName), Scene(0));
}

TEST_F(LobbyTest, OptionsStartFromTheDefaultsAndOnlySaveKeepsAChange) {
    // Stores a region and a pending kick notice before the lobby loads. The other options have no
    // stored value, so they show their defaults.
    Peer({.goal = Goal::Stay, .playerName = "Ann"}, [] {
        eng::Prefs::SetString(LocalPlayerSettings::RegionKey, "rue");
        eng::Prefs::SetInt(kx_NetworkGame::KickKey, 1);
    });
    peers.Step(2);
    kx_LobbyOptions* options = Lobby(0)->Options.Get();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->QualityDropdown->value(), 3);
    EXPECT_EQ(options->AnisoDropdown->value(), 2);
    EXPECT_FLOAT_EQ(options->VolumeSlider->value(), 1);
    EXPECT_FLOAT_EQ(options->SensitivitySlider->value(), 5);
    EXPECT_FLOAT_EQ(options->SensitivityAimSlider->value(), 2);
    EXPECT_FLOAT_EQ(options->FovSlider->value(), 60);
    EXPECT_EQ(Lobby(0)->RegionDropdown->value(), 11) << "\"rue\" is entry 11";

    // The kick notice shows once and is gone after the player closes it.
    ASSERT_TRUE(Shown(Lobby(0)->KickMessageUI));
    ASSERT_TRUE(peers.RunUntil([&] { return !Shown(Lobby(0)->KickMessageUI); }, 600));
    // The fallback of -1 tells a stored 0 from a missing key: closing the notice writes 0 and does
    // not delete the entry.
    EXPECT_EQ(peers.In(0, [] { return eng::Prefs::GetInt(kx_NetworkGame::KickKey, -1); }), 0);

    // Moving the slider changes the working values at once but not the stored preferences.
    // ResetSettings therefore goes back to 5, and the 8 lasts only when Save follows the same
    // change.
    peers.In(0, [&] { options->SensitivitySlider->SetValue(8); });
    EXPECT_FLOAT_EQ(options->values.sensitivity, 8);
    peers.In(0, [&] { options->ResetSettings(); });
    EXPECT_FLOAT_EQ(options->SensitivitySlider->value(), 5) << "leaving without saving loses the change";
    peers.In(0, [&] {
        options->SensitivitySlider->SetValue(8);
        options->Save();
    });
    EXPECT_FLOAT_EQ(peers.In(0, [] { return eng::Prefs::GetFloat(LocalPlayerSettings::SensitivityKey); }), 8);
}

TEST_F(LobbyTest, AStoredRegionThatIsNotServedFallsBackToTheDefault) {
    // The stored region is a name, so it has to be looked up in the list. An unknown one selects
    // entry 0 and logs a warning.
    Peer({.goal = Goal::Stay}, [] { eng::Prefs::SetString(LocalPlayerSettings::RegionKey, "mars"); });
    peers.Step(2);
    EXPECT_EQ(Lobby(0)->RegionDropdown->value(), 0);
    auto warnings = peers.LogLines(0);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& l) {
        return l.find("'mars' is not served") != std::string::npos;
    }));
    // An index past the end of the list is refused with a warning, and PendingRegion stays at -1.
    peers.In(0, [&] { Lobby(0)->ChangeServerCloud(40); });
    // The lines fetched earlier were a copy from before this call, so they have to be read again.
    warnings = peers.LogLines(0);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& l) {
        return l.find("Region 40 is not in the list") != std::string::npos;
    }));
    EXPECT_EQ(Lobby(0)->PendingRegion, -1);
}

TEST_F(LobbyTest, ANewLevelIsAnnouncedOnceAndTheLevelListShowsTheWayToTheNext) {
    // The flag is raised before the scene loads. The lobby shows the banner and clears the flag,
    // which is what keeps later settings loads quiet.
    Peer({.goal = Goal::Stay}, [] { kx_LevelManager::Instance()->SetNewLevel(true); });
    peers.Step(2);
    kx_Lobby* lobby = Lobby(0);
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(Shown(lobby->LevelUIRoot));
    EXPECT_EQ(lobby->LevelUINameText->text, "Recruit");
    EXPECT_EQ(lobby->LevelIcon->sprite, "ui/levels/level01");
    EXPECT_FALSE(peers.In(0, [] { return kx_LevelManager::Instance()->isNewLevel(); }));
    peers.In(0, [&] { lobby->ResetSettings(); });
    // The banner was closed by nobody yet, but a second settings load announces nothing new.
    peers.In(0, [&] { lobby->LevelUIRoot->SetActive(false); });
    peers.In(0, [&] { lobby->ResetSettings(); });
    EXPECT_FALSE(Shown(lobby->LevelUIRoot));

    // A guest's list counts from 10000 XP: reached levels are full, the next one partly, the rest empty.
    kx_LevelPreview* preview =
        peers.In(0, [] { return eng::World::Current().FindObjectOfType<kx_LevelPreview>(); });
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(Shown(preview->LevelList));
    // The levels button sits under the main window, so that window is opened before the button is
    // clicked.
    peers.In(0, [&] { lobby->ChangeWindow(lobby->MainMenuWindow); });
    eng::GameObject* button =
        peers.In(0, [] { return eng::World::Current().Find("LobbyCanvas/Windows/MainWindow/LevelsButton"); });
    ASSERT_NE(button, nullptr);
    eng::Button* levels = button->GetComponent<eng::Button>();
    ASSERT_NE(levels, nullptr);
    peers.In(0, [&] { EXPECT_TRUE(levels->Click()); });
    EXPECT_TRUE(Shown(preview->LevelList));
    EXPECT_EQ(preview->ScoreText->text, "10000 XP");
    // A fill strictly between 0 and 1 marks the level in progress, and exactly 0 one that is not
    // started. Full rows are not counted.
    int partial = 0, empty = 0;
    for (eng::Transform* row : preview->Panel->children()) {
        auto* ui = row->gameObject().GetComponent<kx_LevelPreviewUI>();
        float fill = ui->ProgressImg->fillAmount();
        if (fill > 0 && fill < 1) ++partial;
        if (fill == 0) ++empty;
    }
    const auto& all = peers.In(0, [] { return kx_LevelManager::Instance()->Levels; });
    EXPECT_EQ(preview->Panel->childCount(), static_cast<int>(all.size()));
    // Only the next level can be partly filled. If the score sat exactly on a threshold there
    // might be no partial row at all, so the check allows zero and the next one accepts an empty
    // row instead.
    EXPECT_LE(partial, 1);
    EXPECT_GE(empty + partial, 1) << "the shipped levels go beyond 10000 XP";
}
