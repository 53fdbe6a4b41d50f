/*
 * Runs the SQL for clans, their members, join requests and invitations on a Transaction passed in
 * by the caller. Nothing here commits or rolls back, so a caller can join several calls into one
 * atomic change. Lookups of a single clan give nullopt when no row matches, and list loaders give
 * an empty vector. Membership is stored twice, in accounts.clan_id (-1 for no clan) and in
 * clan_members, and AddMember and DeleteClan change both together.
 */
#include "servers/backend/ClanStore.h"

#include <ctime>

#include "servers/backend/Storage.h"

namespace backend {

namespace {

// ReadClan picks columns by position, so a change to this order must be made there too.
constexpr const char* kClanColumns =
    "SELECT id, name, description, created, score, all_can_invite, is_public FROM clans ";

ClanRow ReadClan(const SqlRow& row) {
    ClanRow clan;
    clan.id = row.Int(0);
    clan.name = row.Text(1);
    clan.description = row.Text(2);
    clan.created = row.Text(3);
    clan.score = row.Int(4);
    clan.settings.allCanInvite = row.Int(5) == 1;
    clan.settings.isPublic = row.Int(6) == 1;
    return clan;
}

}  // namespace

std::optional<ClanRow> LoadClan(Transaction& tx, int64_t id) {
    auto row = tx.One(std::string(kClanColumns) + "WHERE id = ?", {id});
    if (!row) return std::nullopt;
    return ReadClan(*row);
}

std::optional<ClanRow> FindClanByName(Transaction& tx, const std::string& name) {
    auto row = tx.One(std::string(kClanColumns) + "WHERE lower(name) = lower(?)", {name});
    if (!row) return std::nullopt;
    return ReadClan(*row);
}

bool LockClan(Transaction& tx, int64_t id) {
    // The update leaves score as it was; it is run for its row lock and for the match count, which
    // is 0 for an unknown id.
    return tx.Run("UPDATE clans SET score = score WHERE id = ?", {id}).affected == 1;
}

std::vector<MemberEntry> LoadMembers(Transaction& tx, int64_t clanId) {
    std::vector<MemberEntry> members;
    for (const auto& row :
         tx.Run("SELECT account_id, role FROM clan_members WHERE clan_id = ? ORDER BY seq, account_id",
                {clanId})
             .rows)
        members.push_back({row.Int(0), static_cast<int>(row.Int(1))});
    return members;
}

std::vector<int64_t> LoadJoinRequests(Transaction& tx, int64_t clanId) {
    std::vector<int64_t> ids;
    for (const auto& row :
         tx.Run("SELECT account_id FROM join_requests WHERE clan_id = ? ORDER BY id", {clanId}).rows)
        ids.push_back(row.Int(0));
    return ids;
}

std::vector<int64_t> LoadInvitations(Transaction& tx, int64_t accountId) {
    std::vector<int64_t> ids;
    for (const auto& row :
         tx.Run("SELECT clan_id FROM invitations WHERE account_id = ? ORDER BY id", {accountId}).rows)
        ids.push_back(row.Int(0));
    return ids;
}

std::optional<int> RoleIn(const std::vector<MemberEntry>& members, int64_t accountId) {
    for (const auto& m : members)
        if (m.id == accountId) return m.role;
    return std::nullopt;
}

bool AddMember(Transaction& tx, int64_t clanId, int64_t accountId, int role) {
    // The account row is the guard against joining two clans at once.
    if (tx.Run("UPDATE accounts SET clan_id = ? WHERE id = ? AND clan_id = -1", {clanId, accountId})
            .affected != 1)
        return false;
    // seq is one above the highest in the whole table, starting at 1, so LoadMembers lists a clan
    // in joining order.
    tx.Run(
        "INSERT INTO clan_members (account_id, clan_id, role, seq) "
        "VALUES (?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM clan_members))",
        {accountId, clanId, role});
    // Requests to all clans are dropped, but invitations from other clans stay.
    tx.Run("DELETE FROM join_requests WHERE account_id = ?", {accountId});
    tx.Run("DELETE FROM invitations WHERE account_id = ? AND clan_id = ?", {accountId, clanId});
    return true;
}

void DeleteClan(Transaction& tx, int64_t clanId) {
    // Accounts get back the -1 that AddMember tests for, so former members can join again. The
    // clans row goes last, after the rows that refer to it.
    tx.Run("UPDATE accounts SET clan_id = -1 WHERE clan_id = ?", {clanId});
    tx.Run("DELETE FROM clan_members WHERE clan_id = ?", {clanId});
    tx.Run("DELETE FROM join_requests WHERE clan_id = ?", {clanId});
    tx.Run("DELETE FROM invitations WHERE clan_id = ?", {clanId});
    tx.Run("DELETE FROM clans WHERE id = ?", {clanId});
}

std::string DateText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Ten characters and the terminator fit for four-digit years; 0 seconds gives "1970-01-01".
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

}  // namespace backend
