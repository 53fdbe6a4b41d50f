#include "apps/kx/MatchRoad.h"

#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "apps/kx/MatchPicture.h"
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

constexpr const char* kRoomName = "kx play";

eng::Button* ButtonAt(eng::World& world, const std::string& path) {
    eng::GameObject* o = world.Find(path);
    return o && o->activeInHierarchy() ? o->GetComponent<eng::Button>() : nullptr;
}

// What a player does in the menus, peer by peer: a team button once, then the first character.
struct Pilot {
    int teamButton = 1;
    bool joined = false;
    void Drive(eng::World& world) {
        kx_GameManager* gm = kx_GameManager::Instance();
        if (!gm || gm->GameFinish) return;
        if (!joined) {
            if (eng::Button* b = ButtonAt(world, teamButton == 1   ? "Match/MatchHUD/TeamButtons/Delta"
                                                 : teamButton == 2 ? "Match/MatchHUD/TeamButtons/Recon"
                                                                   : "Match/MatchHUD/TeamButtons/Free")) {
                joined = b->Click();
            }
            return;
        }
        if (kx_PlayerSelector* selector = kx_PlayerSelector::Instance()) {
            auto options = selector->Options();
            if (!options.empty() && !options.front()->isAnimating && options.front()->SelectButton)
                options.front()->SelectButton->Click();
        }
        WalkToTheFight(*gm);
    }
    // Until a body has its own driver, the pilot walks it towards the nearest bot of another team
    // and stops at fighting distance, so that the bots find it.
    static void WalkToTheFight(kx_GameManager& gm) {
        if (!gm.OurPlayer) return;
        auto* mover = gm.OurPlayer->GetComponent<phys::CharacterController>();
        if (!mover) return;
        kx_AIMananger* bots = kx_AIMananger::Instance();
        if (!bots) return;
        eng::Vector3 me = gm.OurPlayer->transform().position();
        const kx_AIShooterAgent* enemy =
            bots->NearestEnemyBot(me, PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer()));
        if (!enemy || eng::Vector3::Distance(enemy->transform().position(), me) < 15) return;
        eng::Vector3 step = enemy->transform().position() - me;
        step.y = 0;
        mover->SimpleMove(step.normalized() * 3.5f);
    }
};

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
            const double seen = firstSeen.emplace(id, host.Now()).first->second;
            if (host.Now() - seen < 1.5) continue;
            const eng::Vector3 at = body->transform().position();
            const auto* controller = body->GetComponent<kx_FirstPersonController>();
            const bool walking = controller && controller->VelocityMagnitude <= controller->WalkSpeed + 0.1f;
            for (int peer = 0; peer < players; ++peer) {
                if (peer == owner) continue;
                net::NetworkView* copy = host.In(peer, [id] { return net::Network::FindView(id); });
                if (!copy) continue;
                const eng::Vector3 d = copy->transform().position() - at;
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

bool PlayMatch(PeerHost& host, const MatchRoadOptions& o, std::ostream& out, std::ostream& err) {
    while (static_cast<int>(host.Count()) < o.players) host.AddPeer();
    // Peer 0 plays under its signed-in nickname, the others as guests.
    host.In(0, [&] {
        if (kx_DataBase* db = kx_DataBase::Instance();
            db && db->LocalUser && !db->LocalUser->NickName.empty())
            host.Client(0).SetNickname(db->LocalUser->NickName);
    });
    for (int i = 1; i < o.players; ++i) host.Client(i).SetNickname("Guest" + std::to_string(i));

    for (int i = 0; i < o.players; ++i) {
        // The user's lobby may be connecting already.
        const bool connecting = host.Client(i).State() == net::ClientState::Connecting;
        if (!(connecting ? host.RunUntil([&] { return host.Client(i).IsConnected(); }, 64 * 30)
                         : host.Client(i).IsConnected() || host.Connect(i))) {
            err << "kx play: peer " << i << " could not connect to the room service\n";
            return false;
        }
        const bool asked = host.In(i, [&] {
            if (i > 0) return net::Network::JoinRoom(kRoomName);
            CreateRoomForm form;
            form.roomName = kRoomName;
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
        if (!asked || !host.RunUntil([&] { return InRoom(host, i); }, 64 * 30)) {
            err << "kx play: peer " << i << " did not get into the room\n";
            return false;
        }
        // A lobby in the scene loads the room's map itself; otherwise it is loaded here.
        host.RunUntil([&] { return host.World(i).ActiveSceneName() == o.map; }, 8);
        if (host.World(i).ActiveSceneName() != o.map &&
            !host.In(i, [&] { return host.World(i).LoadSceneNow(o.map); })) {
            err << "kx play: the map " << o.map << " did not load\n";
            return false;
        }
    }

    std::vector<Pilot> pilots(static_cast<size_t>(o.players));
    for (int i = 0; i < o.players; ++i)
        pilots[static_cast<size_t>(i)].teamButton =
            o.mode == GameMode::TDM || o.mode == GameMode::CTF ? 1 + i % 2 : 0;
    // Every body is played by the autopilot through its peer's own input: keys and mouse, or the
    // touch controls on a touch device.
    std::vector<PlayerAutopilot*> autopilots;
    for (int i = 0; i < o.players; ++i) {
        eng::World& world = host.World(i);
        auto pilot = std::make_unique<PlayerAutopilot>(
            world, PlayerAutopilotOptions{.seed = core::DeriveSeed(o.seed, 1000 + static_cast<uint64_t>(i)),
                                          .touch = world.IsMobile()});
        autopilots.push_back(pilot.get());
        eng::Input::Of(world).SetDriver(std::move(pilot));
    }
    BodyAgreement agreement;
    core::Random script(core::DeriveSeed(o.seed, 977));
    const int frames = static_cast<int>(o.maxSimulatedSeconds / host.Options().dt);
    double nextHit = 4;
    bool ended = false;
    MatchTracks tracks;  // for the picture, as peer 0 saw the match
    double nextSample = 0;
    for (int f = 0; f < frames && !ended; ++f) {
        if (host.Now() >= nextSample) {
            nextSample = host.Now() + 0.25;
            tracks.Sample(host.World(0));
        }
        for (int i = 0; i < o.players; ++i)
            host.In(i, [&] { pilots[static_cast<size_t>(i)].Drive(host.World(i)); });
        // Scripted damage: a seeded shooter hits a seeded enemy body it can see.
        if (host.Now() >= nextHit) {
            nextHit = host.Now() + 0.5;
            const int shooter = script.Range(0, o.players);
            host.In(shooter, [&] {
                auto bodies = LiveBodies(host.World(shooter));
                std::erase_if(bodies, [](kx_PlayerDamageManager* b) { return b->isLocalBody(); });
                if (!kx_GameManager::Instance() || !kx_GameManager::Instance()->OurPlayer) return;
                // The players shoot at the bots of the other team too, through a bot's hit box.
                std::vector<kx_AIHitBox*> bots;
                const Team mine = PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer());
                const eng::Vector3 me = kx_GameManager::Instance()->OurPlayer->transform().position();
                for (auto* box : host.World(shooter).FindObjectsOfType<kx_AIHitBox>())
                    if (box->AI && !box->AI->isDead() && box->AI->Agent &&
                        (o.mode != GameMode::TDM || box->AI->Agent->AITeam != mine) &&
                        eng::Vector3::Distance(box->transform().position(), me) < 25)
                        bots.push_back(box);
                if (!bots.empty() && (bodies.empty() || script.Range(0, 2) == 0)) {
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
                e.GunID =
                    data && !data->AllWeapons.empty()
                        ? script.Range(0, static_cast<int>(std::min<size_t>(11, data->AllWeapons.size())))
                        : 0;
                victim->GetDamage(e);
            });
        }
        host.Step();
        if (f % 16 == 0) agreement.Sample(host, o.players);
        // The end: peer 0 sees its results and its saves are through.
        bool saving = false;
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
    report["version"] = 1;
    report["map"] = o.map;
    report["mode"] = ToString(o.mode);
    report["seed"] = o.seed;
    const MatchRecord record = host.In(0, [] { return MatchRecord::Current(); });
    std::map<int32_t, int> headshots;
    for (const auto& k : record.kills)
        if (k.headshot && k.killerActor > 0 && k.killerActor != k.victimActor) headshots[k.killerActor]++;
    out << "Match on " << o.map << " (" << ToString(o.mode) << "), " << o.players << " peers\n";
    out << "  states\n";
    for (const auto& s : record.states) {
        out << core::Format("    {0:N2} s  {1}\n", s.time, ToString(s.state));
        report["states"].push_back({{"time", s.time}, {"state", ToString(s.state)}});
    }
    out << "  kills\n";
    for (const auto& k : record.kills) {
        std::string weapon = host.In(0, [&] {
            kx_GameData* data = kx_GameData::Instance();
            const kx_GunInfo* gun = data ? data->GetWeapon(k.gunID) : nullptr;
            return gun ? gun->Name : std::string();
        });
        out << core::Format("    {0:N2} s  {1} killed {2} with {3}{4}\n", k.time, k.killer, k.victim, weapon,
                            k.headshot ? " (headshot)" : "");
        report["kills"].push_back({{"time", k.time},
                                   {"killer", k.killerActor},
                                   {"victim", k.victimActor},
                                   {"weapon", k.gunID},
                                   {"headshot", k.headshot}});
    }
    if (!report.contains("kills")) report["kills"] = nlohmann::json::array();
    out << "  scoreboard\n";
    report["players"] = nlohmann::json::array();
    host.In(0, [&] {
        for (const net::Player& p : net::Network::Players()) {
            const int hs = headshots.count(p.actor) ? headshots[p.actor] : 0;
            out << core::Format("    {0,-16} {1,-6} kills {2,3}  deaths {3,3}  score {4,5}  headshots {5}\n",
                                p.nickname, ToString(PlayerProperties::GetPlayerTeam(&p)),
                                PlayerProperties::GetKills(&p), PlayerProperties::GetDeaths(&p),
                                PlayerProperties::GetPlayerScore(&p), hs);
            report["players"].push_back({{"actor", p.actor},
                                         {"name", p.nickname},
                                         {"team", ToString(PlayerProperties::GetPlayerTeam(&p))},
                                         {"kills", PlayerProperties::GetKills(&p)},
                                         {"deaths", PlayerProperties::GetDeaths(&p)},
                                         {"score", PlayerProperties::GetPlayerScore(&p)},
                                         {"headshots", hs}});
        }
    });
    host.In(0, [&] {
        kx_AIMananger* bots = kx_AIMananger::Instance();
        if (!bots || bots->BotsStatistics.empty()) return;
        out << "  bots\n";
        for (const auto& s : bots->BotsStatistics) {
            out << core::Format("    {0,-16} {1,-6} kills {2,3}  deaths {3,3}  score {4,5}\n", s.Name,
                                ToString(s.m_Team), s.Kills, s.Deaths, s.Score);
            report["bots"].push_back({{"name", s.Name},
                                      {"team", ToString(s.m_Team)},
                                      {"kills", s.Kills},
                                      {"deaths", s.Deaths},
                                      {"score", s.Score}});
        }
    });
    out << "  winner            " << record.winner << "\n";
    report["winner"] = record.winner;
    report["peers"] = nlohmann::json::array();
    bool agree = true;
    nlohmann::json first;
    for (int i = 0; i < o.players; ++i) {
        nlohmann::json board = nlohmann::json::array();
        host.In(i, [&] {
            for (const net::Player& p : net::Network::Players())
                board.push_back({{"actor", p.actor},
                                 {"kills", PlayerProperties::GetKills(&p)},
                                 {"deaths", PlayerProperties::GetDeaths(&p)},
                                 {"score", PlayerProperties::GetPlayerScore(&p)}});
        });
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
    const bool positionsAgree = agreement.worstWalking < 0.5f;
    out << core::Format(
        "  positions agree   {0} (copies within {1:N2} m of a walking owner, {2:N2} m at any speed; {3} "
        "samples)\n",
        positionsAgree ? "yes" : "no", agreement.worstWalking, agreement.worst, agreement.samples);
    report["positions"] = {{"agree", positionsAgree},
                           {"worstWalkingError", agreement.worstWalking},
                           {"worstError", agreement.worst},
                           {"samples", agreement.samples}};
    host.In(0, [&] {
        kx_DataBase* db = kx_DataBase::Instance();
        if (db && db->LocalUser && !db->isGuest) {
            const LoginUserInfo& u = *db->LocalUser;
            out << "  saved totals      kills " << u.Kills << ", deaths " << u.Deaths << ", score " << u.Score
                << ", coins " << u.Coins << "\n";
            report["saved"] = {
                {"kills", u.Kills}, {"deaths", u.Deaths}, {"score", u.Score}, {"coins", u.Coins}};
        } else {
            out << "  saved totals      none (guest)\n";
        }
    });
    if (!o.pictureFile.empty()) {
        MatchPicture picture(phys::PhysicsWorld::Of(host.World(0)).CollectStaticGeometry(), 1024);
        tracks.Draw(host.World(0), record, picture);
        std::string error;
        if (picture.WritePng(o.pictureFile, error)) {
            out << "  picture           " << o.pictureFile << "\n";
            report["picture"] = o.pictureFile;
        } else {
            err << "kx play: " << error << "\n";
        }
    }
    if (!o.reportFile.empty()) {
        std::ofstream file(o.reportFile, std::ios::trunc);
        file << report.dump(2) << "\n";
        if (!file) {
            err << "kx play: cannot write the report to " << o.reportFile << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace kxapp
