#pragma once
// The list encodings the client sends and reads: member lists "12-3,40-0,", ID lists
// "3,7," or "3,7", settings "1,0,", owned items "0,3-2,1-" and friends "a/b/c". Every parser
// turns the text into numbers or names first; nothing here is ever spliced into SQL.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

struct MemberEntry {
    int64_t id = 0;
    int role = 0;
    bool operator==(const MemberEntry&) const = default;
};

struct OwnedItem {
    int type = 0;
    int64_t index = 0;
    bool operator==(const OwnedItem&) const = default;
    auto operator<=>(const OwnedItem&) const = default;
};

struct ClanSettings {
    bool allCanInvite = true;
    bool isPublic = true;
};

// Bounds on list sizes accepted from the wire.
inline constexpr size_t kMaxListEntries = 256;

// Each parser returns nullopt when a piece is not a number, a value is out of range, or
// the list is longer than kMaxListEntries. Empty pieces are skipped as the client does.
std::optional<std::vector<MemberEntry>> ParseMemberList(std::string_view text);
std::optional<std::vector<int64_t>> ParseIdList(std::string_view text);
std::optional<std::vector<OwnedItem>> ParseOwnedItems(std::string_view text);
// Settings never fail: a flag is true only when its part is exactly 1.
ClanSettings ParseSettings(std::string_view text);
// Friends: names split at "/", each must be a valid name (or the "Null" placeholder).
std::optional<std::vector<std::string>> ParseFriends(std::string_view text, size_t maxEntries);

std::string EncodeMemberList(const std::vector<MemberEntry>& members);
std::string EncodeIdList(const std::vector<int64_t>& ids);  // trailing-comma form
std::string EncodeOwnedItems(const std::vector<OwnedItem>& items);
std::string EncodeSettings(const ClanSettings& settings);

}  // namespace backend
