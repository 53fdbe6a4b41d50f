/*
 * Checks the compact text in which a clan record keeps its members, settings and id lists, and the
 * request and reply that carry basic clan info. Members travel as "id-role," pieces and settings
 * as "flag,flag,". The reply embeds the member text as its third field, so the rules of the member
 * decoder apply there too. Decoding replaces what the record held, but only when the whole text
 * can be read: on failure it logs an error and the record stays unchanged.
 */
#include <gtest/gtest.h>

#include "game/clans/kx_ClanInfo.h"
#include "platform/core/Log.h"
#include "platform/http/Form.h"

namespace {

// Names are dropped because the encoding has none. Roles are compared as numbers so that a value
// outside the enum, such as 7, can be expected too.
std::vector<std::pair<int, int>> IdsAndRoles(const std::vector<ClanMember>& members) {
    std::vector<std::pair<int, int>> out;
    for (const auto& m : members) out.emplace_back(m.ID, static_cast<int>(m.Role));
    return out;
}

}  // namespace

TEST(ClanInfo, MemberEncodingDecodes) {
    struct Case {
        const char* line;
        std::vector<std::pair<int, int>> members;
    };
    const Case cases[] = {
        {"", {}},
        {"12-3,40-0,", {{12, 3}, {40, 0}}},
        {"12-3,,40-0,", {{12, 3}, {40, 0}}},
        {"17,12-3,", {{12, 3}}},  // a piece without a role is skipped
        {"12-3-9,", {{12, 3}}},   // parts after the role are ignored
        {"8-7", {{8, 7}}},        // an unknown role is kept as its number
    };
    for (const Case& c : cases) {
        kx_ClanInfo clan;
        // The old member must be gone after each decode, even for the empty line, which is valid
        // and gives an empty list.
        clan.Members = {{99, "old", ClanMemberRole::Leader}};
        EXPECT_TRUE(clan.DecompileMembers(c.line)) << c.line;
        EXPECT_EQ(IdsAndRoles(clan.Members), c.members) << c.line;
        for (const auto& m : clan.Members) EXPECT_TRUE(m.Name.empty());
    }
}

TEST(ClanInfo, UnreadableEncodingsLeaveTheRecordAsItWas) {
    kx_ClanInfo clan;
    clan.Members = {{99, "old", ClanMemberRole::Leader}};
    // Both flags start false so that a half-applied line would show: "1,," has a readable first
    // flag, which must not be stored when the second is missing.
    clan.AllCanInvite = false;
    clan.isPublic = false;
    core::CaptureLogSink log;
    core::ScopedLogSink scope(log);
    // A piece without a role is merely skipped, but a piece whose id or role is not a number fails
    // the whole line.
    for (const char* line : {"12-x,", "a-1,", "-1-0,"}) EXPECT_FALSE(clan.DecompileMembers(line)) << line;
    for (const char* line : {"1", "", "x,1,", "1,,"}) EXPECT_FALSE(clan.DecompileSettings(line)) << line;
    EXPECT_EQ(IdsAndRoles(clan.Members), (std::vector<std::pair<int, int>>{{99, 3}}));
    EXPECT_FALSE(clan.AllCanInvite);
    EXPECT_FALSE(clan.isPublic);
    // One error per refused line: three member lines and four settings lines.
    EXPECT_EQ(log.Count(core::LogLevel::Error), 7u);
}

TEST(ClanInfo, SettingsFlagIsTrueOnlyForOne) {
    struct Case {
        const char* line;
        bool allCanInvite;
        bool isPublic;
    };
    // Any number other than 1 reads as false, and the last comma may be left out.
    const Case cases[] = {
        {"1,1,", true, true}, {"0,1,", false, true}, {"2,1,", false, true}, {"1,0", true, false}};
    for (const Case& c : cases) {
        kx_ClanInfo clan;
        ASSERT_TRUE(clan.DecompileSettings(c.line)) << c.line;
        EXPECT_EQ(clan.AllCanInvite, c.allCanInvite) << c.line;
        EXPECT_EQ(clan.isPublic, c.isPublic) << c.line;
    }
}

