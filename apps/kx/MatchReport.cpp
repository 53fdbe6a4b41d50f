/*
 * Turns the state of one world's match into text for a reader and JSON for programs, side by side.
 * ReportMatch sets the main fields, and ReportSavedTotals and ReportPicture add their own to the
 * same `report` object, so WriteReport has to come last to save them all. Events come from the
 * MatchRecord, while the scores are read from the players' network properties and the bots'
 * statistics.
 */
#include "apps/kx/MatchReport.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "apps/kx/MatchPicture.h"
#include "apps/kx/MatchTracks.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/ai/kx_AIMananger.h"
#include "game/core/kx_GameData.h"
#include "game/match/MatchRecord.h"
#include "game/match/PlayerProperties.h"
#include "platform/core/Format.h"
#include "platform/engine/World.h"
#include "platform/net/engine/Network.h"
#include "platform/physics/PhysicsWorld.h"

namespace kxapp {

void ReportMatch(eng::World& world, const MatchReportHeader& header, std::ostream& out,
                 nlohmann::json& report) {
    // Instance(), MatchRecord::Current() and the Network calls below take no world; the scope
    // makes them answer for this one. With several peers in one process, leaving it out could mix
    // their matches.
    eng::WorldScope scope(world);
    report["version"] = 1;
    report["map"] = header.map;
    report["mode"] = ToString(header.mode);
    report["seed"] = header.seed;
    const MatchRecord record = MatchRecord::Current();
    // Headshots are not read from a player property but counted from the kills here. A kill
    // without a positive killer actor, or of oneself, does not count.
    std::map<int32_t, int> headshots;
    for (const auto& k : record.kills)
        if (k.headshot && k.killerActor > 0 && k.killerActor != k.victimActor) headshots[k.killerActor]++;
    out << "Match on " << header.map << " (" << ToString(header.mode) << "), " << header.peers << " "
        << header.peersWord << "\n";
    out << "  states\n";
    report["states"] = nlohmann::json::array();
    for (const auto& s : record.states) {
        out << core::Format("    {0:N2} s  {1}\n", s.time, ToString(s.state));
        report["states"].push_back({{"time", s.time}, {"state", ToString(s.state)}});
    }
    out << "  kills\n";
    report["kills"] = nlohmann::json::array();
    kx_GameData* data = kx_GameData::Instance();
    for (const auto& k : record.kills) {
        // Null without game data or for an unknown weapon; the text then has an empty name, while
        // the JSON keeps the id.
        const kx_GunInfo* gun = data ? data->GetWeapon(k.gunID) : nullptr;
        out << core::Format("    {0:N2} s  {1} killed {2} with {3}{4}\n", k.time, k.killer, k.victim,
                            gun ? gun->Name : std::string(), k.headshot ? " (headshot)" : "");
        report["kills"].push_back({{"time", k.time},
                                   {"killer", k.killerActor},
                                   {"victim", k.victimActor},
                                   {"weapon", k.gunID},
                                   {"headshot", k.headshot}});
    }
    out << "  scoreboard\n";
    report["players"] = nlohmann::json::array();
    for (const net::Player& p : net::Network::Players()) {
        // Asks count() first, so that looking up a player without headshots does not add an entry
        // to the map.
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
    // The JSON gets a "bots" field just when there are statistics, whereas "players" is present
    // even if empty, so readers must allow for its absence.
    if (kx_AIMananger* bots = kx_AIMananger::Instance(); bots && !bots->BotsStatistics.empty()) {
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
    }
    out << "  winner            " << record.winner << "\n";
    report["winner"] = record.winner;
}

// Rows follow the order of Network::Players(), and JSON arrays compare by position. Two boards are
// therefore equal only if their players also come in the same order.
nlohmann::json ScoreboardByActor(eng::World& world) {
    eng::WorldScope scope(world);
    nlohmann::json board = nlohmann::json::array();
    for (const net::Player& p : net::Network::Players())
        board.push_back({{"actor", p.actor},
                         {"kills", PlayerProperties::GetKills(&p)},
                         {"deaths", PlayerProperties::GetDeaths(&p)},
                         {"score", PlayerProperties::GetPlayerScore(&p)}});
    return board;
}

void ReportSavedTotals(eng::World& world, std::ostream& out, nlohmann::json& report) {
    eng::WorldScope scope(world);
    kx_DataBase* db = kx_DataBase::Instance();
    if (db && db->LocalUser && !db->isGuest) {
        const LoginUserInfo& u = *db->LocalUser;
        out << "  saved totals      kills " << u.Kills << ", deaths " << u.Deaths << ", score " << u.Score
            << ", coins " << u.Coins << "\n";
        // A guest gets a line of text but no "saved" field.
        report["saved"] = {{"kills", u.Kills}, {"deaths", u.Deaths}, {"score", u.Score}, {"coins", u.Coins}};
    } else {
        out << "  saved totals      none (guest)\n";
    }
}

// The geometry is collected now, at the time of the call, and the tracks and kills are drawn over
// it. "picture" is set after the file has been written, so a report does not name a picture that
// failed.
bool ReportPicture(eng::World& world, const MatchTracks& tracks, const std::string& file, std::ostream& out,
                   std::ostream& err, nlohmann::json& report) {
    eng::WorldScope scope(world);
    MatchPicture picture(phys::PhysicsWorld::Of(world).CollectStaticGeometry(), 1024);
    tracks.Draw(world, MatchRecord::Current(), picture);
    std::string error;
    if (!picture.WritePng(file, error)) {
        err << "kx: " << error << "\n";
        return false;
    }
    out << "  picture           " << file << "\n";
    report["picture"] = file;
    return true;
}

// Replaces an existing file. A stream that failed to open ignores the writes and stays failed, so
// the one test after them covers both opening and writing.
bool WriteReport(const nlohmann::json& report, const std::string& file, std::ostream& err, const char* who) {
    std::ofstream stream(file, std::ios::trunc);
    stream << report.dump(2) << "\n";
    if (!stream) {
        err << who << ": cannot write the report to " << file << "\n";
        return false;
    }
    return true;
}

}  // namespace kxapp
