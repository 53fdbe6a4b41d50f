/*
 * Converts between delimited text and typed lists, and reads and writes a pair of settings flags.
 * The list parsers share one splitter and return nothing at all when a piece is refused, while
 * empty text gives an empty list. The encoders end each entry with its separator, which the
 * splitter accepts because it skips empty pieces. They check no ranges, so values outside the
 * parsers' limits would be written but refused when read back.
 */
#include "servers/backend/Lists.h"

#include "servers/backend/Text.h"

namespace backend {

namespace {

// Calls piece(text) for every non-empty piece between separators; stops on false.
template <typename F>
bool ForEachPiece(std::string_view text, char separator, F&& piece) {
    size_t start = 0;
    // With "5,7," the pieces start at 0 and 2; start 4 equals the size and gives an empty piece,
    // then start becomes 5 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (!part.empty() && !piece(part)) return false;
        start = end + 1;
    }
    return true;
}

// Ids travel as int64_t but must fit a non-negative 32-bit integer.
std::optional<int64_t> ParseId(std::string_view text) {
    auto value = ParseInt(text);
    if (!value || *value < 0 || *value > INT32_MAX) return std::nullopt;
    return value;
}

}  // namespace

// "12-3,7-0," gives id 12 with role 3 and id 7 with role 0. Order and duplicates are kept.
std::optional<std::vector<MemberEntry>> ParseMemberList(std::string_view text) {
    std::vector<MemberEntry> out;
    const bool ok = ForEachPiece(text, ',', [&](std::string_view piece) {
        const size_t dash = piece.find('-');
        // A piece without a role is skipped, as the client decodes it.
        if (dash == std::string_view::npos) return true;
        auto id = ParseId(piece.substr(0, dash));
        auto role = ParseInt(piece.substr(dash + 1));
        // The size is tested before the push, so a list may hold exactly kMaxListEntries; one more
        // entry refuses the whole list. Pieces skipped above do not count.
        if (!id || !role || *role < 0 || *role > 3 || out.size() >= kMaxListEntries) return false;
        out.push_back({*id, static_cast<int>(*role)});
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::vector<int64_t>> ParseIdList(std::string_view text) {
    std::vector<int64_t> out;
    const bool ok = ForEachPiece(text, ',', [&](std::string_view piece) {
        auto id = ParseId(piece);
        if (!id || out.size() >= kMaxListEntries) return false;
        out.push_back(*id);
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

// The separators swap roles compared with the member list: a dash ends an item and a comma splits
// it, so "2,15-0,3-" is type 2 index 15, then type 0 index 3. A piece without its inner separator
// refuses the list here instead of being skipped.
std::optional<std::vector<OwnedItem>> ParseOwnedItems(std::string_view text) {
    std::vector<OwnedItem> out;
    const bool ok = ForEachPiece(text, '-', [&](std::string_view piece) {
        const size_t comma = piece.find(',');
        if (comma == std::string_view::npos) return false;
        auto type = ParseInt(piece.substr(0, comma));
        auto index = ParseId(piece.substr(comma + 1));
        if (!type || *type < 0 || *type > 3 || !index || out.size() >= kMaxListEntries) return false;
        out.push_back({static_cast<int>(*type), *index});
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

// Never fails: a flag is true only when its part parses to 1, and an empty optional compares
// unequal to 1. Text after a second comma is ignored.
ClanSettings ParseSettings(std::string_view text) {
    ClanSettings settings{false, false};
    const size_t comma = text.find(',');
    const std::string_view first = text.substr(0, comma);
    std::string_view second;
    if (comma != std::string_view::npos) {
        second = text.substr(comma + 1);
        second = second.substr(0, second.find(','));
    }
    settings.allCanInvite = ParseInt(first) == 1;
    settings.isPublic = ParseInt(second) == 1;
    return settings;
}

std::optional<std::vector<std::string>> ParseFriends(std::string_view text, size_t maxEntries) {
    std::vector<std::string> out;
    const bool ok = ForEachPiece(text, '/', [&](std::string_view piece) {
        // The length limit counts bytes, not characters. The caller sets the entry limit, and
        // going over it refuses the list instead of cutting it short.
        if (!IsValidName(piece) || piece.size() > 32 || out.size() >= maxEntries) return false;
        out.emplace_back(piece);
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

std::string EncodeMemberList(const std::vector<MemberEntry>& members) {
    std::string out;
    for (const auto& m : members) out += std::to_string(m.id) + "-" + std::to_string(m.role) + ",";
    return out;
}

std::string EncodeIdList(const std::vector<int64_t>& ids) {
    std::string out;
    for (int64_t id : ids) out += std::to_string(id) + ",";
    return out;
}

// Must keep the comma inside and the dash after each item, the order ParseOwnedItems expects.
std::string EncodeOwnedItems(const std::vector<OwnedItem>& items) {
    std::string out;
    for (const auto& item : items) out += std::to_string(item.type) + "," + std::to_string(item.index) + "-";
    return out;
}

std::string EncodeSettings(const ClanSettings& settings) {
    return std::string(settings.allCanInvite ? "1" : "0") + "," + (settings.isPublic ? "1" : "0") + ",";
}

}  // namespace backend
