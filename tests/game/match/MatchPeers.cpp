/*
 * Runs several copies of the game side by side, each in its own world, and plays them through the
 * game's own buttons and keys. The constructor first prepares a content folder from the shipped
 * files and small test pieces; after that a peer is added, enters the room and spawns, in this
 * order, with peer 0 entering first because it creates the room. Singletons and static network
 * calls are read inside m_host.In(i, ...), so that they answer for peer i. Clicks and key presses
 * are followed by a step, which lets the game react before the result is read.
 */
#include "tests/game/match/MatchPeers.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/kx/GameContent.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/autopilot/AccountAutopilot.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "game/match/kx_RoomSettings.h"
#include "game/match/kx_RoundTime.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/PhysicsWorld.h"

namespace kxtest {

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadShipped(const std::string& relative) {
    std::ifstream in(std::filesystem::path(KX_SOURCE_DIR) / "content" / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Null stands for a missing object and for an object without a button alike, so callers test one
// pointer.
eng::Button* FindButton(eng::World& world, const std::string& path) {
    eng::GameObject* o = world.Find(path);
    return o ? o->GetComponent<eng::Button>() : nullptr;
}

}  // namespace

// The host's options are read from m_options, not from the parameter, which has been moved from by
// then. This relies on m_options being declared before m_host in the class, since members are
// initialised in that order.
MatchPeers::MatchPeers(MatchOptions options)
    : m_options(std::move(options)),
      m_host(PeerHostOptions{.appVersion = m_options.appVersion,
                             .seed = m_options.seed,
                             .link = m_options.link,
                             // Until the map is there: its game manager lets the messages flow.
                             .pauseDeliveryOnJoin = true,
                             .registry = kxapp::MakeGameRegistry(),
                             .setUp =
                                 [](eng::World& world) {
                                     phys::PhysicsWorld::Of(world);
                                     // These are the scenes loaded by name here: SignIn starts in
                                     // Login and waits for MainMenu, and Enter loads Arena.
                                     world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(
                                         world, std::vector<std::string>{"Login", "MainMenu", "Arena"}));
                                 },
                             .makeTransport = m_options.makeTransport,
                             .afterStep = m_options.afterStep}) {
    // The shipped content (sign-in scene, assets), with the test's own pieces written over it.
    std::filesystem::copy(
        std::filesystem::path(KX_SOURCE_DIR) / "content", m_host.ContentRoot(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // Team changes are allowed in these tests.
    std::string gameData = ReadShipped("assets/GameData.json");
    // The new entry goes in right behind the first brace, without parsing the file. Its trailing
    // comma relies on the shipped object having at least one entry of its own.
    gameData.insert(gameData.find('{') + 1, "\n  \"CanChangeTeam\": true,");
    // Has to come after the folder copy above, which overwrites existing files and would put the
    // shipped version back.
    m_host.WriteContent("assets/GameData.json", gameData);
    for (const char* asset : {"Localization", "LevelManager"})
        m_host.WriteContent(std::string("assets/") + asset + ".json",
                            ReadShipped(std::string("assets/") + asset + ".json"));
    // Every shipped template: the settings record names some of them (bot models, pick-ups), and an
    // asset naming a missing template does not load.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KX_SOURCE_DIR) / "content" / "templates"))
        if (entry.path().extension() == ".json")
            m_host.WriteContent("templates/" + entry.path().filename().string(),
                                ReadShipped("templates/" + entry.path().filename().string()));
    // The roster holds one character, and each list names it by index 0. Whatever the team, the
    // first option that PickCharacter clicks is therefore TestBody.
    m_host.WriteContent("assets/PlayerSelector.json",
                        R"({"AllPlayers": [{"Name": "Tester", "Template": "TestBody"}],
        "DeltaPlayers": [0], "ReconPlayers": [0], "FFAPlayers": [0]})");
    // The protection time is spliced in from the options. Its default of 0 lets a test hit a body
    // soon after it has spawned.
    m_host.WriteContent("templates/TestBody.json", R"({"name": "TestBody", "components": [
        {"type": "NetworkView", "synchronization": "Off"},
        {"type": "kx_PlayerDamageManager", "SpawnProtectedTime": )" +
                                                       std::to_string(m_options.spawnProtection) + R"(}],
        "children": [{"name": "Head", "components": [{"type": "kx_BodyPart", "TakeHeatShot": true}]}]})");
    // Nothing is needed in this scene: SignIn only waits for its name to become the active one.
    m_host.WriteContent("scenes/MainMenu.json", R"({"objects": []})");
    // The floor is 1 high and centred at -0.5, so its top lies at y = 0, the height of the spawn
    // points. Its 60 by 60 reach 30 to each side, which takes in the points at 20. C1 names no
    // team.
    m_host.WriteContent("scenes/Arena.json", R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
        {"name": "SpawnPoints", "children": [
            {"name": "D1", "position": [-20, 0, 0], "components": [{"type": "kx_SpawnPoint", "m_Team": "Delta"}]},
            {"name": "D2", "position": [-20, 0, 5], "components": [{"type": "kx_SpawnPoint", "m_Team": "Delta"}]},
            {"name": "D3", "position": [-20, 0, 10], "components": [{"type": "kx_SpawnPoint", "m_Team": "Delta"}]},
            {"name": "R1", "position": [20, 0, 0], "components": [{"type": "kx_SpawnPoint", "m_Team": "Recon"}]},
            {"name": "C1", "position": [0, 0, 20], "components": [{"type": "kx_SpawnPoint"}]}]},
        {"template": "MatchObjects"}]})");
}

