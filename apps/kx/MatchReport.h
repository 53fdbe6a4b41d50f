#pragma once
// The readable match report and its JSON form (schema in docs/match-report.md), as one peer's world
// saw the match. `kx play` (many peers in one process) and `kx client` (one peer) print the same
// report through these; each adds what only it knows (the peers' agreement, the bodies).
//
//   nlohmann::json report;
//   ReportMatch(world, {.map = "Harbor", .mode = GameMode::TDM, .seed = 1, .peers = 3}, out, report);
//   ReportSavedTotals(world, out, report);
//   ReportPicture(world, tracks, "match.png", out, err, report);
//   WriteReport(report, "r.json", err);
#include <cstdint>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "game/core/GameTypes.h"

namespace eng {
class World;
}

namespace kxapp {

class MatchTracks;

struct MatchReportHeader {
    std::string map;
    GameMode mode = GameMode::TDM;
    uint64_t seed = 1;
    int peers = 1;  // named in the first line
    std::string peersWord = "peers";
};

// The first line, the states, kills, the scoreboard by actor, the bots and the winner of `world`'s
// match; fills the same fields of `report`.
void ReportMatch(eng::World& world, const MatchReportHeader& header, std::ostream& out,
                 nlohmann::json& report);
// `world`'s own view of the scoreboard: [{"actor", "kills", "deaths", "score"}], for agreement checks.
nlohmann::json ScoreboardByActor(eng::World& world);
// The signed-in user's totals as the backend confirmed them (nothing saved for a guest).
void ReportSavedTotals(eng::World& world, std::ostream& out, nlohmann::json& report);
// Draws the picture of `world`'s match to `file`; false with a line on `err` when it cannot be written.
bool ReportPicture(eng::World& world, const MatchTracks& tracks, const std::string& file, std::ostream& out,
                   std::ostream& err, nlohmann::json& report);
// Writes `report` as JSON to `file`; false with a line on `err` (`who` names the command).
bool WriteReport(const nlohmann::json& report, const std::string& file, std::ostream& err, const char* who);

}  // namespace kxapp
