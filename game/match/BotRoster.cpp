/*
 * Holds one bot source per world and asks it anew on each Get.
 */
#include "game/match/BotRoster.h"

#include "platform/engine/WorldLocal.h"

namespace {
const eng::WorldLocal<BotRoster::Source> s_source;
}

void BotRoster::SetSource(Source source) {
    s_source.Get() = std::move(source);
}

bool BotRoster::Get(std::vector<RosterBot>& out) {
    out.clear();
    const Source& source = s_source.Get();
    // An empty list also counts as no bots.
    return source && source(out) && !out.empty();
}
