// `kx client`: one peer as its own process, against a running `kx rooms` (UDP) and `kx backend`
// (HTTP). The autopilot is the user: it signs in (or registers, or plays as a guest), goes to the
// lobby and quick-matches, creates or joins a room, plays the map's match with its body, waits for
// the results and the save, and returns to the lobby. One progress line per match event, then the
// same match report as `kx play`.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "apps/kx/Commands.h"
#include "apps/kx/GameContent.h"
#include "apps/kx/MatchPilot.h"
#include "apps/kx/MatchReport.h"
#include "apps/kx/MatchTracks.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/autopilot/AccountAutopilot.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/account/kx_SignIn.h"
#include "game/body/autopilot/PlayerAutopilot.h"
#include "game/core/kx_GameData.h"
#include "game/lobby/autopilot/LobbyAutopilot.h"
#include "game/lobby/kx_Lobby.h"
#include "game/match/MatchRecord.h"
#include "game/match/PeerHost.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/RoomCreation.h"
#include "game/match/kx_GameFinish.h"
#include "platform/core/Format.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/Credentials.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/http/Uri.h"
#include "platform/net/engine/Network.h"
#include "platform/net/udp/UdpClientTransport.h"

namespace kxapp {

namespace {

// Stands for "match.png in the data directory" until the directory is known.
constexpr const char* kDefaultPicture = "<data>/match.png";
// The credential store's key of the remembered password (the sign-in form fills it in).
constexpr const char* kRememberedPassword = "login.remember.password";

// The initial values are the defaults for flags that are not given, and an empty string means "not
// given". For roundTime and maxPing, 0 leaves the lobby's lists as they are; the flags' own ranges
// start at 40 and 50, so a user cannot pass 0.
struct ClientOptions {
    std::string rooms;
    std::string backend;
    std::string user;
    std::string nick;
    std::string passwordFile;
    std::string keyFile;
    bool guest = false;
    double seconds = 900;
    std::string dataDir;
    std::string contentDir;
    uint64_t seed = 1;
    std::string reportFile;
    std::string pictureFile = kDefaultPicture;
    std::string create;
    std::string join;
    std::string mode = "TDM";
    std::string map = "Harbor";
    int roundTime = 0;
    int maxPing = 0;
    bool bots = true;
};

using Clock = std::chrono::steady_clock;

// The first line of a file, without its line end; empty when it cannot be read.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // getline removes the '\n' itself. The loop below is for the '\r' of a file with CRLF line
    // ends, which would otherwise become part of the password or the key.
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

int Usage(const std::string& line) {
    std::fprintf(stderr, "kx client: %s\n", line.c_str());
    return kExitUsage;
}

// Progress: the match events this peer has seen and not printed yet.
class MatchProgress {
public:
    // Called after each step and prints only what was added since the last call.
    // MatchRecord::Current takes no world, so the scope is set before it.
    void Print(eng::World& world, std::ostream& out) {
        eng::WorldScope scope(world);
        const MatchRecord& record = MatchRecord::Current();
        for (; m_states < record.states.size(); ++m_states)
            out << core::Format("kx client: {0:N1} s  match {1}\n", record.states[m_states].time,
                                ToString(record.states[m_states].state));
        for (; m_kills < record.kills.size(); ++m_kills) {
            const MatchKillRecord& k = record.kills[m_kills];
            out << core::Format("kx client: {0:N1} s  {1} killed {2}{3}\n", k.time, k.killer, k.victim,
                                k.headshot ? " (headshot)" : "");
        }
        out.flush();
    }

private:
    // Counts of the entries already printed, which are also the indexes of the next ones. With
    // m_kills at 3 and five kills in the record, Print writes entries 3 and 4 and leaves the count
    // at 5. This relies on the record's lists only growing while one MatchProgress reads them.
    size_t m_states = 0, m_kills = 0;
};

// Plays the whole road in one call: flags, sign-in, lobby, match, report and the way back. The
// flags are checked first, so a mistake there ends the run before a world exists. Later failures
// return 1, except for the first scene, the mode and the map: these can be checked only once the
// content is loaded, but still count as usage errors.
int RunClient(const ClientOptions& o) {
    // --- the flags
    std::string roomsHost;
    uint16_t roomsPort = 0;
    if (!net::ParseHostPort(o.rooms, roomsHost, roomsPort))
        return Usage("--rooms wants HOST:PORT, not " + o.rooms);
    std::string backendUrl = o.backend;
    if (!backendUrl.empty() && backendUrl.back() != '/') backendUrl += '/';
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. It
    // is case-sensitive.
    if ((backendUrl.rfind("http://", 0) != 0 && backendUrl.rfind("https://", 0) != 0) ||
        !http::IsWellFormedAbsoluteUri(backendUrl))
        return Usage("--backend wants an http:// or https:// address, not " + o.backend);
    // True when both or neither are given: --guest with --user compares true with true, and no
    // flag at all compares false with false.
    if (o.guest == !o.user.empty())
        return Usage("give either --user NAME with --password-file F, or --guest");
    std::string password;
    if (!o.guest) {
        if (o.passwordFile.empty()) return Usage("--user needs --password-file F");
        password = FirstLine(o.passwordFile);
        if (password.empty()) return Usage("no password in " + o.passwordFile);
    }
    std::string key;
    // A key file wins over the environment, and one that yields no key is an error instead of a
    // reason to fall back to KX_SECRET_KEY.
    if (!o.keyFile.empty()) {
        key = FirstLine(o.keyFile);
        if (key.empty()) return Usage("no request key in " + o.keyFile);
    } else if (const char* env = std::getenv("KX_SECRET_KEY")) {
        key = env;
    }
    if (key.empty()) return Usage("the backend's request key is needed: --key-file F or KX_SECRET_KEY");
    if (!o.create.empty() && !o.join.empty()) return Usage("--create and --join exclude each other");

    std::filesystem::path dataDir;
    if (!o.dataDir.empty()) {
        dataDir = o.dataDir;
        std::error_code ec;
        // With an error code the call does not throw, and a directory that already exists is not
        // an error.
        std::filesystem::create_directories(dataDir, ec);
        if (ec) return Usage("cannot use the data directory " + o.dataDir + ": " + ec.message());
    }
    std::string pictureFile = o.pictureFile;
    // The default picture needs a data directory; without one the path becomes empty and no
    // picture is written. A path given with --picture is used as it stands, with or without a data
    // directory.
    if (pictureFile == kDefaultPicture) pictureFile = dataDir.empty() ? "" : (dataDir / "match.png").string();

    // --- the peer: one world on the UDP wire, paced to the wall clock
    const double frame = 1.0 / 60;
    auto registry = MakeGameRegistry();
    // Used only to find the content root. If --content is missing, contentRoot keeps its default
    // and the choice is left to ResolveContentRoot.
    eng::WorldOptions probe;
    if (!o.contentDir.empty()) probe.contentRoot = o.contentDir;
    const std::filesystem::path contentRoot = eng::ResolveContentRoot(probe);
    // The wall-clock time at which the next step is due. The host's callbacks hold this and other
    // locals by reference, so these are declared before the host and outlive it.
    auto next = Clock::now();
    PeerHost host(PeerHostOptions{
        .appVersion = "kx-client",
        .dt = frame,
        .seed = o.seed,
        .pauseDeliveryOnJoin = true,  // the map's game manager lets the messages flow
        .registry = registry,
        .contentRoot = contentRoot,
        .namePrefix = "client",
        .configure =
            [&](int, eng::WorldOptions& w) {
                w.name = "client";
                // Replaces whatever step the options arrived with by the engine's default, so .dt
                // sets the length of a frame and not that of a physics step.
                w.fixedDeltaTime = eng::WorldOptions{}.fixedDeltaTime;  // the game's physics step
                w.dataDir = dataDir;
                w.consoleLevel = core::LogLevel::Warning;
                w.echoToConsole = true;
            },
        .setUp = &SetUpGameWorld,
        .makeTransport = [&] { return std::make_unique<net::UdpClientTransport>(roomsHost, roomsPort); },
        .afterStep =
            [&next, frame] {
                // Real time: the room service's clock runs the round. A slow frame is not caught up.
                next += std::chrono::microseconds(static_cast<int64_t>(frame * 1e6));
                const auto now = Clock::now();
                // The due time moves on by 16666 microseconds per step. An early step sleeps out
                // the rest; a late one makes the present the new due time. Without that reset the
                // following steps would run back to back until the delay was made up.
                if (next > now)
                    std::this_thread::sleep_until(next);
                else
                    next = now;
            }});
    core::SetDefaultLogMinimum(core::LogLevel::Warning);
    host.AddPeer();
    eng::World& world = host.World(0);
    // Many calls below, such as the Instance() lookups and net::Network, name no world. The scope
    // therefore lasts to the end of the function.
    eng::WorldScope scope(world);
    // One deadline covers the whole road: sign-in, lobby, match and return share it, so time spent
    // early is missing later. Only the two-second settling loop after the match does not look at
    // it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(o.seconds * 1000));
    auto timedOut = [&] { return Clock::now() >= deadline; };
    auto fail = [](const std::string& line) {
        std::fprintf(stderr, "kx client: %s\n", line.c_str());
        return 1;
    };

    // The cast is unchecked. It holds because SetUpGameWorld installs a ContentSceneSource;
    // another type there would need a change here.
    auto* source = static_cast<eng::ContentSceneSource*>(world.GetSceneSource());
    const std::string first = source->NameOfIndex(0);
    std::string error;
    if (first.empty() || !source->Validate(first, error))
        return Usage(first.empty() ? "the build list names no scene" : error);

    // --- sign-in: the autopilot on the sign-in scene
    kx_LoginProDataBase::SetDeployment({backendUrl, key});
    AccountAutopilotOptions account;
    account.guest = o.guest;
    if (!o.guest) {
        account.loginName = o.user;
        // Cut to 15 characters, prefix included: the user "harborpatrol" gets "Pilot_harborpat". A
        // name given with --nick is not cut here.
        account.nickName = o.nick.empty() ? ("Pilot_" + o.user).substr(0, 15) : o.nick;
        account.password = password;
        account.email = o.user + "@players.example";
        // The form comes filled in with the account, as after an earlier sign-in on this device: a
        // registered user signs in, and a name the backend does not know is registered first.
        eng::Settings::Of(world).SetString(kx_SignIn::REMEMBER_KEY, o.user);
        eng::Settings::Of(world).Save();
        eng::CredentialStore::Of(world).SetString(kRememberedPassword, password);
    }
    {
        auto driver = std::make_unique<AccountAutopilot>(world, account);
        AccountAutopilot& pilot = *driver;
        eng::Input::Of(world).SetDriver(std::move(driver));
        if (!world.LoadSceneNow(first)) return fail("the sign-in scene did not load");
        while (world.ActiveSceneName() == first && !pilot.Stuck() && !timedOut()) host.Step();
        // Both values are copied out while the pilot still exists, because SetDriver(nullptr) ends
        // the use of the reference. The reason reads "timed out" even after a success, but it is
        // printed only if the sign-in scene is still active.
        const std::string stuck = pilot.Stuck() ? pilot.StuckReason() : std::string("timed out");
        const bool registered = pilot.Registered();
        eng::Input::Of(world).SetDriver(nullptr);
        if (world.ActiveSceneName() == first) return fail("sign-in did not get through: " + stuck);
        kx_DataBase* db = kx_DataBase::Instance();
        if (db && db->isGuest) {
            std::cout << "kx client: playing as a guest; nothing is saved\n";
        } else if (db && db->LocalUser) {
            std::cout << "kx client: signed in as " << db->LocalUser->NickName << " ("
                      << db->LocalUser->LoginName << ")"
                      << (registered ? ", a new account registered through the form" : "") << "\n";
            // The lobby autopilot reads this name back as its player name. A guest does not come
            // through here and gets its name from --nick or "Guest" below.
            net::Network::SetNickName(db->LocalUser->NickName);
        } else {
            return fail("the next scene opened without a signed-in user");
        }
    }
    // Kept to recognise two moments: the map's scene replacing the lobby, and the return to the
    // lobby at the end.
    const std::string lobbyScene = world.ActiveSceneName();

    // --- the lobby: quick match, or a named room made or joined through the screens
    LobbyAutopilotOptions lobby;
    lobby.playerName = o.guest ? (o.nick.empty() ? "Guest" : o.nick) : net::Network::NickName();
    // At most one of the two is set, as checked at the top. With both empty the name stays empty
    // and the goal is a quick match.
    lobby.roomName = o.create.empty() ? o.join : o.create;
    lobby.bots = o.bots;
    lobby.goal = !o.create.empty() ? LobbyAutopilotOptions::Goal::CreateRoom
                 : !o.join.empty() ? LobbyAutopilotOptions::Goal::JoinRoom
                                   : LobbyAutopilotOptions::Goal::QuickMatch;
    // The lobby options take the mode and the map as positions, so the names are looked up in the
    // game's own lists: if the hostable modes were TDM and FFA, "FFA" would give 1. The check runs
    // for every goal, so --mode and --map must name existing entries even when joining or
    // quick-matching. Without game data both options keep their defaults.
    if (kx_GameData* data = kx_GameData::Instance()) {
        const std::vector<GameMode> modes = RoomCreation::HostableModes(*data);
        const auto mode =
            std::find_if(modes.begin(), modes.end(), [&](GameMode m) { return ToString(m) == o.mode; });
        if (mode == modes.end()) return Usage("the mode " + o.mode + " cannot be hosted");
        lobby.mode = static_cast<int>(mode - modes.begin());
        const auto map = std::find_if(data->AllScenes.begin(), data->AllScenes.end(),
                                      [&](const SceneInfo& s) { return s.RealSceneName == o.map; });
        if (map == data->AllScenes.end()) return Usage("no map named " + o.map);
        lobby.map = static_cast<int>(map - data->AllScenes.begin());
    }
    // A host's own round time and ping limit lead the form's lists (the lobby has not filled its screens
    // yet).
    if (kx_Lobby* screen = world.FindObjectOfType<kx_Lobby>()) {
        // The value is added in front of the existing entries, so 120 before a list of 300 and 600
        // gives 120, 300, 600. This must happen before the loop below steps the lobby.
        if (o.roundTime > 0) screen->Lists.roundTimes.insert(screen->Lists.roundTimes.begin(), o.roundTime);
        if (o.maxPing > 0) screen->Lists.pingLimits.insert(screen->Lists.pingLimits.begin(), o.maxPing);
    }
    // The wait below wants both a joined room and a scene other than the lobby's. Being in the
    // room is not enough, because the code after it takes the active scene for the map.
    eng::Input::Of(world).SetDriver(std::make_unique<LobbyAutopilot>(world, lobby));
    while (!(net::Network::InRoom() && world.ActiveSceneName() != lobbyScene) && !timedOut()) host.Step();
    if (!net::Network::InRoom()) return fail("no room was joined in the lobby");
    // Not owned here, and read again for the report after the match, so the peer must not leave
    // the room before then.
    const net::CurrentRoom* room = net::Network::Room();
    std::cout << "kx client: in room " << room->name << " as actor " << net::Network::LocalActor() << " on "
              << world.ActiveSceneName() << "\n";
    const std::string mapScene = world.ActiveSceneName();
    // The room's own property comes first, since a joined or quick-matched room may run another
    // mode than --mode. If the property is missing, --mode is used; a name that matches none of
    // the listed modes counts as TDM.
    const GameMode mode = [&] {
        const std::string name = room->properties.GetString(PropertiesKeys::GameModeKey).value_or(o.mode);
        for (GameMode m :
             {GameMode::TDM, GameMode::FFA, GameMode::CTF, GameMode::CP, GameMode::GR, GameMode::BR})
            if (ToString(m) == name) return m;
        return GameMode::TDM;
    }();

    // --- the match: the team and the character through the menus, the body by the autopilot
    MatchPilot menus;
    // In the two team modes listed, the actor number picks button 1 or 2: actor 1 gets 1 + 1 = 2,
    // actor 2 gets 1 + 0 = 1, actor 3 gets 2 again. Peers with consecutive numbers thus choose
    // different teams. Other modes use 0.
    menus.teamButton =
        mode == GameMode::TDM || mode == GameMode::CTF ? 1 + net::Network::LocalActor() % 2 : 0;
    // Moving the body is the PlayerAutopilot's work, set as the input driver below; this object is
    // left with the menus.
    menus.walkToTheFight = false;
    // The autopilot's seed is derived from --seed, so the same flag gives it the same seed again.
    eng::Input::Of(world).SetDriver(std::make_unique<PlayerAutopilot>(
        world, PlayerAutopilotOptions{.seed = core::DeriveSeed(o.seed, 1000), .touch = world.IsMobile()}));
    MatchProgress progress;
    MatchTracks tracks;
    double nextSample = 0;
    // True once the results panel is showing and no database task is running; without a database
    // there is nothing to wait for. The instances are looked up on each call, because the panel
    // may not exist when the match starts.
    auto resultsSaved = [] {
        kx_GameFinish* finish = kx_GameFinish::Instance();
        kx_DataBase* db = kx_DataBase::Instance();
        return finish && finish->Content && finish->Content->activeSelf() && !(db && db->IsRunningTask());
    };
    while (!resultsSaved() && world.ActiveSceneName() == mapScene && !timedOut()) {
        // At most four samples per second of host time, not one per frame. Starting from 0, the
        // first turn takes a sample at once.
        if (host.Now() >= nextSample) {
            nextSample = host.Now() + 0.25;
            tracks.Sample(world);
        }
        // The menus act before the step, so the step can work on their input, and the printing
        // comes after it to include what that step recorded.
        menus.Drive(world);
        host.Step();
        progress.Print(world, std::cout);
    }
    // The loop also ends when the map's scene is left or the time runs out, so the condition is
    // asked again before the results are relied on.
    if (!resultsSaved())
        return fail(timedOut() ? "the match did not reach its results in time"
                               : "the match ended without results");
    // The last property writes of the round reach every member within moments on a live link.
    for (auto settle = Clock::now() + std::chrono::seconds(2); Clock::now() < settle;) host.Step();
    // Prints events that arrived during the settling steps, which do not print by themselves.
    progress.Print(world, std::cout);
    std::cout << "kx client: results shown and saved\n";

    // The report reads live state: the players, the room's name, the actor number and the
    // scoreboard. It is therefore filled before the results panel is used to leave the room.
    nlohmann::json report;
    ReportMatch(world,
                {.map = mapScene,
                 .mode = mode,
                 .seed = o.seed,
                 .peers = static_cast<int>(net::Network::Players().size()),
                 .peersWord = "players"},
                std::cout, report);
    report["room"] = room->name;
    report["actor"] = net::Network::LocalActor();
    report["scoreboard"] = ScoreboardByActor(world);
    ReportSavedTotals(world, std::cout, report);
    if (!pictureFile.empty()) ReportPicture(world, tracks, pictureFile, std::cout, std::cerr, report);

    // --- back to the lobby through the results panel
    eng::Input::Of(world).SetDriver(nullptr);
    // One tap, and another only if the first went unanswered for a while.
    for (double nextTap = 0; world.ActiveSceneName() == mapScene && !timedOut(); host.Step())
        if (host.Now() >= nextTap && MatchPilot::LeaveResults(world)) nextTap = host.Now() + 5;
    // Only the scene seen before the match counts. Reaching some other scene ends the loop too,
    // but is reported as a failure.
    const bool back = world.ActiveSceneName() == lobbyScene;
    report["backInLobby"] = back;
    // Written before the failed return is reported, so that a run which gets stuck here still
    // leaves its match report, with backInLobby false.
    if (!o.reportFile.empty() && !WriteReport(report, o.reportFile, std::cerr, "kx client")) return 1;
    if (!back) return fail("the road did not return to the lobby");
    std::cout << "kx client: back in the lobby\n";
    return 0;
}

}  // namespace

void RegisterClient(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand("client", "Play the road as one peer against running servers");
    // Shared with the callback, because the options are filled in and used after this function has
    // returned.
    auto o = std::make_shared<ClientOptions>();
    cmd->add_option("--rooms", o->rooms, "Room server (HOST:PORT, UDP)")->required();
    cmd->add_option("--backend", o->backend, "Account backend (http://HOST:PORT/)")->required();
    cmd->add_option("--user", o->user,
                    "Account name: signs in, or registers when the backend does not know it");
    cmd->add_option("--password-file", o->passwordFile, "File whose first line is the account's password");
    cmd->add_option("--nick", o->nick,
                    "Nickname of a new account (default Pilot_<user>), or a guest's name in the lobby");
    cmd->add_flag("--guest", o->guest, "Play as a guest");
    cmd->add_option("--key-file", o->keyFile,
                    "File with the backend's shared request key (default: $KX_SECRET_KEY)");
    cmd->add_option("--time", o->seconds, "Real seconds the whole road may take before it gives up")
        ->check(CLI::Range(1.0, 86400.0));
    cmd->add_option("--data", o->dataDir, "Data directory (default: none, stores in memory)");
    cmd->add_option("--content", o->contentDir, "Content root (default: $KX_CONTENT or the shipped content)");
    cmd->add_option("--seed", o->seed, "Seed of the world's random streams");
    cmd->add_option("--report", o->reportFile, "Write the match report as JSON to this file");
    cmd->add_option("--picture", o->pictureFile,
                    "Write a top-down picture of the match (PNG) (default: match.png in the data directory)");
    cmd->add_option("--create", o->create, "Create this room from the lobby's form (default: quick match)");
    cmd->add_option("--join", o->join, "Join this room from the lobby's list");
    // Limits only what this client can ask for; a room made by someone else may run any mode that
    // RunClient recognises.
    cmd->add_option("--mode", o->mode, "Mode of the room to create")->check(CLI::IsMember({"TDM", "FFA"}));
    cmd->add_option("--map", o->map, "Map of the room to create");
    // The lower bound of 40 leaves at least ten seconds before the closing 30.
    cmd->add_option("--round-time", o->roundTime,
                    "Round time of the room to create, in seconds (the room closes for its last 30)")
        ->check(CLI::Range(40, 3600));
    cmd->add_option("--max-ping", o->maxPing, "Ping limit of the room to create, in milliseconds")
        ->check(CLI::Range(50, 5000));
    // The braces give the value the flag stores: --no-bots writes false into bots, which is true
    // otherwise.
    cmd->add_flag("--no-bots{false}", o->bots, "No bots in the room to create");
    cmd->callback([o, &exitCode] { exitCode = RunClient(*o); });
}

}  // namespace kxapp
