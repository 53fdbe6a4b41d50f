#pragma once
// Server regions of the room service, stored by name. The list shown to the player omits `none`.
#include <optional>
#include <string>

enum class SeverRegionCode { eu = 0, us, asia, jp, none, au, usw, sa, cae, kr, in, ru, rue };

struct ServerRegions {
    static constexpr int kCodes = 13;
    static constexpr int kListSize = kCodes - 1;
    static const char* Name(SeverRegionCode code);
    static std::optional<SeverRegionCode> FromName(const std::string& name);
    // List index i stands for code i up to jp, and for code i + 1 after it.
    static std::optional<SeverRegionCode> FromListIndex(int index);
    static int ListIndex(SeverRegionCode code);
};
