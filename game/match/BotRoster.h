#pragma once
// The bots of the current world as the match screens list them. The bot layer lives above the
// match and installs the source when its manager wakes; without one there are no bots.
#include <functional>
#include <string>
#include <vector>

#include "game/core/GameTypes.h"

struct RosterBot {
    std::string Name;
    int Kills = 0;
    int Deaths = 0;
    int Score = 0;
    Team m_Team = Team::None;
    int ViewID = 0;
};

struct BotRoster {
    // The source answers false when there is no bot manager or its bots are inactive.
    using Source = std::function<bool(std::vector<RosterBot>& out)>;
    static void SetSource(Source source);
    static bool Get(std::vector<RosterBot>& out);
};
