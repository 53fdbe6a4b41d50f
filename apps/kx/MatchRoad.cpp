/*
 * Plays a whole match with several peers in one process and reports on it. PlayMatch connects the
 * peers, has peer 0 create the room and the others join it, then steps the host frame by frame
 * while pilots work the menus, autopilots move the bodies and a seeded script deals damage. The
 * loop ends when peer 0 shows its results with its saves done, or when the simulated time runs
 * out. Afterwards the peers get time to agree on the scores, and the report compares their
 * scoreboards and body positions. Code that needs a peer's own singletons runs inside host.In for
 * that peer.
 */
#include "apps/kx/MatchRoad.h"

#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "apps/kx/MatchPilot.h"
#include "apps/kx/MatchReport.h"
#include "apps/kx/MatchTracks.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/ai/kx_AIHitBox.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/body/autopilot/PlayerAutopilot.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/core/kx_GameData.h"
#include "game/match/MatchRecord.h"
#include "game/match/PeerHost.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/RoomCreation.h"
#include "game/match/kx_GameFinish.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "game/match/kx_RoundTime.h"
#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Types.h"

namespace kxapp {

namespace {

// Peer 0 creates the room under this name and the others join by it, so both sides must use the
// same one.
constexpr const char* kRoomName = "kx play";

// The bodies as this world has them, copies of other peers' bodies included; a caller that wants
// just the others must take out the local one.
std::vector<kx_PlayerDamageManager*> LiveBodies(eng::World& world) {
    std::vector<kx_PlayerDamageManager*> out;
    for (auto* body : world.FindObjectsOfType<kx_PlayerDamageManager>())
        if (!body->dead && body->health > 0) out.push_back(body);
    return out;
}

// How far the copies of each body are from where its owner has it, sampled during the match; a
// body's first second and a half (spawning, copies catching up) is not counted. The tolerance
// (0.5 m) holds at walking speed; a running body's copies trail it by about 0.06 s more than that.
struct BodyAgreement {
    float worst = 0;         // at any speed
    float worstWalking = 0;  // while the owner walks or stands
    int samples = 0;
    std::map<int, double> firstSeen;  // view id -> host time
    // For each peer that has a live body, finds the copy with the same view id in the other worlds
    // and measures how far it is from the original. A peer without a body, or a world without the
    // copy yet, is passed over and adds no sample. With 3 peers all alive, one call adds 3 * 2 = 6
    // samples.
    void Sample(PeerHost& host, int players) {
        for (int owner = 0; owner < players; ++owner) {
            eng::GameObject* body = host.In(owner, []() -> eng::GameObject* {
                kx_GameManager* gm = kx_GameManager::Instance();
                return gm ? gm->OurPlayer.Get() : nullptr;
            });
            auto* view = body ? body->GetComponent<net::NetworkView>() : nullptr;
            auto* damage = body ? body->GetComponent<kx_PlayerDamageManager>() : nullptr;
            if (!view || !damage || damage->dead) continue;
            const int id = view->ViewId();
            // emplace leaves an existing entry alone, so this is the time at which the id was
            // first sampled. A body first seen at 10.0 s counts from 11.5 s on; a body with a new
            // view id starts its own wait.
            const double seen = firstSeen.emplace(id, host.Now()).first->second;
            if (host.Now() - seen < 1.5) continue;
            const eng::Vector3 at = body->transform().position();
            const auto* controller = body->GetComponent<kx_FirstPersonController>();
            // The 0.1 allows for small variations about the walking speed. Without a controller
            // the body is not taken as walking, and its error goes into `worst` alone.
            const bool walking = controller && controller->VelocityMagnitude <= controller->WalkSpeed + 0.1f;
            for (int peer = 0; peer < players; ++peer) {
                if (peer == owner) continue;
                net::NetworkView* copy = host.In(peer, [id] { return net::Network::FindView(id); });
                if (!copy) continue;
                const eng::Vector3 d = copy->transform().position() - at;
                // Measured on the ground plane, so a difference in height does not count.
                const float error = std::sqrt(d.x * d.x + d.z * d.z);
                worst = std::max(worst, error);
                if (walking) worstWalking = std::max(worstWalking, error);
                ++samples;
            }
        }
    }
};

bool InRoom(PeerHost& host, int i) {
    return host.Client(i).InRoom();
}

}  // namespace

// Returns false when a peer cannot connect, enter the room or load the map, when the match does
// not reach its results in time, or when the report cannot be written. Peers that disagree on
// scores or positions do not make it fail; that is told in the report, and the caller has to look
// there.
bool PlayMatch(PeerHost& host, const MatchRoadOptions& o, std::ostream& out, std::ostream& err) {
    while (static_cast<int>(host.Count()) < o.players) host.AddPeer();
    // Peer 0 plays under its signed-in nickname, the others as guests.
    host.In(0, [&] {
        if (kx_DataBase* db = kx_DataBase::Instance();
            db && db->LocalUser && !db->LocalUser->NickName.empty())
            host.Client(0).SetNickname(db->LocalUser->NickName);
    });
    for (int i = 1; i < o.players; ++i) host.Client(i).SetNickname("Guest" + std::to_string(i));

    // One peer at a time, and in this order: peer 0 must be in the room it creates before peer 1
    // asks to join it.
    for (int i = 0; i < o.players; ++i) {
        // The user's lobby may be connecting already.
        const bool connecting = host.Client(i).State() == net::ClientState::Connecting;
        // A peer that is already connecting is waited for, without a second Connect. The limit
        // counts steps, so 64 * 30 is half a minute when dt is 1/64 s.
        if (!(connecting ? host.RunUntil([&] { return host.Client(i).IsConnected(); }, 64 * 30)
                         : host.Client(i).IsConnected() || host.Connect(i))) {
            err << "kx play: peer " << i << " could not connect to the room service\n";
            return false;
        }
        const bool asked = host.In(i, [&] {
            if (i > 0) return net::Network::JoinRoom(kRoomName);
            CreateRoomForm form;
            form.roomName = kRoomName;
            // Kept between 2 and 16. With bots, a room size of 8 and 3 players this gives 8, which
            // leaves places to fill; without bots the room size is ignored, and a single player
            // still gets a room for 2.
            form.maxPlayers = static_cast<int>(
                std::min(16, std::max(2, o.bots ? std::max(o.roomSize, o.players) : o.players)));
            form.withBots = o.bots;
            form.roundTime = o.roundTime;
            form.killGoal = o.killGoal;
            form.maxPing = 1000;  // a match over a bad link (--latency) is still played
            form.mode = o.mode;
            form.map.RealSceneName = o.map;
            RoomRequest request = RoomCreation::FromForm(form);
            return net::Network::CreateRoom(request.name, request.options);
        });
        // A request that was accepted is not yet an entry: the room is joined while the host
        // steps, hence the wait.
        if (!asked || !host.RunUntil([&] { return InRoom(host, i); }, 64 * 30)) {
            err << "kx play: peer " << i << " did not get into the room\n";
            return false;
        }
        // A lobby in the scene loads the room's map itself; otherwise it is loaded here.
        host.RunUntil([&] { return host.World(i).ActiveSceneName() == o.map; }, 8);
        // Compares the scene again, because the wait above may have run out; loading a map that is
        // already active would start it anew.
        if (host.World(i).ActiveSceneName() != o.map &&
            !host.In(i, [&] { return host.World(i).LoadSceneNow(o.map); })) {
            err << "kx play: the map " << o.map << " did not load\n";
            return false;
        }
    }

    std::vector<MatchPilot> pilots(static_cast<size_t>(o.players));
    // In the two team modes the peers alternate: peer 0 takes button 1, peer 1 button 2, peer 2
    // button 1 again. Other modes use 0, which MatchPilot takes as the free-for-all button.
    for (int i = 0; i < o.players; ++i)
        pilots[static_cast<size_t>(i)].teamButton =
            o.mode == GameMode::TDM || o.mode == GameMode::CTF ? 1 + i % 2 : 0;
    // Every body is played by the autopilot through its peer's own input: keys and mouse, or the
    // touch controls on a touch device.
    std::vector<PlayerAutopilot*> autopilots;
    for (int i = 0; i < o.players; ++i) {
        eng::World& world = host.World(i);
        // Each peer gets a seed of its own, derived from the match's seed and 1000 + i, so the
        // autopilots do not all make the same choices.
        auto pilot = std::make_unique<PlayerAutopilot>(
            world, PlayerAutopilotOptions{.seed = core::DeriveSeed(o.seed, 1000 + static_cast<uint64_t>(i)),
                                          .touch = world.IsMobile()});
        autopilots.push_back(pilot.get());
        eng::Input::Of(world).SetDriver(std::move(pilot));
    }
    BodyAgreement agreement;
    // The script draws from its own random stream, apart from the autopilots'. The order and
    // number of its draws decide what follows, so an added Range call changes the rest of the
    // script for a given seed.
    core::Random script(core::DeriveSeed(o.seed, 977));
    // The time limit as a number of steps: 600 s at a dt of 1/64 s would be 38400 frames.
    const int frames = static_cast<int>(o.maxSimulatedSeconds / host.Options().dt);
    // The first scripted hit is tried at 4 s of host time, and later ones half a second apart.
    double nextHit = 4;
    bool ended = false;
    MatchTracks tracks;  // for the picture, as peer 0 saw the match
    double nextSample = 0;
    for (int f = 0; f < frames && !ended; ++f) {
        // Four samples a second are enough for a path. They are taken before the step, from peer
        // 0's world alone.
        if (host.Now() >= nextSample) {
            nextSample = host.Now() + 0.25;
            tracks.Sample(host.World(0));
        }
        for (int i = 0; i < o.players; ++i)
            host.In(i, [&] { pilots[static_cast<size_t>(i)].Drive(host.World(i)); });
        // Scripted damage: a seeded shooter hits a seeded enemy body it can see.
        if (host.Now() >= nextHit) {
            nextHit = host.Now() + 0.5;
            // The upper bound of Range is exclusive, as its use for indexes below requires, so
            // this is one of the peers 0 to players - 1.
            const int shooter = script.Range(0, o.players);
            host.In(shooter, [&] {
                auto bodies = LiveBodies(host.World(shooter));
                std::erase_if(bodies, [](kx_PlayerDamageManager* b) { return b->isLocalBody(); });
                // A shooter that has not spawned yet has no position to shoot from, so this turn
                // passes without a hit.
                if (!kx_GameManager::Instance() || !kx_GameManager::Instance()->OurPlayer) return;
                // The players shoot at the bots of the other team too, through a bot's hit box.
                std::vector<kx_AIHitBox*> bots;
                const Team mine = PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer());
                const eng::Vector3 me = kx_GameManager::Instance()->OurPlayer->transform().position();
                // A bot counts as a target when it is alive, less than 25 m away and, in TDM, on
                // another team. A bot with several hit boxes is listed once for each, which makes
                // it more likely to be picked.
                for (auto* box : host.World(shooter).FindObjectsOfType<kx_AIHitBox>())
                    if (box->AI && !box->AI->isDead() && box->AI->Agent &&
                        (o.mode != GameMode::TDM || box->AI->Agent->AITeam != mine) &&
                        eng::Vector3::Distance(box->transform().position(), me) < 25)
                        bots.push_back(box);
                // With both kinds of target in reach, a coin toss decides between them. When there
                // are no bodies the toss is skipped, and the bots are taken.
                if (!bots.empty() && (bodies.empty() || script.Range(0, 2) == 0)) {
                    // Goes on for 0 out of 0, 1 and 2, so about one shot in three hits. A miss
                    // ends the turn and does not fall back to a body.
                    if (script.Range(0, 3) != 0) return;  // most shots at a moving bot miss
                    kx_AIHitBox* box =
                        bots[static_cast<size_t>(script.Range(0, static_cast<int>(bots.size())))];
                    DamageData e;
                    e.Damage = 25;
                    e.From = net::Network::NickName();
                    e.GunID = script.Range(0, 11);
                    e.Direction = kx_GameManager::Instance()->OurPlayer->transform().position();
                    box->OnBulletHit(e, phys::RaycastHit{});
                    return;
                }
                if (bodies.empty()) return;
                kx_PlayerDamageManager* victim =
                    bodies[static_cast<size_t>(script.Range(0, static_cast<int>(bodies.size())))];
                kx_GameData* data = kx_GameData::Instance();
                DamageData e;
                e.Damage = 25;
                e.From = net::Network::NickName();
                e.isHeadShot = script.Range(0, 5) == 0;
                // Picks among the first 11 weapons at most: with 30 loaded the ids run from 0 to
                // 10, with 4 from 0 to 3. Without game data it is 0.
                e.GunID =
                    data && !data->AllWeapons.empty()
                        ? script.Range(0, static_cast<int>(std::min<size_t>(11, data->AllWeapons.size())))
                        : 0;
                victim->GetDamage(e);
            });
        }
        // The step comes after the pilots and the script, so that what they did in this frame is
        // part of it.
        host.Step();
        // Every sixteenth frame is enough to catch a copy that strays, and spares a search of all
        // worlds in each frame.
        if (f % 16 == 0) agreement.Sample(host, o.players);
        // The end: peer 0 sees its results and its saves are through.
        bool saving = false;
        // Results alone do not end the match: while the database still runs a task, `saving` is
        // true and the loop goes on. The saved totals in the report are read after this.
        ended = host.In(0, [&] {
            kx_GameFinish* finish = kx_GameFinish::Instance();
            kx_DataBase* db = kx_DataBase::Instance();
            const bool results = finish && finish->Content && finish->Content->activeSelf();
            saving = results && db && db->IsRunningTask();
            return results && !saving;
        });
        // The backend answers on its own threads, in real time: while the results wait for the
        // saves, give it real time per frame, so that a busy machine does not let the simulated
        // clock run on to the others' automatic leave before the saves are through.
        std::this_thread::sleep_for(saving ? std::chrono::microseconds(5000)
                                           : std::chrono::microseconds(100));
    }
    // The last property writes reach every peer (a lossy link retries them).
    auto boardOf = [&host](int i) {
        return host.In(i, [] {
            std::vector<std::array<int, 4>> board;
            for (const net::Player& p : net::Network::Players())
                board.push_back({p.actor, PlayerProperties::GetKills(&p), PlayerProperties::GetDeaths(&p),
                                 PlayerProperties::GetPlayerScore(&p)});
            return board;
        });
    };
    // Waits up to 20 s of simulated time for all boards to equal peer 0's. The outcome is not used
    // here: if they still differ, the report says so through `peersAgree`. This also runs after a
    // match that did not end.
    host.RunUntil(
        [&] {
            for (int i = 1; i < o.players; ++i)
                if (boardOf(i) != boardOf(0)) return false;
            return true;
        },
        static_cast<int>(20 / host.Options().dt));
    host.Step(8);
    if (!ended) {
        err << "kx play: the match did not reach its results within " << o.maxSimulatedSeconds << " s\n";
        return false;
    }

