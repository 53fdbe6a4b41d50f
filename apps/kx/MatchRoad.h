#pragma once
// The match of `kx play`: N peers on the peer host (peer 0 the signed-in user's world, the others
// guests) in one room on a map, each driven by the match pilot (team button, character choice) and
// its body by the autopilot player, with scripted damage between the bodies, played to the results;
// then the report.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "game/core/GameTypes.h"
#include "platform/net/InProcessHub.h"

class PeerHost;

namespace kxapp {

struct MatchRoadOptions {
    int players = 2;
    std::string map = "Harbor";
    GameMode mode = GameMode::TDM;
    int roundTime = 60;  // seconds
    int killGoal = 0;
    // Bots fill the room up to `roomSize` players (the master simulates them).
    bool bots = true;
    int roomSize = 8;
    uint64_t seed = 1;
    double frame = 1.0 / 64;
    net::LinkSettings link{0.02, 0.0, 0.0};
    std::string reportFile;   // JSON report; empty: none
    bool touch = false;       // the peers are touch devices: the autopilot plays the touch controls
    std::string pictureFile;  // PNG picture of the match; empty: none
    double maxSimulatedSeconds = 600;
};

// Plays the match on `host` (peer 0 already signed in and in the scene after sign-in; the others
// are created here). Prints the report to `out`; false with a line on `err` when the match did
// not reach its end.
bool PlayMatch(PeerHost& host, const MatchRoadOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kxapp
