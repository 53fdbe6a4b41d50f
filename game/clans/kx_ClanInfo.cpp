/*
 * Converts between the clan record and the separator-based texts exchanged with the server.
 * Replies are split at "|", lists inside a field at ",", and a member's ID and role at "-". The
 * static Parse and Compile functions hold these formats and touch no record; the instance methods
 * parse into locals first and assign once everything has been read.
 */
#include "game/clans/kx_ClanInfo.h"

#include <algorithm>
#include <cctype>

#include "game/account/kx_DataBaseUtils.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/http/Form.h"

namespace {

constexpr size_t kClanIdField = 12;
constexpr size_t kInvitationsField = 13;

}  // namespace

std::string ClanMemberRoleName(ClanMemberRole role) {
    switch (role) {
        case ClanMemberRole::Member:
            return "Member";
        case ClanMemberRole::Officer:
            return "Officer";
        case ClanMemberRole::Commander:
            return "Commander";
        case ClanMemberRole::Leader:
            return "Leader";
    }
    // Reachable because ParseMembers casts the role number without a range check: a role of 7 is
    // shown as "7".
    return std::to_string(static_cast<int>(role));
}

std::string kx_ClanInfo::ClanMember::GetNameWithRole() const {
    std::string role = ClanMemberRoleName(Role);
    // The unsigned char parameter matters, since toupper on a negative char is undefined
    // behaviour.
    std::transform(role.begin(), role.end(), role.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return core::Format("{0} <size=9><b>[{1}]</b></size>", Name, role);
}

bool kx_ClanInfo::GetSplitInfo(const std::vector<std::string>& split) {
    // The highest index used is 13, so the reply needs at least 14 fields.
    if (split.size() <= kInvitationsField) {
        core::LogError(core::Format("Sign-in reply has {0} fields, the clan fields {1} and {2} are missing",
                                    split.size(), kClanIdField, kInvitationsField));
        return false;
    }
    int clanId = 0;
    if (!kx_DataBaseUtils::TryParseInt(split[kClanIdField], clanId)) {
        core::LogError(core::Format("Sign-in reply field {0} (clan ID) is not a number: {1}", kClanIdField,
                                    split[kClanIdField]));
        return false;
    }
    auto invitations = ParseIDs(split[kInvitationsField]);
    if (!invitations) {
        core::LogError(
            core::Format("Sign-in reply field {0} (clan invitations) holds a piece that is not a number: {1}",
                         kInvitationsField, split[kInvitationsField]));
        return false;
    }
    // Both fields have been read by now, so a bad invitation list can't leave a new clan ID beside
    // old invitations. A clan ID of -1 marks the user as having no clan.
    SetMembership(clanId);
    MyInvitations = std::move(*invitations);
    return true;
}

bool kx_ClanInfo::DecompileMembers(std::string_view line) {
    auto members = ParseMembers(line);
    if (!members) {
        core::LogError("Can't read the clan member list: " + std::string(line));
        return false;
    }
    Members = std::move(*members);
    return true;
}

bool kx_ClanInfo::DecompileSettings(std::string_view line) {
    const auto parts = kx_DataBaseUtils::Split(line, ',');
    int allCanInvite = 0;
    int isPublicFlag = 0;
    // Both numbers go to locals first, so the two flags change together or not at all. The text
    // "1,0," lets all members invite and makes the clan not public.
    if (parts.size() < 2 || !kx_DataBaseUtils::TryParseInt(parts[0], allCanInvite) ||
        !kx_DataBaseUtils::TryParseInt(parts[1], isPublicFlag)) {
        core::LogError("Can't read the clan settings: " + std::string(line));
        return false;
    }
    // Only 1 means true: any other number is false.
    AllCanInvite = allCanInvite == 1;
    isPublic = isPublicFlag == 1;
    return true;
}

// Searches the loaded list, so until Members is filled everyone counts as Member, the lowest role.
ClanMemberRole kx_ClanInfo::PlayerRole(int localUserID) const {
    for (const ClanMember& member : Members)
        if (member.ID == localUserID) return member.Role;
    return ClanMemberRole::Member;
}

const kx_ClanInfo::ClanMember* kx_ClanInfo::Leader() const {
    for (const ClanMember& member : Members)
        if (member.Role == ClanMemberRole::Leader) return &member;
    return nullptr;
}

kx_ClanInfo::ClanMember* kx_ClanInfo::Leader() {
    // Reuses the const search. Casting const away is valid here because this overload runs on a
    // non-const object.
    return const_cast<ClanMember*>(static_cast<const kx_ClanInfo&>(*this).Leader());
}

// Sends the current ID, so the membership must be set first, by GetSplitInfo or SetMembership;
// before that the form would carry -1.
http::Form kx_ClanInfo::BasicInfoForm(std::string_view accountToken) const {
    http::Form form;
    form.Add("type", 4).Add("hash", accountToken).Add("clanID", ID);
    return form;
}

bool kx_ClanInfo::ApplyBasicInfoReply(std::string_view reply) {
    const auto fields = kx_DataBaseUtils::Split(reply, '|');
    if (fields[0].find("yes") == std::string::npos || fields.size() < 3) {
        core::LogError(std::string(reply));
        return false;
    }
    // Parsed before any assignment, so an unreadable list leaves the old name in place too. For
    // "yes|Wolves|12-3,15-0," the name becomes Wolves and two members are stored, with empty names
    // because the encoding has none.
    auto members = ParseMembers(fields[2]);
    if (!members) {
        core::LogError(std::string(reply));
        return false;
    }
    Name = fields[1];
    SourceMembers = fields[2];
    Members = std::move(*members);
    return true;
}

// Names are not written, so a list that goes through this and ParseMembers comes back without
// them.
std::string kx_ClanInfo::CompileMembers(const std::vector<ClanMember>& members) {
    std::string out;
    for (const ClanMember& member : members)
        out += core::Format("{0}-{1},", member.ID, static_cast<int>(member.Role));
    return out;
}

// "12-3,15-0," gives 12 as Leader and 15 as Member; the empty piece after the last comma is
// skipped. One number that can't be read rejects the whole list, whereas a piece without "-" is
// only left out.
std::optional<std::vector<kx_ClanInfo::ClanMember>> kx_ClanInfo::ParseMembers(std::string_view line) {
    std::vector<ClanMember> members;
    for (const std::string& piece : kx_DataBaseUtils::Split(line, ',')) {
        if (piece.empty()) continue;
        const auto parts = kx_DataBaseUtils::Split(piece, '-');
        if (parts.size() < 2) continue;  // an ID without a role
        ClanMember member;
        int role = 0;
        if (!kx_DataBaseUtils::TryParseInt(parts[0], member.ID) ||
            !kx_DataBaseUtils::TryParseInt(parts[1], role))
            return std::nullopt;
        member.Role = static_cast<ClanMemberRole>(role);
        members.push_back(std::move(member));
    }
    return members;
}

std::string kx_ClanInfo::CompileSettings(bool allCanInvite, bool isPublic) {
    return core::Format("{0},{1},", allCanInvite ? 1 : 0, isPublic ? 1 : 0);
}

// IDs 4 and 9 give "4,9", or "4,9," with the trailing comma; an empty list gives an empty text in
// both forms.
std::string kx_ClanInfo::CompileIDs(const std::vector<int>& ids, bool trailingComma) {
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(ids[i]);
    }
    if (trailingComma && !ids.empty()) out += ',';
    return out;
}

// An empty text is a valid empty list; nullopt is kept for a piece that is not a number. "4,9" and
// "4,9," read the same.
std::optional<std::vector<int>> kx_ClanInfo::ParseIDs(std::string_view line) {
    std::vector<int> ids;
    for (const std::string& piece : kx_DataBaseUtils::Split(line, ',')) {
        if (piece.empty()) continue;
        int id = 0;
        if (!kx_DataBaseUtils::TryParseInt(piece, id)) return std::nullopt;
        ids.push_back(id);
    }
    return ids;
}
