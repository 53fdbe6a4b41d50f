// Player data saves (statistics, play time, nick, friends, coins) and shop purchases.
#include <algorithm>
#include <set>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "servers/backend/Lists.h"
#include "servers/backend/Scripts.h"
#include "servers/backend/Text.h"

namespace backend {

namespace {

// Upper bound for the counters the client sends, and the ceiling SaveCoins clamps a balance to.
constexpr int64_t kMaxCounter = INT32_MAX;
constexpr int64_t kMaxPlayTimeStep = 24 * 3600;  // one save never adds more than a day
constexpr size_t kMaxFriends = 50;

// Reads one field as a whole number from 0 to max. Text that does not parse, a negative number and
// one above max all come back as nullopt, so callers have one refusal to handle.
std::optional<int64_t> Counter(const Context& ctx, std::string_view field, int64_t max = kMaxCounter) {
    auto value = ParseInt(ctx.Field(field));
    if (!value || *value < 0 || *value > max) return std::nullopt;
    return value;
}

// The sent values replace the stored ones. All three are checked before the update, so one bad
// field leaves the whole row as it was.
Reply SaveStatistics(Context& ctx, Transaction& tx, const Actor& actor) {
    auto kills = Counter(ctx, "kills");
    auto deaths = Counter(ctx, "deaths");
    auto score = Counter(ctx, "score");
    if (!kills || !deaths || !score) return Fail("error: statistics must be whole numbers from 0");
    tx.Run("UPDATE accounts SET kills = ?, deaths = ?, score = ? WHERE id = ?",
           {*kills, *deaths, *score, actor.id});
    tx.Commit();
    return Ok("success");
}

// The field is a step added to the stored total, not a new total, so sending the same save twice
// counts the time twice.
Reply AddPlayTime(Context& ctx, Transaction& tx, const Actor& actor) {
    auto seconds = Counter(ctx, "playTime", kMaxPlayTimeStep);
    if (!seconds) return Fail("error: play time must be 0 to 86400 seconds");
    tx.Run("UPDATE accounts SET play_time = play_time + ? WHERE id = ?", {*seconds, actor.id});
    tx.Commit();
    return Ok("successpt");
}

Reply ChangeNick(Context& ctx, Transaction& tx, const Actor& actor) {
    const std::string& nick = ctx.Field("nick");
    // The limit is 32 bytes, not characters: a name in a multi-byte script reaches it sooner.
    if (nick.empty() || nick.size() > 32 || !IsValidName(nick)) return Fail("error: nick name not allowed");
    // The comparison ignores case but leaves out the player's own row, so "Bob" may become "bob"
    // while another account's "BOB" blocks it.
    if (tx.One("SELECT id FROM accounts WHERE lower(nick) = lower(?) AND id <> ?", {nick, actor.id}))
        return Fail("error: nick name is taken");
    tx.Run("UPDATE accounts SET nick = ? WHERE id = ?", {nick, actor.id});
    tx.Commit();
    return Ok("successcn");
}

Reply SaveFriends(Context& ctx, Transaction& tx, const Actor& actor) {
    auto friends = ParseFriends(ctx.Field("flist"), kMaxFriends);
    if (!friends) return Fail("error: friends list not allowed");
    std::string joined;
    // The separator goes in front of each name but the first: "a" and "b" give "a/b", and an empty
    // list stores an empty text.
    for (const auto& name : *friends) joined += (joined.empty() ? "" : "/") + name;
    tx.Run("UPDATE accounts SET friends = ? WHERE id = ?", {joined, actor.id});
    tx.Commit();
    return Ok("save");
}

// The client sends its new balance. Applied as the change against what this session last
// saw, so that a purchase or a clan price taken meanwhile is not overwritten.
Reply SaveCoins(Context& ctx, Transaction& tx, const Actor& actor) {
    auto coins = Counter(ctx, "coins");
    if (!coins) return Fail("error: coins must be a whole number from 0");
    // Without a session there is no last seen balance to take a difference from, so the sent
    // balance replaces the stored one.
    if (actor.sessionHash.empty()) {
        tx.Run("UPDATE accounts SET coins = ? WHERE id = ?", {*coins, actor.id});
    } else {
        // Say the session last saw 100, the client sends 130 and a purchase has brought the
        // account to 60: the change is +30 and the account ends at 90, not 130. The update clamps
        // the result to 0..kMaxCounter.
        const int64_t delta = *coins - actor.coinsView;
        tx.Run(
            "UPDATE accounts SET coins = CASE WHEN coins + ? < 0 THEN 0 WHEN coins + ? > ? THEN ? ELSE coins "
            "+ ? END "
            "WHERE id = ?",
            {delta, delta, kMaxCounter, kMaxCounter, delta, actor.id});
        // The view takes the client's number, not the stored one, because the client counts on
        // from its own. In the example it becomes 130, so a later save of 140 adds 10.
        tx.Run("UPDATE sessions SET coins_view = ? WHERE token_hash = ?", {*coins, actor.sessionHash});
    }
    tx.Commit();
    return Ok("save");
}

}  // namespace

// Picks the save by typ after the hash and the acting player are settled. Type "6" names the
// account by id, the other types by login. Each handler commits on its own success path, so a
// refusal returns with nothing committed.
Reply DataBaseScript(Context& ctx) {
    const std::string& typ = ctx.Field("typ");
    const bool byId = typ == "6";
    const std::string& name = ctx.Field("name");
    if (!ctx.HashMatches({name})) return Fail(kRefuseHash);
    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, true);
    std::string refusal;
    auto actor = ActFor(tx, ctx, byId ? Named::ById : Named::ByLogin, name, true, refusal);
    if (!actor) return Fail(refusal);
    if (typ == "1") return SaveStatistics(ctx, tx, *actor);
    if (typ == "3") return AddPlayTime(ctx, tx, *actor);
    if (typ == "4") return ChangeNick(ctx, tx, *actor);
    if (typ == "5") return SaveFriends(ctx, tx, *actor);
    if (byId) return SaveCoins(ctx, tx, *actor);
    return Fail("error: unknown typ");
}