TEST(ClanInfo, EncodingsRoundTrip) {
    const std::vector<ClanMember> members = {{12, "Ann", ClanMemberRole::Leader},
                                             {40, "", ClanMemberRole::Member}};
    // Ann's name is lost on the way, so decoding this text gives ids and roles only.
    EXPECT_EQ(kx_ClanInfo::CompileMembers(members), "12-3,40-0,");
    EXPECT_EQ(kx_ClanInfo::CompileMembers({}), "");
    EXPECT_EQ(kx_ClanInfo::CompileSettings(true, true), "1,1,");
    EXPECT_EQ(kx_ClanInfo::CompileSettings(false, true), "0,1,");
    EXPECT_EQ(kx_ClanInfo::CompileIDs({3, 7}, true), "3,7,");
    EXPECT_EQ(kx_ClanInfo::CompileIDs({3, 7}, false), "3,7");
    EXPECT_EQ(kx_ClanInfo::CompileIDs({}, true), "");
    EXPECT_EQ(kx_ClanInfo::ParseIDs("3,7,"), (std::vector<int>{3, 7}));
    // One bad piece gives no list at all, which differs from an empty list.
    EXPECT_FALSE(kx_ClanInfo::ParseIDs("3,seven"));
}

TEST(ClanInfo, RolesOfMembers) {
    kx_ClanInfo clan;
    // Someone who is not in the clan also gets Member, so the role alone does not prove
    // membership.
    EXPECT_EQ(clan.PlayerRole(5), ClanMemberRole::Member);
    EXPECT_EQ(clan.Leader(), nullptr);
    clan.Members = {{1, "Ann", ClanMemberRole::Officer},
                    {5, "Bob", ClanMemberRole::Commander},
                    {8, "Cid", ClanMemberRole::Leader},
                    {9, "Dee", ClanMemberRole::Leader}};
    EXPECT_EQ(clan.PlayerRole(5), ClanMemberRole::Commander);
    EXPECT_EQ(clan.PlayerRole(6), ClanMemberRole::Member);
    ASSERT_NE(clan.Leader(), nullptr);
    // With two leaders on the list, the first one in list order is returned.
    EXPECT_EQ(clan.Leader()->Name, "Cid");
    EXPECT_EQ(clan.Members[0].GetNameWithRole(), "Ann <size=9><b>[OFFICER]</b></size>");
    EXPECT_EQ(clan.Members[2].GetNameWithRole(), "Cid <size=9><b>[LEADER]</b></size>");
}

TEST(ClanInfo, BasicInfoRequestAndReply) {
    kx_ClanInfo clan;
    clan.ID = 7;
    // The whole encoded text is compared, so the order of the fields counts as well.
    EXPECT_EQ(clan.BasicInfoForm("abc123").Encode(), "type=4&hash=abc123&clanID=7");

    core::CaptureLogSink log;
    core::ScopedLogSink scope(log);
    // The third reply has a readable name but bad members, and the name must not be stored either.
    // In the last one the leading bar shifts the fields, so the first is empty instead of "yes".
    for (const char* reply : {"no clan", "yes|Wolves", "yes|Wolves|12-x,", "|yes|Wolves|12-3,"}) {
        EXPECT_FALSE(clan.ApplyBasicInfoReply(reply)) << reply;
        EXPECT_TRUE(log.Contains(core::LogLevel::Error, reply)) << reply;
    }
    EXPECT_TRUE(clan.Name.empty());
    EXPECT_TRUE(clan.Members.empty());

    ASSERT_TRUE(clan.ApplyBasicInfoReply("yes|Wolves|12-3,40-0,"));
    EXPECT_EQ(clan.Name, "Wolves");
    EXPECT_EQ(clan.SourceMembers, "12-3,40-0,");
    EXPECT_EQ(IdsAndRoles(clan.Members), (std::vector<std::pair<int, int>>{{12, 3}, {40, 0}}));
}
