#pragma once
// Private to the backend: what every script handler gets, the reply helpers, and the
// handlers themselves. One handler per script name; the codes inside a script are
// dispatched by the handler.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "servers/backend/Config.h"
#include "servers/backend/Form.h"
#include "servers/backend/Storage.h"

namespace backend {

class Throttle;
class Outbox;
class PasswordHasher;

struct Reply {
    int status = 200;
    std::string body;
};

// A success reply (carries the request's token).
Reply Ok(std::string body);
// A refusal. The text never carries a success token: one that would is replaced.
Reply Fail(std::string_view text);
// A numeric error code of the sign-in screen's requests.
Reply Code(int code);

struct Services {
    const Config& config;
    Storage& storage;
    Throttle& throttle;
    Outbox& outbox;
    PasswordHasher& passwords;
    std::function<int64_t()> now;
    const std::string& dummyHash;  // checked for unknown logins, so that they take as long
};

// The account a request acts for.
struct Actor {
    int64_t id = -1;
    std::string login;
    std::string nick;
    int64_t status = 0;
    int64_t clanId = -1;
    int64_t coins = 0;
    std::string sessionHash;  // empty for a bare request accepted in legacy mode
    int64_t coinsView = 0;
    bool IsStaff() const { return status == 1 || status == 2; }
    bool IsAdmin() const { return status == 1; }
    bool IsBanned() const { return status == 3; }
};

// Account statuses.
inline constexpr int64_t kStatusNormal = 0;
inline constexpr int64_t kStatusAdmin = 1;
inline constexpr int64_t kStatusModerator = 2;
inline constexpr int64_t kStatusBanned = 3;

struct Context {
    Services& services;
    const Form& form;
    std::string remoteAddr;

    const Config& config() const { return services.config; }
    int64_t Now() const { return services.now(); }
    const std::string& Field(std::string_view name) const { return form.Get(name); }
    // The "hash" field equals the request hash of the parts.
    bool HashMatches(std::initializer_list<std::string_view> parts) const;
    // A bare request without a session, accepted only in legacy mode.
    bool Legacy() const;
};

// How a request names the account it acts on.
enum class Named { ById, ByLogin, ByNick };

// The account the request may act for: the session's account, which must be the named
// account. In legacy mode a request without "session" acts for the named account.
// Banned accounts may not write. On refusal returns nullopt and sets refusal.
std::optional<Actor> ActFor(Transaction& tx, const Context& ctx, Named named, std::string_view value,
                            bool write, std::string& refusal);
// The session's account, whoever it is (nullopt in legacy mode without a session, refusal empty).
std::optional<Actor> SessionActor(Transaction& tx, const Context& ctx, std::string& refusal);
// A staff session (admin or moderator); adminOnly narrows it to admins. In legacy mode a bare
// request passes with an empty actor (id -1).
std::optional<Actor> RequireStaff(Transaction& tx, const Context& ctx, bool adminOnly, std::string& refusal);

// New session for an account; returns the raw token (only its digest is stored).
std::string CreateSession(Transaction& tx, const Context& ctx, int64_t accountId, int64_t coinsView);
// Drops every session of the account except keepHash (may be empty).
void DropSessions(Transaction& tx, int64_t accountId, const std::string& keepHash);

inline constexpr std::string_view kRefuseSession = "error: sign in again (no valid session)";
inline constexpr std::string_view kRefuseHash = "error: request hash does not match";
inline constexpr std::string_view kRefuseBanned = "error: account is banned";
inline constexpr std::string_view kRefuseNotAllowed = "error: not allowed for this account";

Reply InitScript(Context& ctx);
Reply LoginScript(Context& ctx);
Reply RegisterScript(Context& ctx);
Reply ActivateScript(Context& ctx);
Reply ChangePasswordScript(Context& ctx);
Reply ResetPasswordScript(Context& ctx);
Reply DataBaseScript(Context& ctx);
Reply ShopScript(Context& ctx);
Reply RankingScript(Context& ctx);
Reply BanListScript(Context& ctx);
Reply BanScript(Context& ctx);
Reply RequestUserScript(Context& ctx);
Reply SupportScript(Context& ctx);
Reply ClanScript(Context& ctx);
Reply CreatorScript(Context& ctx);

}  // namespace backend
