/*
 * Defines the play command and runs it in one process. The command line fills a PlayOptions, and
 * RunPlay turns that into world options, a peer host and, unless a single scene was asked for, a
 * sign-in road with its backend. Control then goes through sign-in and the optional match, or
 * straight to the named scene, and both ways end in the same timed run and printed statistics.
 * Setup errors return the usage code, while a failed backend, sign-in or match returns 1.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "apps/kx/AccountRoad.h"
#include "apps/kx/Commands.h"
#include "apps/kx/GameContent.h"
#include "apps/kx/MatchRoad.h"
#include "game/core/kx_ObjectPooling.h"
#include "game/core/kx_UpdateManager.h"
#include "game/match/PeerHost.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"

namespace kxapp {

namespace {

// Stands for "match.png in the data directory" until the directory is known.
constexpr const char* kDefaultPicture = "<data>/match.png";

// What the command line can set. The link values and the mode name are kept in the user's terms
// and converted later: the mode in the command's callback, the link in RunPlay.
struct PlayOptions {
    double seconds = 10;
    // Also replaces the match's own default frame, so the host and the match step at the same
    // length.
    double frame = 1.0 / 60;
    uint64_t seed = 1;
    std::string profile = "default";
    std::string dataDir;
    std::string contentDir;
    std::string scene;
    bool guest = false;
    // The match after sign-in (0 players: the sign-in road only).
    MatchRoadOptions match;
    double latencyMs = 20, jitterMs = 0, lossPct = 0;
    std::string mode = "TDM";
};

// An environment variable that is set but empty counts as unset. With XDG_DATA_HOME=/d and profile
// "default" the result is /d/kx/default; with neither variable set, the data goes under the
// system's temporary directory.
std::filesystem::path DefaultDataDir(const std::string& profile) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = xdg && *xdg     ? std::filesystem::path(xdg)
                                 : home && *home ? std::filesystem::path(home) / ".local" / "share"
                                                 : std::filesystem::temp_directory_path();
    return base / "kx" / profile;
}

// Returns the process exit code. The order of the locals matters, since they are destroyed in
// reverse: the host goes before the backend, and the world options, which the host's configure
// callback holds by reference, outlive both.
int RunPlay(const PlayOptions& o) {
    eng::WorldOptions wo;
    wo.name = "player";
    wo.seed = o.seed;
    wo.registry = MakeGameRegistry();
    wo.dataDir = o.dataDir.empty() ? DefaultDataDir(o.profile) : std::filesystem::path(o.dataDir);
    if (!o.contentDir.empty()) wo.contentRoot = o.contentDir;
    wo.consoleLevel = core::LogLevel::Warning;
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, and a directory that
    // already exists is not an error.
    std::filesystem::create_directories(wo.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "kx: cannot use the data directory %s: %s\n", wo.dataDir.string().c_str(),
                     ec.message().c_str());
        return kExitUsage;
    }

    // The backend is declared first so that it stops last: the world's requests must never
    // outlive it. Its routine lines stay off the console; warnings and errors still show.
    core::SetDefaultLogMinimum(core::LogLevel::Warning);
    std::unique_ptr<AccountRoad> road;
    // Naming a scene leaves the road null, and that null later selects the single-scene branch,
    // where the match options have no effect.
    if (o.scene.empty()) {
        road = std::make_unique<AccountRoad>(AccountRoadOptions{.dataDir = wo.dataDir,
                                                                .contentRoot = eng::ResolveContentRoot(wo),
                                                                .guest = o.guest,
                                                                .profile = o.profile});
    }

    // Every peer of the match is a world of the peer host; peer 0 is the user's.
    MatchRoadOptions match = o.match;
    // Seed, frame and link come from the general options and overwrite whatever the match options
    // held.
    match.seed = o.seed;
    match.frame = o.frame;
    // Milliseconds become seconds and percent becomes a fraction: 20 ms gives 0.02 and 5 % gives
    // 0.05.
    match.link = net::LinkSettings{o.latencyMs / 1000.0, o.jitterMs / 1000.0, o.lossPct / 100.0};
    // The placeholder can be replaced only now that the data directory is settled. An empty name,
    // meaning no picture, does not match it and stays empty.
    if (match.pictureFile == kDefaultPicture) match.pictureFile = (wo.dataDir / "match.png").string();
    PeerHost host(
        PeerHostOptions{.appVersion = "kx-play",
                        .dt = o.frame,
                        .seed = o.seed,
                        .link = match.link,
                        .pauseDeliveryOnJoin = true,  // the map's game manager lets the messages flow
                        .registry = wo.registry,
                        .contentRoot = eng::ResolveContentRoot(wo),
                        .namePrefix = "guest",
                        .configure =
                            [&wo, touch = match.touch](int index, eng::WorldOptions& peer) {
                                peer.fixedDeltaTime = wo.fixedDeltaTime;  // the game's physics step
                                peer.isMobile = touch;
                                // Guests take only the physics step and the touch setting. The
                                // user's name, data directory and console output belong to peer 0
                                // alone, which keeps guests from sharing the user's saved data.
                                if (index > 0) return;
                                peer.name = wo.name;
                                peer.dataDir = wo.dataDir;
                                peer.consoleLevel = wo.consoleLevel;
                                peer.echoToConsole = true;
                            },
                        .setUp = &SetUpGameWorld});
    // Adds peer 0, which must exist before its world is taken on the next line.
    host.AddPeer();
    eng::World& world = host.World(0);
    eng::WorldScope scope(world);
    // Capture starts before any scene loads, so that the text of a load error can be read back
    // below.
    auto& log = world.CaptureLog();
    // The cast is unchecked: it holds as long as the world setup installs a ContentSceneSource.
    auto* source = static_cast<eng::ContentSceneSource*>(world.GetSceneSource());
    if (road) {
        // Bad content is a configuration error: one line, exit 2, before anything runs.
        std::string first = source->NameOfIndex(0), error;
        // The empty name is tested first, so Validate runs only on a real name and the message
        // below can tell the two cases apart.
        if (first.empty() || !source->Validate(first, error)) {
            std::fprintf(stderr, "kx: %s\n", first.empty() ? "the build list names no scene" : error.c_str());
            return kExitUsage;
        }
        // The whole sign-in road: the autopilot registers or signs in, then the next scene runs.
        if (!road->StartBackend(std::cerr)) return 1;
        if (!road->Play(world, std::cout)) return 1;
        // Zero players skips the match and goes on to the timed run in the scene that follows
        // sign-in.
        if (match.players > 0 && !PlayMatch(host, match, std::cout, std::cerr)) return 1;
    } else {
        // A single scene, for developers: no account, no backend.
        world.LogSink().echo = false;  // a load failure is reported once, as kx's own line
        const bool loaded = world.LoadSceneNow(o.scene);
        world.LogSink().echo = true;
        if (!loaded) {
            // The last captured error is shown as the reason; if none was logged, a general line
            // names the scene.
            auto errors = log.Texts(core::LogLevel::Error);
            std::fprintf(
                stderr, "kx: %s\n",
                errors.empty() ? ("scene " + o.scene + " failed to load").c_str() : errors.back().c_str());
            return kExitUsage;
        }
    }
    // Taken before the run, so the report names the scene the run started in even if another is
    // loaded meanwhile.
    const std::string scene = world.ActiveSceneName();
    // Adding 0.5 before truncation rounds to the nearest whole frame. For example, 1.1 s at 0.25 s
    // per frame is 4.4, plus 0.5 is 4.9, so 4 frames run. Zero seconds gives no frames, and the
    // report is still printed.
    const auto frames = static_cast<uint64_t>(o.seconds / o.frame + 0.5);
    // The report covers the scene's own run, not the sign-in or the match before it.
    const double sceneStart = world.Time().time;
    // The world's counters keep running from its creation, so this copy is subtracted from the
    // final one to leave the run's share.
    const eng::WorldStats before = world.Stats();
    // A quit request ends the loop early, which is why the report prints the time that really
    // passed and not the requested one.
    for (uint64_t i = 0; i < frames && !world.QuitRequested(); ++i) world.Step(o.frame);

    eng::WorldStats s = world.Stats();
    s.frames -= before.frames;
    s.physicsSteps -= before.physicsSteps;
    s.updateCalls -= before.updateCalls;
    s.fixedUpdateCalls -= before.fixedUpdateCalls;
    s.lateUpdateCalls -= before.lateUpdateCalls;
    s.taskResumes -= before.taskResumes;
    s.timerCalls -= before.timerCalls;
    std::printf("kx play: scene %s, %.1f s simulated\n", scene.c_str(), world.Time().time - sceneStart);
    std::printf("  frames            %llu\n", static_cast<unsigned long long>(s.frames));
    std::printf("  physics steps     %llu\n", static_cast<unsigned long long>(s.physicsSteps));
    std::printf("  objects           %zu\n", world.ObjectCount());
    std::printf("  engine hooks      Update %llu, FixedUpdate %llu, LateUpdate %llu\n",
                static_cast<unsigned long long>(s.updateCalls),
                static_cast<unsigned long long>(s.fixedUpdateCalls),
                static_cast<unsigned long long>(s.lateUpdateCalls));
    if (kx_UpdateManager* m = kx_UpdateManager::instance()) {
        std::printf(
            "  dispatcher        OnUpdate %llu, OnPhysicsStep %llu, OnAfterFrame %llu, OnSlowUpdate %llu\n",
            static_cast<unsigned long long>(m->CallsMade(kx_UpdateManager::kRegular)),
            static_cast<unsigned long long>(m->CallsMade(kx_UpdateManager::kFixed)),
            static_cast<unsigned long long>(m->CallsMade(kx_UpdateManager::kLate)),
            static_cast<unsigned long long>(m->CallsMade(kx_UpdateManager::kSlow)));
    } else {
        std::printf("  dispatcher        none in this scene\n");
    }
    uint64_t handOuts = 0;
    for (auto* pool : world.FindObjectsOfType<kx_ObjectPooling>(true)) handOuts += pool->HandOuts();
    std::printf("  pool hand-outs    %llu\n", static_cast<unsigned long long>(handOuts));
    std::printf("  tasks resumed     %llu, timers fired %llu\n",
                static_cast<unsigned long long>(s.taskResumes),
                static_cast<unsigned long long>(s.timerCalls));
    std::printf("  log               %zu warnings, %zu errors\n", log.Count(core::LogLevel::Warning),
                log.Count(core::LogLevel::Error));
    return 0;
}

}  // namespace

// Adds the subcommand and binds its options. The bound fields live in a shared PlayOptions that
// the callback also holds, so they survive this function's return. exitCode is held by reference
// and must outlive parsing.
void RegisterPlay(CLI::App& app, int& exitCode) {
    auto* play = app.add_subcommand("play", "Play the whole road in one process");
    auto o = std::make_shared<PlayOptions>();
    play->add_option("--time", o->seconds, "Simulated seconds to run (at most a day)")
        ->check(CLI::Range(0.0, 86400.0));
    play->add_option("--frame", o->frame, "Frame length in seconds")->check(CLI::Range(0.001, 0.25));
    play->add_option("--seed", o->seed, "Seed of the world's random streams");
    play->add_option("--profile", o->profile,
                     "Profile name (its data lives under $XDG_DATA_HOME/kx/<profile>)");
    play->add_option("--data", o->dataDir, "Data directory (overrides the profile's)");
    play->add_option("--content", o->contentDir,
                     "Content root (default: $KX_CONTENT or the shipped content)");
    play->add_option("--scene", o->scene, "Run only this scene, without the sign-in road and the backend");
    play->add_flag("--guest", o->guest, "Take the guest road instead of signing in");
    play->add_option("--players", o->match.players, "Peers in the match after sign-in (0: no match)")
        ->check(CLI::Range(0, 16));
    play->add_option("--map", o->match.map, "Map scene of the match");
    play->add_option("--mode", o->mode, "Game mode of the match")->check(CLI::IsMember({"TDM", "FFA"}));
    play->add_option("--round-time", o->match.roundTime,
                     "Round time in seconds (the room closes for its last 30)")
        ->check(CLI::Range(40, 3600));
    play->add_option("--kill-goal", o->match.killGoal, "Kills that end the round (0: none)")
        ->check(CLI::Range(0, 1000));
    play->add_option("--latency", o->latencyMs, "Link latency of every peer in ms")
        ->check(CLI::Range(0.0, 2000.0));
    play->add_option("--jitter", o->jitterMs, "Link jitter of every peer in ms")
        ->check(CLI::Range(0.0, 1000.0));
    play->add_option("--loss", o->lossPct, "Packet loss of every peer in percent")
        ->check(CLI::Range(0.0, 50.0));
    play->add_option("--report", o->match.reportFile, "Write the match report as JSON to this file");
    play->add_flag("--touch", o->match.touch,
                   "Play on touch devices: the autopilot uses the on-screen controls");
    // Replaces the empty default, which would mean no picture, so that a picture is written unless
    // the user passes an empty name.
    o->match.pictureFile = kDefaultPicture;
    play->add_option(
        "--picture", o->match.pictureFile,
        "Write a top-down picture of the match (PNG) to this file (default: match.png in the data "
        "directory; '' for none)");
    play->add_option("--room-size", o->match.roomSize, "Players of the room; bots take the free places")
        ->check(CLI::Range(2, 16));
    // The {false} suffix makes CLI11 store false when the flag is given; without the flag, bots
    // keeps its default of true.
    play->add_flag("--no-bots{false}", o->match.bots, "No bots in the room");
    // CLI11 calls this during parsing, once the options are filled and checked. IsMember has
    // already limited the mode to two names, so anything but FFA is TDM.
    play->callback([o, &exitCode] {
        o->match.mode = o->mode == "FFA" ? GameMode::FFA : GameMode::TDM;
        exitCode = RunPlay(*o);
    });
}

}  // namespace kxapp
