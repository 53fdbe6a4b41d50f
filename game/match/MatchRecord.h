#pragma once
// What this peer saw of the match, for reports: the state changes and every death with its
// credit, in order, on the world clock. Per world.
#include <string>
#include <vector>

#include "game/match/DamageData.h"
#include "game/match/MatchState.h"

struct MatchKillRecord {
    double time = 0;
    int32_t killerActor = 0;  // 0: a bot, the map or nobody
    std::string killer;       // the killer's nickname or bot name
    int32_t victimActor = 0;
    std::string victim;
    int gunID = 0;
    bool headshot = false;
    DamageCause cause = DamageCause::Player;
};

struct MatchStateRecord {
    double time = 0;
    MatchState state = MatchState::Starting;
};

struct MatchRecord {
    std::vector<MatchStateRecord> states;
    std::vector<MatchKillRecord> kills;
    std::string winner;
    int roundsFinished = 0;

    // The current world's record.
    static MatchRecord& Current();
};