// The returned number is the peer's index in the other calls. Index 0 has a special role: Enter
// makes that peer create the room.
int MatchPeers::AddPeer() {
    return m_host.AddPeer();
}

bool MatchPeers::SignIn(int i, const std::string& baseUrl, const std::string& secretKey,
                        const std::string& login) {
    eng::World& world = m_host.World(i);
    // Set before the sign-in scene is loaded, so the scene finds the test's backend in place.
    m_host.In(i, [&] { kx_LoginProDataBase::SetDeployment({baseUrl, secretKey}); });
    AccountAutopilotOptions pilot;
    pilot.loginName = login;
    pilot.nickName = "Nick" + login;
    pilot.password = "Secret-" + login + "-42";
    pilot.email = login + "@players.example";
    // From here the autopilot supplies peer i's input and works the sign-in scene.
    eng::Input::Of(world).SetDriver(std::make_unique<AccountAutopilot>(world, pilot));
    if (!m_host.In(i, [&] { return world.LoadSceneNow("Login"); })) return false;
    // The limit is 3840 frames, one minute of game time. Each check also sleeps a real
    // millisecond, so a sign-in that never succeeds takes some seconds of real time before it
    // gives up.
    const bool through = m_host.RunUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the backend has its own threads
            return world.ActiveSceneName() == "MainMenu";
        },
        64 * 60);
    // Removed after success and after a timeout alike, so later input comes from the test alone.
    eng::Input::Of(world).SetDriver(nullptr);
    if (!through) return false;
    // Reaching the menu is not enough: without a signed-in user there is no nickname to hand to
    // the network client, and the sign-in counts as failed.
    return m_host.In(i, [&] {
        kx_DataBase* db = kx_DataBase::Instance();
        if (!db || !db->LocalUser) return false;
        m_host.Client(i).SetNickname(db->LocalUser->NickName);
        return true;
    });
}

// Both peers enter before either spawns, because Spawn waits for the body on each peer in the
// room. Unless the room already exists, a must turn out to be peer 0. Both indices are set even
// when a later step fails.
bool MatchPeers::StartTwo(int& a, int& b, int teamA, int teamB) {
    a = AddPeer();
    b = AddPeer();
    if (!Enter(a) || !Enter(b) || !Spawn(a, teamA) || !Spawn(b, teamB)) return false;
    RunSeconds(0.5);
    return true;
}