    // --- the report
    nlohmann::json report;
    // Peer 0's view is the one reported in full; the other peers appear through their scoreboards,
    // which are checked against it.
    ReportMatch(host.World(0), {.map = o.map, .mode = o.mode, .seed = o.seed, .peers = o.players}, out,
                report);
    report["peers"] = nlohmann::json::array();
    // Starts as true, so a match with one player agrees with itself.
    bool agree = true;
    nlohmann::json first;
    for (int i = 0; i < o.players; ++i) {
        nlohmann::json board = ScoreboardByActor(host.World(i));
        if (i == 0)
            first = board;
        else
            agree = agree && board == first;
        report["peers"].push_back({{"peer", i},
                                   {"actor", host.In(i, [] { return net::Network::LocalActor(); })},
                                   {"scoreboard", board}});
    }
    report["peersAgree"] = agree;
    out << "  peers agree       " << (agree ? "yes" : "no") << "\n";
    // The bodies: what each autopilot did, and how well the copies followed.
    out << "  bodies\n";
    report["bodies"] = nlohmann::json::array();
    // The statistics come straight from the autopilots, but actor and name depend on the peer and
    // are asked for inside its world.
    for (int i = 0; i < o.players; ++i) {
        const PlayerAutopilotStats& st = autopilots[static_cast<size_t>(i)]->Stats();
        const int32_t actor = host.In(i, [] { return net::Network::LocalActor(); });
        const std::string name = host.In(i, [] { return net::Network::NickName(); });
        out << core::Format(
            "    {0,-16} walked {1,7:N1} m  airborne {2,5:N1} s  ladder climbs {3}  places {4}\n", name,
            st.distanceWalked, st.airborneTime, st.ladderClimbs, st.destinationsReached);
        report["bodies"].push_back({{"actor", actor},
                                    {"name", name},
                                    {"distanceWalked", st.distanceWalked},
                                    {"airborneSeconds", st.airborneTime},
                                    {"ladderClimbs", st.ladderClimbs},
                                    {"placesReached", st.destinationsReached},
                                    {"longestStuckSeconds", st.longestStuck}});
    }
    // Judged by the walking error alone, since copies of a running body trail further behind.
    // Without any walking sample the error is still 0 and this says yes, so the number of samples
    // is printed beside it.
    const bool positionsAgree = agreement.worstWalking < 0.5f;
    out << core::Format(
        "  positions agree   {0} (copies within {1:N2} m of a walking owner, {2:N2} m at any speed; {3} "
        "samples)\n",
        positionsAgree ? "yes" : "no", agreement.worstWalking, agreement.worst, agreement.samples);
    report["positions"] = {{"agree", positionsAgree},
                           {"worstWalkingError", agreement.worstWalking},
                           {"worstError", agreement.worst},
                           {"samples", agreement.samples}};
    ReportSavedTotals(host.World(0), out, report);
    // The picture comes before the report is written, so that its file name gets into the JSON. A
    // picture that fails leaves a line on `err` but does not fail the match, unlike a report that
    // cannot be written.
    if (!o.pictureFile.empty()) ReportPicture(host.World(0), tracks, o.pictureFile, out, err, report);
    if (!o.reportFile.empty() && !WriteReport(report, o.reportFile, err, "kx play")) return false;
    return true;
}

}  // namespace kxapp