// Sells one item. The client sends its whole list including the new item; the server works out
// which item is new, prices it from its own list and charges for it in a single conditional
// update.
Reply ShopScript(Context& ctx) {
    const std::string& name = ctx.Field("name");
    if (!ctx.HashMatches({name})) return Fail(kRefuseHash);
    auto line = ParseOwnedItems(ctx.Field("line"));
    auto sentPrice = ParseInt(ctx.Field("coins"));
    if (!line || !sentPrice) return Fail("error: purchase not understood");

    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, true);
    std::string refusal;
    auto actor = ActFor(tx, ctx, Named::ByLogin, name, true, refusal);
    if (!actor) return Fail(refusal);
    // A missing or unreadable id is an empty optional, which compares unequal to any number, so it
    // is refused like a wrong one.
    if (ParseInt(ctx.Field("id")) != actor->id) return Fail(kRefuseNotAllowed);

    // The result is used without a check: it relies on ActFor having found this account in the
    // same transaction.
    const std::string stored = tx.One("SELECT purchases FROM accounts WHERE id = ?", {actor->id})->Text(0);
    const auto owned = ParseOwnedItems(stored).value_or(std::vector<OwnedItem>{});
    // Sets give the sorted order that set_difference and includes need, and drop repeated items,
    // so a duplicate in the sent list does not count as a new one.
    const std::set<OwnedItem> ownedSet(owned.begin(), owned.end());
    const std::set<OwnedItem> sentSet(line->begin(), line->end());
    // The list must be what we hold plus exactly one new item.
    std::vector<OwnedItem> added;
    std::set_difference(sentSet.begin(), sentSet.end(), ownedSet.begin(), ownedSet.end(),
                        std::back_inserter(added));
    // Both tests are needed. Holding {A, B} and sending {A, C} adds exactly one item but loses B,
    // which only this test notices.
    const bool keepsOwned = std::includes(sentSet.begin(), sentSet.end(), ownedSet.begin(), ownedSet.end());
    if (!keepsOwned || added.size() != 1) return Fail("error: the purchase must add exactly one new item");

    const OwnedItem item = added.front();
    const auto price = ctx.config().prices.Price(item.type, item.index);
    if (!price) return Fail("error: this item is not sold");
    if (*price <= 0) return Fail("error: this item is free");
    // The sent price only has to agree; the amount charged below is the server's.
    if (*price != *sentPrice) return Fail("error: the price differs from the server's price list");

    // Built from the stored list, so its order stays and the new item goes last, whatever order
    // the client sent.
    std::vector<OwnedItem> next = owned;
    next.push_back(item);
    // The balance test and the deduction are one statement, so coins cannot go below zero in
    // between. Matching the old purchases text keeps this write from replacing a list that has
    // changed since it was read.
    const auto result = tx.Run(
        "UPDATE accounts SET coins = coins - ?, purchases = ? WHERE id = ? AND coins >= ? AND purchases = ?",
        {*price, EncodeOwnedItems(next), actor->id, *price, stored});
    if (result.affected == 0) return Fail("error: not enough coins");
    // The session's view drops by the same price, or the next SaveCoins would charge again: with a
    // view of 100 and a price of 30 it becomes 70, and a client that then reports 70 changes
    // nothing.
    if (!actor->sessionHash.empty())
        tx.Run("UPDATE sessions SET coins_view = coins_view - ? WHERE token_hash = ?",
               {*price, actor->sessionHash});
    tx.Commit();
    return Ok("done");
}

}  // namespace backend
