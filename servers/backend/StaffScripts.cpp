// Ranking, the ban list and ban check, the staff's ban tool and account look-up.
#include <algorithm>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "servers/backend/Scripts.h"
#include "servers/backend/Text.h"

namespace backend {

namespace {

constexpr std::string_view kHiddenAddress = "hidden";
constexpr size_t kMaxReason = 200;

// Who may act on whom: admins on everybody but admins, moderators on normal players only;
// everybody on themselves (the self-ban).
bool Outranks(const Actor& caller, int64_t targetStatus) {
    // Ids are not compared here: BanScript lets the self-ban through before asking. An admin
    // therefore fails this test for their own account as well as for other admins.
    if (caller.IsAdmin()) return targetStatus != kStatusAdmin;
    // Banned accounts stay within a moderator's reach so that moderators can lift bans; admins and
    // other moderators do not.
    if (caller.status == kStatusModerator)
        return targetStatus == kStatusNormal || targetStatus == kStatusBanned;
    return false;
}

// Adds a ban entry unless the account has one, so a second ban keeps the first reason, name and
// time. The caller sets the account's status to 3 in the same write transaction, which keeps the
// two tables in step.
void InsertBan(Transaction& tx, const Context& ctx, int64_t accountId, const std::string& login,
               const std::string& reason, const std::string& ip, const std::string& by) {
    if (!tx.One("SELECT id FROM bans WHERE account_id = ?", {accountId}))
        tx.Run("INSERT INTO bans (account_id, login, reason, ip, banned_by, at) VALUES (?, ?, ?, ?, ?, ?)",
               {accountId, login, reason, ip, by, ctx.Now()});
}

}  // namespace

Reply RankingScript(Context& ctx) {
    // A top that does not parse gives the cap, 0 or -5 gives 1, and a number above the cap gives
    // the cap. The cap must be at least 1, as std::clamp is undefined when its bounds cross.
    int64_t top = ParseInt(ctx.Field("top")).value_or(ctx.config().rankingCap);
    top = std::clamp<int64_t>(top, 1, ctx.config().rankingCap);
    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, false);
    // Banned accounts (status 3) are left out. Equal scores are ordered by kills and then by lower
    // id, so ties do not change places between calls.
    const auto rows = tx.Run(
        "SELECT nick, kills, deaths, score, status FROM accounts WHERE active = 1 AND status <> 3 "
        "ORDER BY score DESC, kills DESC, id LIMIT ?",
        {top});
    tx.Commit();
    if (rows.rows.empty()) return Ok("009");
    // Nick Ann with 10 kills, 4 deaths, score 250 and status 0 becomes the line
    // Ann|Ann|10|4|250|0.
    std::string reply;
    // The login position carries the nick as well: login names stay private.
    for (const auto& row : rows.rows)
        reply += core::Format("{0}|{0}|{1}|{2}|{3}|{4}\n", row.Text(0), row.Int(1), row.Int(2), row.Int(3),
                              row.Int(4));
    return Ok(std::move(reply));
}

Reply BanListScript(Context& ctx) {
    const std::string& typ = ctx.Field("typ");
    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, false);
    if (typ == "1") {
        auto row = tx.One("SELECT status FROM accounts WHERE lower(login) = lower(?)", {ctx.Field("name")});
        tx.Commit();
        // A login that does not exist also gets "no". This reads accounts.status while the list
        // below reads the bans table; BanScript changes both in one transaction.
        return (row && row->Int(0) == kStatusBanned) ? Ok("yes") : Ok("no");
    }
    if (typ != "0") return Fail("error: unknown typ");
    const auto rows = tx.Run("SELECT login, reason, ip, banned_by FROM bans ORDER BY id");
    tx.Commit();
    if (rows.rows.empty()) return Ok("empty");
    std::string reply = "result\n";
    for (const auto& row : rows.rows) {
        // An address is shown only to a requester from that address (so its own gate works).
        const std::string ip = row.Text(2);
        // An entry with no stored address also shows as hidden, even if remoteAddr is empty.
        const std::string shown = (!ip.empty() && ip == ctx.remoteAddr) ? ip : std::string(kHiddenAddress);
        reply += row.Text(0) + "|" + row.Text(1) + "|" + shown + "|" + row.Text(3) + "\n";
    }
    return Ok(std::move(reply));
}

