#pragma once
// The phase of a match, as the master client sets it. Integer values travel in remote calls.
#include <cstdint>

enum class MatchState { Starting = 0, Playing = 1, Waiting = 2, Finishing = 3 };

const char* ToString(MatchState state);
