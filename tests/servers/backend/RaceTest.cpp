// Concurrent coin saves, purchases and clan joins: no update is lost and no rule breaks.
#include <atomic>
#include <thread>

#include "tests/servers/backend/ProtocolTest.h"

namespace kxtest {
namespace {

class RaceTest : public ProtocolTest {
protected:
    void Configure(backend::Config& config) override {
        config.poolSize = 8;
        // Founding a clan has to fit into the 1000 coins an account registers with.
        config.clanPrice = 100;
        // Weapons 1 to 8 cost 800 each, one for each thread of the first test. A balance of 1000
        // pays for one of them but not for two, which would take 1600.
        config.prices.weapons = {0, 800, 800, 800, 800, 800, 800, 800, 800};
    }
    template <typename F>
    static void InParallel(int threads, F&& work) {
        // Runs work(0) to work(threads - 1) on a thread each and returns after all have been
        // joined, so the callbacks may capture the test's locals by reference.
        std::vector<std::thread> pool;
        // t is copied because the loop goes on changing it; work itself is shared, so it must
        // stand being called from several threads at once.
        for (int t = 0; t < threads; ++t) pool.emplace_back([&, t] { work(t); });
        for (auto& thread : pool) thread.join();
    }
};
KX_BACKEND_STORAGES(RaceTest);

// Eight sessions of one account each ask for a different weapon, so the balance is what has to
// limit them. One purchase leaves 1000 - 800 = 200, too little for a second.
TEST_P(RaceTest, ConcurrentBuysWithCoinsForOneGiveOnePurchase) {
    const Account ann = h->Create("ann");  // 1000 coins, each weapon 800
    std::vector<Account> sessions;
    for (int i = 0; i < 8; ++i) sessions.push_back(h->Login("ann"));
    std::atomic<int> done{0};
    InParallel(8, [&](int t) {
        // Thread t asks for weapon t + 1: thread 0 sends "0,1-" and thread 7 sends "0,8-".
        const auto reply = h->As(sessions[t], "kx_Shop",
                                 {{"hash", h->Hash({"ann"})},
                                  {"id", std::to_string(ann.id)},
                                  {"name", "ann"},
                                  {"coins", "800"},
                                  {"line", "0," + std::to_string(t + 1) + "-"}});
        if (reply.body == "done") ++done;
    });
    EXPECT_EQ(done.load(), 1);
    const Account after = h->Login("ann");
    EXPECT_EQ(after.reply[10], "200");
    EXPECT_EQ(Split(after.reply[14], '-').size(), 2u);  // one item and the trailing piece
}

// Each saving session posts absolute totals, 1001 up to 1015, without knowing of the other
// sessions or the purchase. The final balance is right only if each save counts as the change
// since that session's last total, not as the new balance.
TEST_P(RaceTest, CoinSavesFromManySessionsAndABuyLoseNothing) {
    const Account ann = h->Create("ann");
    constexpr int kSessions = 6;
    constexpr int kSaves = 15;
    std::vector<Account> sessions;
    for (int i = 0; i < kSessions + 1; ++i) sessions.push_back(h->Login("ann"));
    std::atomic<int> acked{0};
    InParallel(kSessions + 1, [&](int t) {
        if (t == kSessions) {
            // One purchase in the middle of the coin saves.
            const auto reply = h->As(sessions[t], "kx_Shop",
                                     {{"hash", h->Hash({"ann"})},
                                      {"id", std::to_string(ann.id)},
                                      {"name", "ann"},
                                      {"coins", "800"},
                                      {"line", "0,1-"}});
            // The purchase succeeds at whatever point it lands, since the saves only add to the
            // 1000 coins.
            EXPECT_EQ(reply.body, "done");
            return;
        }
        int64_t view = 1000;  // what this device believes
        for (int i = 0; i < kSaves; ++i) {
            view += 1;
            const std::string id = std::to_string(ann.id);
            const auto reply =
                h->As(sessions[t], "kx_DataBase",
                      {{"coins", std::to_string(view)}, {"name", id}, {"typ", "6"}, {"hash", h->Hash({id})}});
            if (reply.body == "save") ++acked;
        }
    });
    EXPECT_EQ(acked.load(), kSessions * kSaves);
    // 6 sessions with 15 saves of one coin add 90, so the account ends at 1000 + 90 - 800 = 290.
    EXPECT_EQ(h->Login("ann").reply[10], std::to_string(1000 + kSessions * kSaves - 800));
}

TEST_P(RaceTest, JoinRushStopsAtTheMemberLimit) {
    const Account lead = h->Create("lead");
    const auto founded = h->As(lead, "kx_Clan",
                               {{"type", "3"},
                                {"hash", h->Hash({})},
                                {"clanID", "Rush"},
                                {"desc", "d"},
                                {"userID", std::to_string(lead.id)},
                                {"settings", "1,1,"}});
    // at() throws when the founding reply has no second piece, which ends the test before the rush
    // starts without a clan id.
    const std::string clan = Split(founded.body, '|').at(1);
    std::vector<Account> players;
    // Accounts are created one after another beforehand, so only the joins run at the same time.
    for (int i = 0; i < 30; ++i) players.push_back(h->Create("player" + std::to_string(i)));
    std::atomic<int> joined{0};
    InParallel(30, [&](int t) {
        const auto reply = h->As(players[t], "kx_Clan",
                                 {{"type", "10"},
                                  {"hash", h->Hash({})},
                                  {"clanID", clan},
                                  {"userID", std::to_string(players[t].id)},
                                  {"settings", "0"}});
        if (reply.body == "done") ++joined;
    });
    // The founder already fills one place, hence the - 1. The 30 players reach the limit only
    // while clanMemberLimit is at most 31.
    EXPECT_EQ(joined.load(), h->config.clanMemberLimit - 1);
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM clan_members"), h->config.clanMemberLimit);
    // Membership is held both in clan_members and in the account's clan_id, where -1 means no
    // clan. Both counts must match, or a refused join has changed one of them.
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM accounts WHERE clan_id <> -1"), h->config.clanMemberLimit);
}

// Two sessions of the same account each ask for a different clan, so a check of one clan's free
// places cannot settle it; the rule to keep is one clan per account.
TEST_P(RaceTest, OnePlayerJoiningTwoClansAtOnceEndsInOne) {
    std::vector<std::string> clans;
    for (const char* name : {"leadone", "leadtwo"}) {
        const Account lead = h->Create(name);
        const auto founded = h->As(lead, "kx_Clan",
                                   {{"type", "3"},
                                    {"hash", h->Hash({})},
                                    {"clanID", name},
                                    {"desc", "d"},
                                    {"userID", std::to_string(lead.id)},
                                    {"settings", "1,1,"}});
        clans.push_back(Split(founded.body, '|').at(1));
    }
    const Account ann = h->Create("ann");
    const Account second = h->Login("ann");
    std::atomic<int> joined{0};
    InParallel(2, [&](int t) {
        const auto reply = h->As(t == 0 ? ann : second, "kx_Clan",
                                 {{"type", "10"},
                                  {"hash", h->Hash({})},
                                  {"clanID", clans[t]},
                                  {"userID", std::to_string(ann.id)},
                                  {"settings", "0"}});
        if (reply.body == "done") ++joined;
    });
    EXPECT_EQ(joined.load(), 1);
    // Counts rows for this account alone, because the two founders have rows of their own. A
    // second row would mean the refused join was still written.
    EXPECT_EQ(h->QueryInt("SELECT COUNT(*) FROM clan_members WHERE account_id = " + std::to_string(ann.id)),
              1);
}

}  // namespace
}  // namespace kxtest
