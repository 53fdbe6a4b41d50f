// The clan script: founding, search, membership, roles and the member limit.
#include "tests/servers/backend/ProtocolTest.h"

namespace kxtest {
namespace {

class ClanTest : public ProtocolTest {
protected:
    // From the 1000 starting coins this leaves 400, too little for a second clan.
    void Configure(backend::Config& config) override { config.clanPrice = 600; }

    // Sends one clan request with the session of `as`; the hash covers no fields. The tests use
    // these codes: 0 list, 1 full data, 2 member nicks, 3 found, 4 short data, 5 invite, 6 nicks
    // of askers, 7 accept, 8 refuse, 9 search, 10 join, 11 decline, 12 ask, 13 remove, 14 roles,
    // 15 invitation details, 16 edit and 99 add score.
    backend::ScriptReply Clan(const Account& as, int code, Fields extra) {
        Fields fields{{"type", std::to_string(code)}, {"hash", h->Hash({})}};
        for (auto& f : extra) fields.push_back(f);
        return h->As(as, "kx_Clan", fields);
    }
    static std::string Id(const Account& a) { return std::to_string(a.id); }
    // Founds a clan and returns its ID.
    std::string Found(const Account& leader, const std::string& name, const std::string& settings = "1,1,") {
        // When founding, "clanID" carries the wanted name; the new ID comes back in the second
        // field. A refusal fails the check and returns an empty ID.
        const auto reply =
            Clan(leader, 3,
                 {{"clanID", name}, {"desc", "Best clan."}, {"userID", Id(leader)}, {"settings", settings}});
        const auto fields = Split(reply.body, '|');
        EXPECT_EQ(fields[0], "done") << reply.body;
        return fields.size() > 1 ? fields[1] : "";
    }
    // Returns the member list, written as "id-role," for each member. A reply too short to hold
    // one gives "?", which cannot equal a real list.
    std::string MembersOf(const Account& as, const std::string& clan) {
        const auto fields = Split(Clan(as, 1, {{"clanID", clan}}).body, '|');
        return fields.size() > 3 ? fields[3] : "?";
    }
};
KX_BACKEND_STORAGES(ClanTest);

TEST_P(ClanTest, FoundingTakesThePriceAndMakesTheFounderLeader) {
    const Account ann = h->Create("ann", "Annie");
    const std::string clan = Found(ann, "Red Fox_2", "0,1,");
    // Coins and clan are read from a new sign-in, because the reply kept in `ann` dates from
    // before the founding.
    const Account again = h->Login("ann");
    EXPECT_EQ(again.reply[10], "400");
    EXPECT_EQ(again.reply[12], clan);
    // Role 3 marks the leader.
    EXPECT_EQ(Clan(ann, 4, {{"clanID", clan}}).body, "yes|Red Fox_2|" + Id(ann) + "-3,");
    const auto full = Split(Clan(ann, 1, {{"clanID", clan}}).body, '|');
    // The eight fields are the status, name, founding date, members, join requests, score,
    // settings and description.
    ASSERT_EQ(full.size(), 8u);
    EXPECT_EQ(full[0], "yes");
    EXPECT_EQ(full[1], "Red Fox_2");
    EXPECT_EQ(full[2].size(), 10u);  // a date
    EXPECT_EQ(full[4], "");          // no join requests
    EXPECT_EQ(full[5], "0");
    EXPECT_EQ(full[6], "0,1,");
    EXPECT_EQ(full[7], "Best clan.");
    EXPECT_EQ(Clan(ann, 2, {{"clanID", clan}}).body, Id(ann) + "|Annie");
    // A lower-case search finds it; the reply order differs from the full data.
    EXPECT_EQ(Clan(ann, 9, {{"clanID", "red fox_2"}}).body,
              "yes|" + clan + "|" + full[2] + "|" + Id(ann) + "-3,|0|Best clan.|0,1,");
    EXPECT_EQ(Clan(ann, 0, {}).body, "Red Fox_2|0|1\n");
}

TEST_P(ClanTest, FoundingIsRefusedWithoutCoinsTwiceOrWithABadName) {
    const Account ann = h->Create("ann");
    const Account bob = h->Create("bob");
    EXPECT_EQ(Clan(ann, 0, {}).body, "empty");
    // Lowers bob's coins to 100, below the price of 600. This must happen before the snapshot,
    // which is then expected to stay the same.
    ASSERT_EQ(h->As(bob, "kx_DataBase",
                    {{"coins", "100"}, {"name", Id(bob)}, {"typ", "6"}, {"hash", h->Hash({Id(bob)})}})
                  .body,
              "save");
    const std::string before = h->Snapshot();
    // Unlike Found, this returns the raw reply and takes the founder's ID separately, so a request
    // can name somebody other than the sender.
    auto found = [&](const Account& as, const std::string& name, const std::string& userId) {
        return Clan(as, 3, {{"clanID", name}, {"desc", "d"}, {"userID", userId}, {"settings", "1,1,"}});
    };
    EXPECT_FALSE(Has(found(bob, "Poor", Id(bob)), "done"));
    EXPECT_FALSE(Has(found(ann, "Red-Fox", Id(ann)), "done"));
    EXPECT_FALSE(Has(found(ann, "X', 0, 1, 1); DROP TABLE clans; --", Id(ann)), "done"));
    EXPECT_FALSE(Has(found(ann, "Stolen", Id(bob)), "done"));  // for somebody else
    // The four refusals above must leave the stored data untouched, with no coins taken and no
    // clan left half made.
    EXPECT_EQ(h->Snapshot(), before);
    Found(ann, "Wolves");
    EXPECT_FALSE(Has(found(ann, "Second", Id(ann)), "done"));
    // carl has his full starting coins and no clan, so the name is what gets the next three
    // requests refused.
    const Account carl = h->Create("carl");
    EXPECT_FALSE(Has(found(carl, "WOLVES", Id(carl)), "done"));    // names are unique in any case
    EXPECT_FALSE(Has(found(carl, " Wolves ", Id(carl)), "done"));  // and around blanks
    EXPECT_FALSE(Has(found(carl, "   ", Id(carl)), "done"));
}

TEST_P(ClanTest, PublicClansAreJoinedPrivateOnesByInvitationOrRequest) {
    const Account ann = h->Create("ann", "Annie");
    const Account bob = h->Create("bob", "Bobby");
    const Account carl = h->Create("carl", "Carl");
    const std::string open = Found(ann, "Open");
    EXPECT_EQ(Clan(bob, 10, {{"clanID", open}, {"userID", Id(bob)}, {"settings", "0"}}).body, "done");
    EXPECT_EQ(MembersOf(ann, open), Id(ann) + "-3," + Id(bob) + "-0,");

    // A second leader is needed because ann already leads a clan and could not found another.
    const Account dan = h->Create("dan", "Dan");
    const std::string closed = Found(dan, "Closed", "0,0,");
    EXPECT_FALSE(Has(Clan(carl, 10, {{"clanID", closed}, {"userID", Id(carl)}, {"settings", "0"}}), "done"));
    // Ask, then the leader accepts.
    EXPECT_EQ(Clan(carl, 12, {{"clanID", closed}, {"userID", Id(carl)}}).body, "done");
    // Field 4 lists the accounts that have asked to join, each ID followed by a comma.
    EXPECT_EQ(Split(Clan(dan, 1, {{"clanID", closed}}).body, '|')[4], Id(carl) + ",");
    EXPECT_EQ(Clan(dan, 6, {{"userID", Id(carl)}}).body, "yes|Carl," + Id(carl));
    // The asker cannot accept his own request.
    EXPECT_FALSE(Has(Clan(carl, 7, {{"clanID", closed}, {"userID", Id(carl)}, {"settings", ""}}), "done"));
    EXPECT_EQ(Clan(dan, 7, {{"clanID", closed}, {"userID", Id(carl)}, {"settings", ""}}).body, "done");
    EXPECT_EQ(h->Login("carl").reply[12], closed);

    // Invitations: a member may not invite when only leaders may; the leader may.
    const Account eve = h->Create("eve", "Eve");
    EXPECT_FALSE(Has(Clan(carl, 5, {{"clanID", closed}, {"userID", "Eve"}}), "done"));
    EXPECT_EQ(Clan(dan, 5, {{"clanID", closed}, {"userID", "eve"}}).body, "done");
    // Bobby has already joined the open clan.
    EXPECT_EQ(Clan(dan, 5, {{"clanID", closed}, {"userID", "Bobby"}}).body.find("done"), std::string::npos);
    EXPECT_EQ(Clan(ann, 5, {{"clanID", open}, {"userID", "Eve"}}).body, "done");
    const Account eveIn = h->Login("eve");
    // Invitations are listed in the order they were made, so the closed clan comes first.
    EXPECT_EQ(eveIn.reply[13], closed + "," + open + ",");
    EXPECT_EQ(Clan(eve, 15, {{"clanID", eveIn.reply[13]}}).body,
              "yes|Closed,0," + closed + "|Open,0," + open);
    // Declining the first invitation keeps the second.
    EXPECT_EQ(Clan(eve, 11, {{"settings", open + ","}, {"userID", Id(eve)}}).body, "done");
    EXPECT_EQ(h->Login("eve").reply[13], open + ",");
    EXPECT_FALSE(Has(Clan(eve, 11, {{"settings", ""}, {"userID", Id(bob)}}), "done"));  // somebody else's
}

TEST_P(ClanTest, RefusingRemovesOnlyTheOneRequestTheListDrops) {
    const Account lead = h->Create("lead");
    const std::string clan = Found(lead, "Closed", "0,0,");
    std::vector<Account> askers;
    for (const char* name : {"asker1", "asker2", "asker3"}) {
        askers.push_back(h->Create(name));
        ASSERT_EQ(Clan(askers.back(), 12, {{"clanID", clan}, {"userID", Id(askers.back())}}).body, "done");
    }
    // A list that drops two requests at once is out of date.
    EXPECT_FALSE(Has(Clan(lead, 8, {{"clanID", clan}, {"userID", Id(askers[2]) + ","}}), "done"));
    EXPECT_EQ(Clan(lead, 8, {{"clanID", clan}, {"userID", Id(askers[0]) + "," + Id(askers[2]) + ","}}).body,
              "done");
    EXPECT_EQ(Split(Clan(lead, 1, {{"clanID", clan}}).body, '|')[4],
              Id(askers[0]) + "," + Id(askers[2]) + ",");
}

TEST_P(ClanTest, TheMemberLimitHolds) {
    const Account lead = h->Create("lead");
    const std::string clan = Found(lead, "Big");
    // Counting starts at 1 because the leader already takes one place: with a limit of N, N - 1
    // accounts join and the next is refused.
    for (int i = 1; i < h->config.clanMemberLimit; ++i) {
        const Account m = h->Create("member" + std::to_string(i));
        ASSERT_EQ(Clan(m, 10, {{"clanID", clan}, {"userID", Id(m)}, {"settings", "0"}}).body, "done") << i;
    }
    const Account late = h->Create("late");
    EXPECT_FALSE(Has(Clan(late, 10, {{"clanID", clan}, {"userID", Id(late)}, {"settings", "0"}}), "done"));
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM clan_members"), h->config.clanMemberLimit);
}

TEST_P(ClanTest, RoleChangesFollowTheRoleTable) {
    const Account lead = h->Create("lead");
    const std::string clan = Found(lead, "Ranks");
    const Account off = h->Create("off");
    const Account mem = h->Create("mem");
    for (const Account* a : {&off, &mem})
        ASSERT_EQ(Clan(*a, 10, {{"clanID", clan}, {"userID", Id(*a)}, {"settings", "0"}}).body, "done");
    // Sends the whole member list with the wanted roles, 0 for a member, 1 officer, 2 commander
    // and 3 leader. The request stands for the one difference from the stored list, so each line
    // below builds on the roles left by the last accepted one.
    auto roles = [&](const Account& as, int leadRole, int offRole, int memRole) {
        const std::string line = Id(lead) + "-" + std::to_string(leadRole) + "," + Id(off) + "-" +
                                 std::to_string(offRole) + "," + Id(mem) + "-" + std::to_string(memRole) +
                                 ",";
        return Has(Clan(as, 14, {{"clanID", clan}, {"settings", line}}), "yes");
    };
    EXPECT_TRUE(roles(lead, 3, 1, 0));   // leader promotes a member to officer
    // The officer has role 1 and the target 0, one step apart, where promoting takes two.
    EXPECT_FALSE(roles(off, 3, 1, 1));   // an officer may not promote (needs two steps above)
    EXPECT_FALSE(roles(off, 3, 0, 0));   // nor demote itself
    EXPECT_FALSE(roles(lead, 3, 2, 1));  // two changes at once
    EXPECT_FALSE(roles(lead, 3, 3, 0));  // two steps
    EXPECT_TRUE(roles(lead, 3, 2, 0));   // officer to commander
    EXPECT_FALSE(roles(lead, 3, 3, 0));  // nobody becomes a second leader
    EXPECT_FALSE(roles(mem, 3, 1, 0));   // a member sees no buttons
    // Now 2 against 0 gives the two steps that promoting needs. The demotion below succeeds at 2
    // against 1, so one step above is enough for that.
    EXPECT_TRUE(roles(off, 3, 2, 1));    // a commander promotes a member
    EXPECT_TRUE(roles(off, 3, 2, 0));    // and demotes an officer
    EXPECT_FALSE(roles(off, 3, 1, 0));   // but not itself
    // The refused requests left no trace: the result follows from the accepted changes alone.
    EXPECT_EQ(MembersOf(lead, clan), Id(lead) + "-3," + Id(off) + "-2," + Id(mem) + "-0,");
}

TEST_P(ClanTest, KickLeaveAndTheEmptyClan) {
    const Account lead = h->Create("lead");
    const std::string clan = Found(lead, "Short");
    const Account mem = h->Create("mem");
    const Account out = h->Create("out");
    ASSERT_EQ(Clan(mem, 10, {{"clanID", clan}, {"userID", Id(mem)}, {"settings", "0"}}).body, "done");
    // `remaining` is the member list as it should look once `who` is gone, with roles; it is empty
    // when the last member leaves.
    auto remove = [&](const Account& as, const Account& who, const std::string& remaining) {
        return Has(
            Clan(as, 13, {{"clanID", clan}, {"settings", remaining}, {"userID", Id(who)}, {"desc", "0"}}),
            "yes");
    };
    EXPECT_FALSE(remove(out, mem, Id(lead) + "-3,"));   // not a member
    EXPECT_FALSE(remove(mem, lead, Id(mem) + "-0,"));   // below the leader
    EXPECT_FALSE(remove(lead, lead, Id(mem) + "-0,"));  // a leader cannot leave others behind
    EXPECT_TRUE(remove(lead, mem, Id(lead) + "-3,"));
    // The removed account is back to -1, the value for no clan.
    EXPECT_EQ(h->Login("mem").reply[12], "-1");
    EXPECT_TRUE(remove(lead, lead, ""));  // alone: may leave, and the clan goes
    EXPECT_FALSE(Has(Clan(lead, 1, {{"clanID", clan}}), "yes"));
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM clans"), 0);
}

TEST_P(ClanTest, EditAndScoreNeedTheRightMember) {
    const Account lead = h->Create("lead");
    const std::string clan = Found(lead, "Edit");
    const Account mem = h->Create("mem");
    const Account out = h->Create("out");
    ASSERT_EQ(Clan(mem, 10, {{"clanID", clan}, {"userID", Id(mem)}, {"settings", "0"}}).body, "done");
    // A plain member may not edit the clan, although it may add to the score further down.
    EXPECT_FALSE(Has(Clan(mem, 16, {{"clanID", clan}, {"settings", "0,0,"}, {"desc", "mine"}}), "done"));
    // The bar is dropped and the line break becomes a blank, so the description cannot break up
    // the reply; the count of eight fields below depends on that.
    EXPECT_EQ(Clan(lead, 16, {{"clanID", clan}, {"settings", "0,0,"}, {"desc", "New|text\nhere"}}).body,
              "done");
    const auto full = Split(Clan(lead, 1, {{"clanID", clan}}).body, '|');
    ASSERT_EQ(full.size(), 8u);
    EXPECT_EQ(full[6], "0,0,");
    EXPECT_EQ(full[7], "Newtext here");
    EXPECT_EQ(Clan(mem, 99, {{"clanID", clan}, {"settings", "25"}}).body, "done");
    EXPECT_FALSE(Has(Clan(out, 99, {{"clanID", clan}, {"settings", "25"}}), "done"));
    // A negative amount is refused even from a member, so the score ends at the 25 added once.
    EXPECT_FALSE(Has(Clan(mem, 99, {{"clanID", clan}, {"settings", "-5"}}), "done"));
    EXPECT_EQ(Split(Clan(lead, 1, {{"clanID", clan}}).body, '|')[5], "25");
}

TEST_P(ClanTest, EveryCodeRefusesAWrongHashOrNoSession) {
    const Account lead = h->Create("lead");
    const std::string clan = Found(lead, "Guarded");
    const Account mem = h->Create("mem");
    // Taken after the accounts and the clan exist, so any difference at the end comes from the
    // requests below.
    const std::string before = h->Snapshot();
    const std::vector<std::pair<int, Fields>> writes = {
        {3, {{"clanID", "Other"}, {"desc", "d"}, {"userID", Id(mem)}, {"settings", "1,1,"}}},
        {5, {{"clanID", clan}, {"userID", "mem_n"}}},
        {10, {{"clanID", clan}, {"userID", Id(mem)}, {"settings", "0"}}},
        {12, {{"clanID", clan}, {"userID", Id(mem)}}},
        {13, {{"clanID", clan}, {"settings", ""}, {"userID", Id(lead)}, {"desc", "1"}}},
        {14, {{"clanID", clan}, {"settings", Id(lead) + "-2,"}}},
        {16, {{"clanID", clan}, {"settings", "0,0,"}, {"desc", "x"}}},
        {99, {{"clanID", clan}, {"settings", "10"}}},
    };
    for (const auto& [code, fields] : writes) {
        // Carries the leader's valid session but a hash made over "x" instead of over nothing.
        Fields bad{{"type", std::to_string(code)}, {"hash", h->Hash({"x"})}};
        bad.insert(bad.end(), fields.begin(), fields.end());
        bad.emplace_back("session", lead.session);
        const auto wrongHash = h->Post("kx_Clan", bad);
        // The opposite case: the hash is right, but there is no session.
        Fields bare{{"type", std::to_string(code)}, {"hash", h->Hash({})}};
        bare.insert(bare.end(), fields.begin(), fields.end());
        const auto noSession = h->Post("kx_Clan", bare);
        for (const auto& reply : {wrongHash, noSession})
            for (const char* token : {"done", "yes"})
                EXPECT_FALSE(Has(reply, token)) << code << " " << reply.body;
    }
    // The replies alone would not show a write made before the refusal; the equal snapshot does.
    EXPECT_EQ(h->Snapshot(), before);
}

}  // namespace
}  // namespace kxtest
