// The clan script: one request code per operation. Reads are public; every change needs the
// session of the member it is done by, follows the role rules and the member limit, and lists
// sent by the client are checked against the stored state, applying only the one change they imply.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "servers/backend/ClanStore.h"
#include "servers/backend/Scripts.h"
#include "servers/backend/Text.h"

namespace backend {

namespace {

// Measured with size(), so in bytes. Create and Search clean to one byte more than this, so that a
// longer name stays too long instead of being cut down to a valid one.
constexpr size_t kMaxClanName = 24;
constexpr size_t kMaxDescription = 200;
constexpr int64_t kTopClans = 50;
// Compared with the count before the insert, so the 50th request is still accepted and the 51st is
// refused. The invitation limit works the same way.
constexpr int64_t kMaxRequestsPerClan = 50;
constexpr int64_t kMaxInvitationsPerAccount = 50;
constexpr int64_t kMaxMatchScore = 100000;

// What the handlers share for one request. It holds references only and must not outlive the
// Context and Transaction in ClanScript. A field's name does not tell its content: clanID can hold
// an id, a name or a list, and userID an id, a nick or a list.
struct ClanRequest {
    Context& ctx;
    Transaction& tx;
    const std::string& Field(std::string_view name) const { return ctx.Field(name); }
    // Negative numbers are rejected like bad text, because -1 stands for no clan in accounts and
    // for an actor who is nobody in particular.
    std::optional<int64_t> Id(std::string_view name) const {
        auto v = ParseInt(Field(name));
        if (!v || *v < 0) return std::nullopt;
        return v;
    }
};

// The member acting: the session's account (and, where the request names the caller's own
// ID in ownIdField, that ID must be it). Legacy bare requests act for the named ID, or for
// nobody in particular (id -1, role checks skipped) when the request names none.
std::optional<Actor> ClanActor(ClanRequest& r, std::string_view ownIdField, std::string& refusal) {
    std::optional<Actor> actor;
    if (r.ctx.Legacy()) {
        if (ownIdField.empty()) return Actor{};
        return ActFor(r.tx, r.ctx, Named::ById, r.Field(ownIdField), true, refusal);
    }
    actor = SessionActor(r.tx, r.ctx, refusal);
    if (!actor) return std::nullopt;
    if (!ownIdField.empty() && ParseInt(r.Field(ownIdField)) != actor->id) {
        refusal = kRefuseNotAllowed;
        return std::nullopt;
    }
    if (actor->IsBanned()) {
        refusal = kRefuseBanned;
        return std::nullopt;
    }
    return actor;
}

// False for the empty Actor that ClanActor returns when a legacy request names nobody. Handlers
// test this before they look for the actor's role in the member list, where such an actor would
// not be found.
bool Known(const Actor& actor) {
    return actor.id >= 0;
}

std::string Members(Transaction& tx, int64_t clanId) {
    return EncodeMemberList(LoadMembers(tx, clanId));
}

// --- reads --------------------------------------------------------------------------------

Reply TopClans(ClanRequest& r) {
    // The LEFT JOIN keeps clans without members, and COUNT(m.account_id) gives 0 for them because
    // it skips nulls. Equal scores are ordered by id, which keeps the order stable between calls.
    const auto rows = r.tx.Run(
        "SELECT c.name, c.score, COUNT(m.account_id) FROM clans c LEFT JOIN clan_members m ON m.clan_id = "
        "c.id "
        "GROUP BY c.id, c.name, c.score ORDER BY c.score DESC, c.id LIMIT ?",
        {kTopClans});
    if (rows.rows.empty()) return Ok("empty");
    std::string reply;
    for (const auto& row : rows.rows)
        reply += core::Format("{0}|{1}|{2}\n", row.Text(0), row.Int(1), row.Int(2));
    return Ok(std::move(reply));
}

Reply FullData(ClanRequest& r) {
    auto id = r.Id("clanID");
    auto clan = id ? LoadClan(r.tx, *id) : std::nullopt;
    if (!clan) return Fail("error: no such clan");
    return Ok(core::Format("yes|{0}|{1}|{2}|{3}|{4}|{5}|{6}", clan->name, clan->created,
                           Members(r.tx, clan->id), EncodeIdList(LoadJoinRequests(r.tx, clan->id)),
                           clan->score, EncodeSettings(clan->settings), clan->description));
}

// Members come in the order of seq and are joined like 7|Ann-9|Bob, with a dash only between
// entries. A bad id and a clan without members both give an empty body and not a refusal.
Reply MemberNames(ClanRequest& r) {
    auto id = r.Id("clanID");
    if (!id) return Ok("");
    const auto rows = r.tx.Run(
        "SELECT m.account_id, a.nick FROM clan_members m JOIN accounts a ON a.id = m.account_id "
        "WHERE m.clan_id = ? ORDER BY m.seq, m.account_id",
        {*id});
    std::string reply;
    for (const auto& row : rows.rows) {
        if (!reply.empty()) reply += '-';
        reply += row.Text(0);
        reply += '|';
        reply += row.Text(1);
    }
    return Ok(std::move(reply));
}

Reply BasicData(ClanRequest& r) {
    auto id = r.Id("clanID");
    auto clan = id ? LoadClan(r.tx, *id) : std::nullopt;
    if (!clan) return Fail("error: no such clan");
    return Ok("yes|" + clan->name + "|" + Members(r.tx, clan->id));
}

// Here userID holds a list of account ids. An id without an account is left out, so for 7 and 9
// with only 7 known the reply is yes|Ann,7, and with none known just yes.
Reply RequestNames(ClanRequest& r) {
    auto ids = ParseIdList(r.Field("userID"));
    if (!ids) return Fail("error: bad list");
    std::string reply = "yes";
    for (int64_t id : *ids)
        if (auto row = r.tx.One("SELECT nick FROM accounts WHERE id = ?", {id}))
            reply += core::Format("|{0},{1}", row->Text(0), id);
    return Ok(std::move(reply));
}

Reply Search(ClanRequest& r) {
    auto clan = FindClanByName(r.tx, CleanFreeText(r.Field("clanID"), kMaxClanName + 1));
    if (!clan) return Fail("No clan with this name was found.");
    return Ok(core::Format("yes|{0}|{1}|{2}|{3}|{4}|{5}", clan->id, clan->created, Members(r.tx, clan->id),
                           clan->score, clan->description, EncodeSettings(clan->settings)));
}

// The ids come from the client's list in clanID; the invitations table is not read. An id whose
// clan does not exist is left out of the reply.
Reply MyInvitations(ClanRequest& r) {
    auto ids = ParseIdList(r.Field("clanID"));
    if (!ids) return Fail("error: bad list");
    std::string reply = "yes";
    for (int64_t id : *ids)
        if (auto clan = LoadClan(r.tx, id))
            reply += core::Format("|{0},{1},{2}", clan->name, clan->score, clan->id);
    return Ok(std::move(reply));
}

// --- changes ------------------------------------------------------------------------------

Reply Create(ClanRequest& r) {
    // All steps share one transaction that is committed at the end. The clan row has to be
    // inserted before the payment, because its id goes into accounts and clan_members, so the
    // refusal for a failed payment relies on returning without Commit.
    std::string refusal;
    auto actor = ClanActor(r, "userID", refusal);
    if (!actor) return Fail(refusal);
    // Blanks around a name would make " Fox" and "Fox" two clans.
    const std::string name = CleanFreeText(r.Field("clanID"), kMaxClanName + 1);
    if (name.size() > kMaxClanName || !IsValidName(name))
        return Fail("Clan name not allowed: letters, digits, underscore and blanks only.");
    const std::string description = CleanFreeText(r.Field("desc"), kMaxDescription);
    const ClanSettings settings = ParseSettings(r.Field("settings"));
    if (FindClanByName(r.tx, name)) return Fail("A clan with this name exists already.");
    const int64_t price = r.ctx.config().clanPrice;
    auto created = r.tx.One(
        "INSERT INTO clans (name, description, created, score, all_can_invite, is_public) VALUES (?, ?, ?, "
        "0, ?, ?) "
        "RETURNING id",
        {name, description, DateText(r.ctx.Now()), settings.allCanInvite, settings.isPublic});
    const int64_t clanId = created->Int(0);
    // The price is taken in the same statement that makes the founder a member.
    const auto paid = r.tx.Run(
        "UPDATE accounts SET coins = coins - ?, clan_id = ? WHERE id = ? AND clan_id = -1 AND coins >= ?",
        {price, clanId, actor->id, price});
    // No row changes when the founder is in a clan or has too few coins, and reading clan_id tells
    // which. With a price of 100, 80 coins and clan_id -1, the answer is the one about coins.
    if (paid.affected != 1) {
        auto row = r.tx.One("SELECT clan_id FROM accounts WHERE id = ?", {actor->id});
        return Fail(row && row->Int(0) != -1 ? "You are in a clan already."
                                             : "Not enough coins to found a clan.");
    }
    // seq runs over all clans and not per clan: it is 1 in an empty table and otherwise one above
    // the highest, so new members sort last in MemberNames.
    r.tx.Run(
        "INSERT INTO clan_members (account_id, clan_id, role, seq) "
        "VALUES (?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM clan_members))",
        {actor->id, clanId, kRoleLeader});
    r.tx.Run("DELETE FROM join_requests WHERE account_id = ?", {actor->id});
    // The session's coins_view goes down by the same price as the balance, so the difference
    // between the two stays as it was. A legacy actor has no session row to adjust.
    if (!actor->sessionHash.empty())
        r.tx.Run("UPDATE sessions SET coins_view = coins_view - ? WHERE token_hash = ?",
                 {price, actor->sessionHash});
    r.tx.Commit();
    core::LogMessage(core::Format("backend: clan {0} founded", name));
    return Ok(core::Format("done|{0}", clanId));
}

// userID holds the invitee's nick here, so ClanActor gets no field to compare with the caller. The
// clan is locked before its settings and roles are read, and LoadClan's result is used unchecked
// because LockClan has just found the clan.
Reply Invite(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    if (!clanId || !LockClan(r.tx, *clanId)) return Fail("This clan does not exist.");
    auto clan = LoadClan(r.tx, *clanId);
    if (Known(*actor)) {
        auto role = RoleIn(LoadMembers(r.tx, *clanId), actor->id);
        if (!role) return Fail("You are not a member of this clan.");
        if (*role < kRoleCommander && !clan->settings.allCanInvite)
            return Fail("Your role may not invite players.");
    }
    auto invitee =
        r.tx.One("SELECT id, clan_id FROM accounts WHERE lower(nick) = lower(?)", {r.Field("userID")});
    if (!invitee) return Fail("No player with this nick name.");
    if (invitee->Int(1) != -1) return Fail("This player is in a clan already.");
    const int64_t inviteeId = invitee->Int(0);
    if (r.tx.One("SELECT COUNT(*) FROM invitations WHERE account_id = ?", {inviteeId})->Int(0) >=
        kMaxInvitationsPerAccount)
        return Fail("This player has too many invitations.");
    r.tx.Run("INSERT INTO invitations (account_id, clan_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
             {inviteeId, *clanId});
    r.tx.Commit();
    return Ok("done");
}

// Loads the clan and the actor's role, which must be at least minRole.
std::optional<std::vector<MemberEntry>> Officer(ClanRequest& r, const Actor& actor, int64_t clanId,
                                                int minRole, std::string& refusal) {
    // The lock comes before the members are loaded, because callers check the returned list and
    // then write. Otherwise another request could change a role or take the last place in between.
    if (!LockClan(r.tx, clanId)) {
        refusal = "This clan does not exist.";
        return std::nullopt;
    }
    auto members = LoadMembers(r.tx, clanId);
    // A list returned for a known actor is certain to contain that actor, which lets Remove and
    // Roles dereference RoleIn without a test. With kRoleMember as minRole this is a plain
    // membership check.
    if (Known(actor)) {
        auto role = RoleIn(members, actor.id);
        if (!role || *role < minRole) {
            refusal = "Your role in this clan does not allow this.";
            return std::nullopt;
        }
    }
    return members;
}

Reply Accept(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    auto applicant = r.Id("userID");
    // The list in settings must parse but is not used further. Who can be accepted is decided by
    // the stored join requests.
    if (!clanId || !applicant || !ParseIdList(r.Field("settings"))) return Fail("error: bad request fields");
    auto members = Officer(r, *actor, *clanId, kRoleOfficer, refusal);
    if (!members) return Fail(refusal);
    const auto requests = LoadJoinRequests(r.tx, *clanId);
    if (std::find(requests.begin(), requests.end(), *applicant) == requests.end())
        return Fail("This player has not asked to join.");
    if (static_cast<int>(members->size()) >= r.ctx.config().clanMemberLimit) return Fail("The clan is full.");
    // If the applicant has joined a clan meanwhile, the leftover request is deleted and committed
    // although the reply is a refusal. Without that commit it would stay listed and keep counting
    // towards kMaxRequestsPerClan.
    if (!AddMember(r.tx, *clanId, *applicant, kRoleMember)) {
        r.tx.Run("DELETE FROM join_requests WHERE clan_id = ? AND account_id = ?", {*clanId, *applicant});
        r.tx.Commit();
        return Fail("This player is in a clan already.");
    }
    r.tx.Commit();
    return Ok("done");
}

// The one ID that `remaining` drops from `stored`, or nullopt when it is not exactly one.
std::optional<int64_t> SingleRemoved(const std::vector<int64_t>& stored,
                                     const std::vector<int64_t>& remaining) {
    // With 3, 5, 8 stored and 3, 8 remaining the result is 5. If 9 has been added since the client
    // loaded its list, both 5 and 9 are missing and the result is nullopt, so a new entry is not
    // dropped unseen. IDs found only in remaining are ignored.
    const std::set<int64_t> keep(remaining.begin(), remaining.end());
    std::optional<int64_t> removed;
    for (int64_t id : stored) {
        if (keep.count(id)) continue;
        if (removed) return std::nullopt;
        removed = id;
    }
    return removed;
}

Reply Refuse(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    auto remaining = ParseIdList(r.Field("userID"));
    if (!clanId || !remaining) return Fail("error: bad request fields");
    auto members = Officer(r, *actor, *clanId, kRoleOfficer, refusal);
    if (!members) return Fail(refusal);
    auto removed = SingleRemoved(LoadJoinRequests(r.tx, *clanId), *remaining);
    if (!removed) return Fail("The join requests changed meanwhile, reload the clan.");
    r.tx.Run("DELETE FROM join_requests WHERE clan_id = ? AND account_id = ?", {*clanId, *removed});
    r.tx.Commit();
    return Ok("done");
}

Reply Join(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "userID", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    if (!clanId || !LockClan(r.tx, *clanId)) return Fail("This clan does not exist.");
    auto clan = LoadClan(r.tx, *clanId);
    const bool invited =
        r.tx.One("SELECT id FROM invitations WHERE account_id = ? AND clan_id = ?", {actor->id, *clanId})
            .has_value();
    if (!clan->settings.isPublic && !invited) return Fail("This clan is private: ask to join instead.");
    // Counted after the clan is locked, so that two players joining at once cannot both take the
    // last place.
    if (static_cast<int>(LoadMembers(r.tx, *clanId).size()) >= r.ctx.config().clanMemberLimit)
        return Fail("The clan is full.");
    if (!AddMember(r.tx, *clanId, actor->id, kRoleMember)) return Fail("You are in a clan already.");
    r.tx.Commit();
    return Ok("done");
}

// settings holds the clan ids of the invitations to keep, and the one missing from it is declined.
// Only rows of the caller's own account are touched, so no clan is locked.
Reply Decline(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "userID", refusal);
    if (!actor) return Fail(refusal);
    auto remaining = ParseIdList(r.Field("settings"));
    if (!remaining) return Fail("error: bad list");
    auto removed = SingleRemoved(LoadInvitations(r.tx, actor->id), *remaining);
    if (!removed) return Fail("Your invitations changed meanwhile, reload them.");
    r.tx.Run("DELETE FROM invitations WHERE account_id = ? AND clan_id = ?", {actor->id, *removed});
    r.tx.Commit();
    return Ok("done");
}

Reply Ask(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "userID", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    if (!clanId || !LockClan(r.tx, *clanId)) return Fail("This clan does not exist.");
    if (r.tx.One("SELECT clan_id FROM accounts WHERE id = ?", {actor->id})->Int(0) != -1)
        return Fail("You are in a clan already.");
    if (r.tx.One("SELECT COUNT(*) FROM join_requests WHERE clan_id = ?", {*clanId})->Int(0) >=
        kMaxRequestsPerClan)
        return Fail("This clan has too many open requests.");
    r.tx.Run("INSERT INTO join_requests (clan_id, account_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
             {*clanId, actor->id});
    r.tx.Commit();
    return Ok("done");
}

// Serves both leaving and removing someone else, so Officer asks only for membership and the
// stricter role rules follow below. The roles in the sent list are not read.
Reply Remove(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    auto removedId = r.Id("userID");
    auto remaining = ParseMemberList(r.Field("settings"));
    if (!clanId || !removedId || !remaining) return Fail("error: bad request fields");
    auto members = Officer(r, *actor, *clanId, kRoleMember, refusal);
    if (!members) return Fail(refusal);
    auto removedRole = RoleIn(*members, *removedId);
    if (!removedRole) return Fail("This player is not a member.");
    // With 1, 2, 3 stored and 2 to be removed, the list 1, 3 passes, 1, 2, 3 fails because it
    // still holds 2, and 1, 4 fails because 4 is no member. A stored member missing from the list
    // is no error, so someone who joined meanwhile does not block the removal.
    for (const auto& entry : *remaining)
        if (entry.id == *removedId || !RoleIn(*members, entry.id))
            return Fail("The member list changed meanwhile, reload the clan.");
    if (Known(*actor)) {
        const int actorRole = *RoleIn(*members, actor->id);
        if (actor->id == *removedId) {
            if (actorRole == kRoleLeader && members->size() >= 2)
                return Fail("A leader cannot leave while the clan has other members.");
        } else if (*removedRole >= actorRole) {
            return Fail("Your role in this clan does not allow this.");
        }
    }
    // Membership is stored here and in accounts.clan_id, and both must change together. A leftover
    // clan_id would make Invite and Ask treat the player as still in a clan.
    r.tx.Run("DELETE FROM clan_members WHERE clan_id = ? AND account_id = ?", {*clanId, *removedId});
    r.tx.Run("UPDATE accounts SET clan_id = -1 WHERE id = ? AND clan_id = ?", {*removedId, *clanId});
    // The list was loaded before the delete, so a size of 1 means the clan is empty now. Without
    // deleteEmptyClans it stays and counts 0 members in TopClans.
    if (members->size() == 1 && r.ctx.config().deleteEmptyClans) DeleteClan(r.tx, *clanId);
    r.tx.Commit();
    return Ok("yes");
}

// The client sends the member list with the roles as they should become, and the loop finds the
// one entry that differs from the stored list. Only that row is updated.
Reply Roles(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    auto sent = ParseMemberList(r.Field("settings"));
    if (!clanId || !sent) return Fail("error: bad request fields");
    auto members = Officer(r, *actor, *clanId, kRoleMember, refusal);
    if (!members) return Fail(refusal);
    if (sent->size() != members->size()) return Fail("The member list changed meanwhile, reload the clan.");
    std::optional<MemberEntry> changed;
    int oldRole = 0;
    for (const auto& entry : *sent) {
        auto stored = RoleIn(*members, entry.id);
        if (!stored) return Fail("The member list changed meanwhile, reload the clan.");
        if (*stored == entry.role) continue;
        if (changed || std::abs(*stored - entry.role) != 1)
            return Fail("Only one role may change by one step.");
        changed = entry;
        oldRole = *stored;
    }
    if (!changed) return Fail("No role changed.");
    if (Known(*actor)) {
        const int actorRole = *RoleIn(*members, actor->id);
        const bool promote = changed->role > oldRole;
        // A promotion must leave the target below the actor: an actor of role 3 may raise 1 to 2,
        // but not 2 to 3, where the difference is only 1. A demotion needs a target below the
        // actor and above kRoleMember, from which there is no step down. Changing one's own role
        // is refused.
        const bool allowed =
            changed->id != actor->id &&
            (promote ? actorRole - oldRole >= 2 : (oldRole < actorRole && oldRole > kRoleMember));
        if (!allowed) return Fail("Your role in this clan does not allow this.");
    }
    r.tx.Run("UPDATE clan_members SET role = ? WHERE clan_id = ? AND account_id = ?",
             {changed->role, *clanId, changed->id});
    r.tx.Commit();
    return Ok("yes");
}

// Both settings and the description are overwritten together, so the client also has to send the
// values it wants to keep.
Reply Edit(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    if (!clanId) return Fail("error: bad request fields");
    auto members = Officer(r, *actor, *clanId, kRoleCommander, refusal);
    if (!members) return Fail(refusal);
    const ClanSettings settings = ParseSettings(r.Field("settings"));
    r.tx.Run(
        "UPDATE clans SET all_can_invite = ?, is_public = ?, description = ? WHERE id = ?",
        {settings.allCanInvite, settings.isPublic, CleanFreeText(r.Field("desc"), kMaxDescription), *clanId});
    r.tx.Commit();
    return Ok("done");
}

// settings holds the points here, from 0 to 100000 inclusive. Membership is read from the actor's
// account, so no member list is loaded. The clan is not locked either: the single UPDATE adds to
// the stored score, so points added at the same time are not lost.
Reply AddScore(ClanRequest& r) {
    std::string refusal;
    auto actor = ClanActor(r, "", refusal);
    if (!actor) return Fail(refusal);
    auto clanId = r.Id("clanID");
    auto score = ParseInt(r.Field("settings"));
    if (!clanId || !score || *score < 0 || *score > kMaxMatchScore) return Fail("error: bad request fields");
    if (Known(*actor) && actor->clanId != *clanId) return Fail("You are not a member of this clan.");
    if (r.tx.Run("UPDATE clans SET score = score + ? WHERE id = ?", {*score, *clanId}).affected != 1)
        return Fail("This clan does not exist.");
    r.tx.Commit();
    return Ok("done");
}

}  // namespace

