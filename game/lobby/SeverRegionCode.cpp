/*
 * Converts region codes to and from their stored names and their places in the player's list.
 * Everything rests on the enum running from 0 to 12 in the same order as kNames, with none at 4.
 */
#include "game/lobby/SeverRegionCode.h"

namespace {
constexpr const char* kNames[ServerRegions::kCodes] = {"eu", "us",  "asia", "jp", "none", "au", "usw",
                                                       "sa", "cae", "kr",   "in", "ru",   "rue"};
}

// A value outside 0 to 12, such as one cast from a bad number, reads as "none" instead of indexing
// past the table.
const char* ServerRegions::Name(SeverRegionCode code) {
    int i = static_cast<int>(code);
    return i >= 0 && i < kCodes ? kNames[i] : "none";
}

// The match is exact and case-sensitive; "none" and unknown names both give nullopt, so a caller
// gets a real region or nothing.
std::optional<SeverRegionCode> ServerRegions::FromName(const std::string& name) {
    for (int i = 0; i < kCodes; ++i)
        if (name == kNames[i] && i != static_cast<int>(SeverRegionCode::none))
            return static_cast<SeverRegionCode>(i);
    return std::nullopt;
}

std::optional<SeverRegionCode> ServerRegions::FromListIndex(int index) {
    if (index < 0 || index >= kListSize) return std::nullopt;
    // Index 3 stays jp, while index 4 skips none and becomes code 5, au; the last index, 11,
    // becomes 12, rue.
    return static_cast<SeverRegionCode>(index <= 3 ? index : index + 1);
}

int ServerRegions::ListIndex(SeverRegionCode code) {
    int i = static_cast<int>(code);
    // Undoes the shift above: au, code 5, goes back to index 4.
    return i > static_cast<int>(SeverRegionCode::none) ? i - 1 : i;
}