Reply BanScript(Context& ctx) {
    const std::string& name = ctx.Field("name");
    const std::string& type = ctx.Field("type");
    if (!ctx.HashMatches({name})) return Fail(kRefuseHash);
    auto connection = ctx.services.storage.Acquire();
    // The write transaction opens before the look-up, so on SQLite no other writer can change the
    // target's status between the rights check and the update. The refusals below return without
    // Commit, and the destructor rolls back.
    Transaction tx(*connection, true);
    auto target = tx.One("SELECT id, login, status, ip FROM accounts WHERE lower(login) = lower(?)", {name});
    if (!target) return Fail("error: no such account");
    const int64_t targetId = target->Int(0);
    const std::string login = target->Text(1);
    const int64_t targetStatus = target->Int(2);

    std::string refusal;
    std::optional<Actor> caller;
    if (ctx.Legacy()) {
        caller = Actor{};
    } else {
        caller = SessionActor(tx, ctx, refusal);
        if (!caller) return Fail(refusal);
    }
    const bool self = caller->id == targetId;
    const bool legacy = caller->id < 0;
    // Legacy requests carry the banning name themselves; otherwise it is the caller's nick.
    const std::string by = legacy ? CleanFreeText(ctx.Field("mBy"), 32) : caller->nick;

    if (type == "1") {
        if (!legacy && !self && !Outranks(*caller, targetStatus)) return Fail(kRefuseNotAllowed);
        const std::string reason = CleanFreeText(ctx.Field("reason"), kMaxReason);
        InsertBan(tx, ctx, targetId, login, reason, target->Text(3), by);
        tx.Run("UPDATE accounts SET status = 3 WHERE id = ?", {targetId});
        DropSessions(tx, targetId, "");
        tx.Commit();
        // Logged after the commit, so a ban that was rolled back leaves no line.
        core::LogMessage(core::Format("backend: {0} banned by {1}", login, by));
        return Ok("success");
    }
    if (type == "2") {
        if (!legacy && !Outranks(*caller, targetStatus)) return Fail(kRefuseNotAllowed);
        tx.Run("DELETE FROM bans WHERE account_id = ?", {targetId});
        // The status test leaves a moderator's or admin's rank alone when the account was not
        // banned. A ban does not remember the old rank: a banned moderator comes back with status
        // 0.
        tx.Run("UPDATE accounts SET status = 0 WHERE id = ? AND status = 3", {targetId});
        tx.Commit();
        return Ok("success");
    }
    if (type == "3") {
        auto status = ParseInt(ctx.Field("status"));
        if (!status || *status < 0 || *status > 3) return Fail("error: status must be 0 to 3");
        if (!legacy && (!caller->IsAdmin() || self || targetStatus == kStatusAdmin))
            return Fail(kRefuseNotAllowed);
        // Status 3 and a ban entry go together, so the ban list and the ban check agree.
        if (*status == kStatusBanned) {
            InsertBan(tx, ctx, targetId, login, "", target->Text(3), by);
            DropSessions(tx, targetId, "");
        } else {
            // A status other than 3 lifts a ban too, so moving a banned account to status 1 clears
            // its entry and sets the new status in one step.
            tx.Run("DELETE FROM bans WHERE account_id = ?", {targetId});
        }
        tx.Run("UPDATE accounts SET status = ? WHERE id = ?", {*status, targetId});
        tx.Commit();
        return Ok("update");
    }
    return Fail("error: unknown type");
}

Reply RequestUserScript(Context& ctx) {
    const std::string& type = ctx.Field("type");
    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, false);
    std::string refusal;
    if (!RequireStaff(tx, ctx, false, refusal)) return Fail(refusal);
    if (type == "2") {
        auto row = tx.One(
            "SELECT login, kills, deaths, score, ip, status, play_time, nick FROM accounts "
            "WHERE lower(login) = lower(?)",
            {ctx.Field("name")});
        tx.Commit();
        if (!row) return Fail("error: no account with that login name");
        return Ok(core::Format("success|{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}", row->Text(0), row->Int(1),
                               row->Int(2), row->Int(3), row->Text(4), row->Int(5), row->Int(6),
                               row->Text(7)));
    }
    // Three accounts with play times 10, 20 and 30, two of them signed in within the last 86400
    // seconds and one banned, give info|3|2|1|60. SUM over an empty table is NULL, which COALESCE
    // turns into 0.
    if (type == "3") {
        // Figure 2: accounts signed in within the last 24 hours.
        auto row = tx.One(
            "SELECT COUNT(*), "
            "COALESCE(SUM(CASE WHEN last_login > ? THEN 1 ELSE 0 END), 0), "
            "COALESCE(SUM(CASE WHEN status = 3 THEN 1 ELSE 0 END), 0), COALESCE(SUM(play_time), 0) FROM "
            "accounts",
            {ctx.Now() - 24 * 3600});
        tx.Commit();
        return Ok(core::Format("info|{0}|{1}|{2}|{3}", row->Int(0), row->Int(1), row->Int(2), row->Int(3)));
    }
    return Fail("error: unknown type");
}

}  // namespace backend
