#pragma once
// Everything the client knows about one clan, with the text encodings the clan script uses
// for member lists, settings and ID lists. Decoders never half-apply: a text that cannot be read
// is logged and the record keeps what it had.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {
class Form;
}

// Ordered: a member may act only on members of a lower role.
enum class ClanMemberRole : int { Member = 0, Officer = 1, Commander = 2, Leader = 3 };

// "Member" ... "Leader"; a value outside the roles gives its number.
std::string ClanMemberRoleName(ClanMemberRole role);

class kx_ClanInfo {
public:
    struct ClanMember {
        int ID = 0;        // account ID of the member
        std::string Name;  // nick name; not part of the member encoding
        ClanMemberRole Role = ClanMemberRole::Member;

        // "<name> <size=9><b>[ROLE]</b></size>", the role in upper case.
        std::string GetNameWithRole() const;
    };

    static constexpr int kMemberLimit = 20;

    int ID = -1;  // -1: no clan
    std::string Name;
    int Score = 0;
    std::string Date;  // creation date, shown as it comes
    std::string Description;
    bool AllCanInvite = true;
    bool isPublic = true;
    std::vector<ClanMember> Members;
    std::string SourceMembers;  // the member encoding exactly as last received
    std::vector<int> ClanJoinRequests;
    std::vector<int> MyInvitations;  // clans that invited the signed-in user

    bool haveClan() const { return m_haveClan; }
    // Sets ID and haveClan together (-1: no clan), for the clan screens that join, found or
    // leave a clan; sign-in uses GetSplitInfo.
    void SetMembership(int clanID) {
        ID = clanID;
        m_haveClan = clanID != -1;
    }
    int MembersCount() const { return static_cast<int>(Members.size()); }

    // From the sign-in reply split at "|": the clan ID (field 12) and the invitations (field 13).
    // False, with a log line naming the field, when they cannot be read.
    bool GetSplitInfo(const std::vector<std::string>& split);
    // Replace Members / the two flags from their encodings; false (logged) when unreadable.
    bool DecompileMembers(std::string_view line);
    bool DecompileSettings(std::string_view line);

    // The role of the user with that account ID; Member when not listed.
    ClanMemberRole PlayerRole(int localUserID) const;
    // The first member with the Leader role, or nullptr; valid until Members changes.
    const ClanMember* Leader() const;
    ClanMember* Leader();

    // Basic data of the user's clan at sign-in (clan request 4). The form carries "type", "hash"
    // and "clanID"; the reply "yes|name|members" fills Name, SourceMembers and Members. A reply
    // that fails the test or cannot be read is logged and changes nothing.
    http::Form BasicInfoForm(std::string_view accountToken) const;
    bool ApplyBasicInfoReply(std::string_view reply);

    // Encodings. Members: "ID-role," per member. Settings: "A,P," with 1 for true. ID lists:
    // joined with ",", with a trailing "," in the trailing-comma form when not empty.
    static std::string CompileMembers(const std::vector<ClanMember>& members);
    static std::optional<std::vector<ClanMember>> ParseMembers(std::string_view line);
    static std::string CompileSettings(bool allCanInvite, bool isPublic);
    static std::string CompileIDs(const std::vector<int>& ids, bool trailingComma);
    static std::optional<std::vector<int>> ParseIDs(std::string_view line);

private:
    bool m_haveClan = false;
};

using ClanMember = kx_ClanInfo::ClanMember;