// Opens one transaction for the chosen handler once the hash and the code have been checked.
// Handlers that change data call Commit themselves, Accept even on one of its refusals, and the
// reads return without it.
Reply ClanScript(Context& ctx) {
    if (!ctx.HashMatches({})) return Fail(kRefuseHash);
    auto code = ParseInt(ctx.Field("type"));
    if (!code) return Fail("error: unknown type");
    // Has to agree with the read codes in IsQuickWrite in Backend.cpp. A code listed here gets a
    // transaction that is not opened for writing, so a handler that changes data must stay out of
    // it.
    static constexpr int kReads[] = {0, 1, 2, 4, 6, 9, 15};
    const bool read = std::find(std::begin(kReads), std::end(kReads), *code) != std::end(kReads);
    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, !read);
    ClanRequest r{ctx, tx};
    switch (*code) {
        case 0:
            return TopClans(r);
        case 1:
            return FullData(r);
        case 2:
            return MemberNames(r);
        case 3:
            return Create(r);
        case 4:
            return BasicData(r);
        case 5:
            return Invite(r);
        case 6:
            return RequestNames(r);
        case 7:
            return Accept(r);
        case 8:
            return Refuse(r);
        case 9:
            return Search(r);
        case 10:
            return Join(r);
        case 11:
            return Decline(r);
        case 12:
            return Ask(r);
        case 13:
            return Remove(r);
        case 14:
            return Roles(r);
        case 15:
            return MyInvitations(r);
        case 16:
            return Edit(r);
        case 99:
            return AddScore(r);
        default:
            return Fail("error: unknown type");
    }
}

}  // namespace backend
