/*
 * Keeps one match record per world, so worlds in the same process do not mix their reports, and
 * names the match states.
 */
#include "game/match/MatchRecord.h"

#include "platform/engine/WorldLocal.h"

namespace {
const eng::WorldLocal<MatchRecord> s_record;
}

MatchRecord& MatchRecord::Current() {
    return s_record.Get();
}

const char* ToString(MatchState state) {
    switch (state) {
        case MatchState::Starting:
            return "Starting";
        case MatchState::Playing:
            return "Playing";
        case MatchState::Waiting:
            return "Waiting";
        case MatchState::Finishing:
            return "Finishing";
    }
    // Covers a number outside the enum, such as 4.
    return "Starting";
}