bool MatchPeers::Enter(int i) {
    // A peer that is still connected, for example after leaving a room, skips this step.
    if (!m_host.Client(i).IsConnected() && !m_host.Connect(i)) return false;
    bool asked = m_host.In(i, [&] {
        // Joining needs the room to be there, so peer 0 must have entered before the others.
        if (i != 0) return net::Network::JoinRoom(kRoom);
        CreateRoomForm form;
        form.roomName = kRoom;
        form.maxPlayers = 16;
        form.roundTime = m_options.roundTime;
        // The same option feeds both times, so a battle royale test sets its countdown through
        // roundTime.
        form.battleRoyaleCountdown = m_options.roundTime;
        form.killGoal = m_options.killGoal;
        form.mode = m_options.mode;
        form.map.RealSceneName = "Arena";
        form.perRound = m_options.perRound;
        form.autoTeam = m_options.autoTeam;
        form.friendlyFire = m_options.friendlyFire;
        RoomRequest request = RoomCreation::FromForm(form);
        return net::Network::CreateRoom(request.name, request.options);
    });
    // A true `asked` only means that the request was made; being in the room is waited for
    // separately.
    if (!asked || !m_host.RunUntil([&] { return m_host.Client(i).InRoom(); })) return false;
    // Delivery is paused on joining, so the arena has to be loaded next: its game manager lets the
    // held messages through.
    if (!m_host.In(i, [&] { return m_host.World(i).LoadSceneNow("Arena"); })) return false;
    m_host.Step(2);  // the scene's objects start
    return true;
}

// The step between down and up gives the game a frame with the key held. The one after the release
// keeps a second press of the same key apart from this one.
bool MatchPeers::PressKey(int i, eng::KeyCode key) {
    eng::World& world = m_host.World(i);
    m_host.In(i, [&] { eng::Input::Of(world).Device().KeyDown(key); });
    m_host.Step();
    m_host.In(i, [&] { eng::Input::Of(world).Device().KeyUp(key); });
    m_host.Step();
    return true;
}

bool MatchPeers::ClickMenu(int i, const std::string& button) {
    eng::World& world = m_host.World(i);
    PressKey(i, eng::KeyCode::Escape);
    eng::Button* b = m_host.In(i, [&] { return FindButton(world, "Match/MatchHUD/Menu/" + button); });
    // Click's own answer counts too, so a button that is found but does not take the click gives
    // false.
    const bool clicked = b && m_host.In(i, [&] { return b->Click(); });
    m_host.Step();
    return clicked;
}

// 1 and 2 name the two teams; any other number, not just 0, takes the free-for-all button.
bool MatchPeers::ChooseTeam(int i, int teamButton) {
    const char* path = teamButton == 1   ? "Match/MatchHUD/TeamButtons/Delta"
                       : teamButton == 2 ? "Match/MatchHUD/TeamButtons/Recon"
                                         : "Match/MatchHUD/TeamButtons/Free";
    eng::World& world = m_host.World(i);
    // activeInHierarchy also covers the parents, so buttons under a hidden panel count as not
    // shown.
    auto active = [&](const char* at) {
        return m_host.In(i, [&] {
            eng::GameObject* o = world.Find(at);
            return o && o->activeInHierarchy();
        });
    };
    if (!active("Match/MatchHUD/TeamButtons")) {
        // In play already: the pause key opens the menu, whose button offers the team change.
        if (!ClickMenu(i, "ChangeTeam")) {
            lastFailure = "no change-team button";
            return false;
        }
    }
    eng::Button* team = m_host.In(i, [&] { return FindButton(world, path); });
    // The group may be shown while this one button is not. A player could not press it then, so
    // that is reported as a failure instead of being clicked.
    if (!team || !m_host.In(i, [&] { return team->gameObject().activeInHierarchy(); })) {
        lastFailure = std::string("no team button ") + path;
        return false;
    }
    m_host.In(i, [&] { team->Click(); });
    m_host.Step();
    return true;
}

bool MatchPeers::Spawn(int i, int teamButton) {
    return ChooseTeam(i, teamButton) && PickCharacter(i);
}

