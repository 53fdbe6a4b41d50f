#pragma once
// Private: clan rows and their members, requests and invitations as the clan script reads them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "servers/backend/Lists.h"

namespace backend {

class Transaction;

struct ClanRow {
    int64_t id = -1;
    std::string name;
    std::string description;
    std::string created;
    int64_t score = 0;
    ClanSettings settings;
};

// Clan roles.
inline constexpr int kRoleMember = 0;
inline constexpr int kRoleOfficer = 1;
inline constexpr int kRoleCommander = 2;
inline constexpr int kRoleLeader = 3;

std::optional<ClanRow> LoadClan(Transaction& tx, int64_t id);
std::optional<ClanRow> FindClanByName(Transaction& tx, const std::string& name);
// Takes the clan's row lock for the rest of the transaction (PostgreSQL; a SQLite write
// transaction holds the database lock already). False when the clan does not exist.
bool LockClan(Transaction& tx, int64_t id);
std::vector<MemberEntry> LoadMembers(Transaction& tx, int64_t clanId);
std::vector<int64_t> LoadJoinRequests(Transaction& tx, int64_t clanId);
std::vector<int64_t> LoadInvitations(Transaction& tx, int64_t accountId);
std::optional<int> RoleIn(const std::vector<MemberEntry>& members, int64_t accountId);
// False (nothing changed) when the account is in a clan already.
bool AddMember(Transaction& tx, int64_t clanId, int64_t accountId, int role);
// Removes the clan with everything that points at it.
void DeleteClan(Transaction& tx, int64_t clanId);
// "2026-12-22" for a time in seconds since the epoch (UTC).
std::string DateText(int64_t seconds);

}  // namespace backend