bool MatchPeers::PickCharacter(int i) {
    const bool picked = m_host.In(i, [&] {
        kx_PlayerSelector* selector = kx_PlayerSelector::Instance();
        if (!selector) return false;
        // The choice is on screen, or the same character was given again at once.
        if (!selector->ContentUI || !selector->ContentUI->activeSelf()) return selector->IsSelected();
        auto options = selector->Options();
        if (options.empty() || !options.front()->SelectButton) {
            lastFailure = "no character to choose";
            return false;
        }
        options.front()->SelectButton->Click();
        return true;
    });
    if (!picked) return false;
    // Waits up to 256 frames, four seconds. Peers outside the room are passed over, since a body
    // is not expected there and the wait would otherwise run out.
    return m_host.RunUntil(
        [&] {
            for (size_t v = 0; v < m_host.Count(); ++v)
                if (m_host.Client(static_cast<int>(v)).InRoom() && !Body(static_cast<int>(v), i))
                    return false;
            return true;
        },
        64 * 4);
}

// Each world has its own copy of a body, so the copies are matched by the owner's actor number.
// That number is read first, in the owner's world, because inside the viewer's world LocalActor
// would name the viewer. Dead bodies are skipped, so after a respawn the living one is found;
// fetch the pointer anew then.
kx_PlayerDamageManager* MatchPeers::Body(int viewer, int owner) {
    const int32_t actor = Actor(owner);
    return m_host.In(viewer, [&]() -> kx_PlayerDamageManager* {
        for (auto* body : m_host.World(viewer).FindObjectsOfType<kx_PlayerDamageManager>()) {
            auto* view = kx_NetworkHelper::GetNetworkView(body->gameObject());
            if (view && view->OwnerActor() == actor && !body->dead) return body;
        }
        return nullptr;
    });
}

// The hit is applied to the shooter's own copy of the victim. False comes back when that copy is
// missing or dead, or when GetDamage declines.
bool MatchPeers::Hit(int shooter, int victim, float damage, bool headshot, int gunID, eng::Vector3 from) {
    kx_PlayerDamageManager* body = Body(shooter, victim);
    if (!body) return false;
    return m_host.In(shooter, [&] {
        DamageData e;
        e.Damage = damage;
        // Read inside the shooter's world, so this is the shooter's nickname.
        e.From = net::Network::NickName();
        e.isHeadShot = headshot;
        e.GunID = gunID;
        e.Direction = from;
        return body->GetDamage(e);
    });
}

// The singletons exist once per world; asking inside In(i, ...) picks peer i's.
kx_GameManager* MatchPeers::GM(int i) {
    return m_host.In(i, [] { return kx_GameManager::Instance(); });
}
kx_RoundTime* MatchPeers::Clock(int i) {
    return m_host.In(i, [] { return kx_RoundTime::Instance(); });
}
kx_RoomSettings* MatchPeers::Settings(int i) {
    return m_host.In(i, [] { return kx_RoomSettings::Instance(); });
}
kx_UIReferences* MatchPeers::HUD(int i) {
    return m_host.In(i, [] { return kx_UIReferences::Instance(); });
}

int32_t MatchPeers::Actor(int i) {
    return m_host.In(i, [] { return net::Network::LocalActor(); });
}

// The player's number comes from its own world, the count from the viewer's copy of that player.
// Two viewers can therefore differ while a change is on its way.
int MatchPeers::Kills(int viewer, int player) {
    const int32_t a = Actor(player);
    return m_host.In(viewer, [&] { return PlayerProperties::GetKills(net::Network::FindPlayer(a)); });
}
int MatchPeers::Deaths(int viewer, int player) {
    const int32_t a = Actor(player);
    return m_host.In(viewer, [&] { return PlayerProperties::GetDeaths(net::Network::FindPlayer(a)); });
}
int MatchPeers::Score(int viewer, int player) {
    const int32_t a = Actor(player);
    return m_host.In(viewer, [&] { return PlayerProperties::GetPlayerScore(net::Network::FindPlayer(a)); });
}
// No room and no such key both read as 0, so a zero does not prove that the viewer is in a room.
int MatchPeers::RoomInt(int viewer, const char* key) {
    return m_host.In(viewer, [&] {
        const net::CurrentRoom* room = net::Network::Room();
        return room ? room->properties.GetInt(key, 0) : 0;
    });
}

}  // namespace kxtest
