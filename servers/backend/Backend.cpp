/*
 * Answers one script request by finding its name in a fixed route table, parsing its form, running
 * the handler and turning the result into a status and body. Create builds the shared State in an
 * order its steps rely on: crypto, the dummy hash, storage, the schema, then the configured staff
 * roles. Handle lends parts of that State to a Context for the handler. The actor and session
 * helpers work inside the handler's transaction, decide whose account the request acts for and
 * supply the refusal text when it may not. A storage error thrown by a handler ends in Handle as a
 * 500 reply.
 */
#include "servers/backend/Backend.h"

#include <array>
#include <chrono>
#include <string_view>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "servers/backend/Crypto.h"
#include "servers/backend/Guards.h"
#include "servers/backend/Outbox.h"
#include "servers/backend/PasswordHasher.h"
#include "servers/backend/Schema.h"
#include "servers/backend/Scripts.h"
#include "servers/backend/Storage.h"
#include "servers/backend/Text.h"

namespace backend {

namespace {

// Every success token of the protocol; a refusal must contain none of them.
constexpr std::array<std::string_view, 12> kTokens = {"success", "save",   "successpt", "successcn",
                                                      "done",    "update", "yes",       "result",
                                                      "empty",   "info",   "reply",     "009"};

struct Route {
    std::string_view script;
    const char* method;
    Reply (*handler)(Context&);
};

constexpr std::array<Route, 15> kRoutes = {{
    {"kx_Init", "GET", InitScript},
    {"kx_Login", "POST", LoginScript},
    {"kx_Register", "POST", RegisterScript},
    {"kx_DataBase", "POST", DataBaseScript},
    {"kx_Ranking", "POST", RankingScript},
    {"kx_BanList", "POST", BanListScript},
    {"kx_Ban", "POST", BanScript},
    {"kx_ResetPassword", "POST", ResetPasswordScript},
    {"kx_ChangePassword", "POST", ChangePasswordScript},
    {"kx_RequestUser", "POST", RequestUserScript},
    {"kx_Support", "POST", SupportScript},
    {"kx_DatabaseCreator", "POST", CreatorScript},
    {"kx_Clan", "POST", ClanScript},
    {"kx_Shop", "POST", ShopScript},
    // The activation link of the registration e-mail.
    {"kx_Activate", "GET", ActivateScript},
}};

// Writes that only touch rows (no password hashing, no mail) and may share a transaction.
bool IsQuickWrite(std::string_view script, const Form& form) {
    if (script == "kx_DataBase" || script == "kx_Shop" || script == "kx_Ban") return true;
    const std::string& type = form.Get("type");
    if (script == "kx_Support") return type == "1" || type == "4" || type == "5";
    if (script == "kx_Clan") {
        // These are the read codes of ClanScript and have to agree with its kReads list. A type
        // not listed here, even an unknown one, counts as a write and is batched.
        for (const char* read : {"0", "1", "2", "4", "6", "9", "15"})
            if (type == read) return false;
        return true;
    }
    return false;
}

// CreateSession trims after it has inserted the new row, so a 21st sign-in while 20 sessions are
// live drops the one with the earliest expiry.
constexpr int64_t kMaxSessionsPerAccount = 20;

int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Reply Ok(std::string body) {
    return Reply{200, std::move(body)};
}

// Refusals go out with status 200 like successes, so only the body tells them apart. The search is
// case-sensitive and finds parts of words: a text with "information" contains "info" and is
// replaced by "error".
Reply Fail(std::string_view text) {
    for (std::string_view token : kTokens) {
        if (text.find(token) != std::string_view::npos) {
            core::LogError("backend: a refusal text carried a success token; sent a bare refusal instead");
            return Reply{200, "error"};
        }
    }
    return Reply{200, std::string(text)};
}

Reply Code(int code) {
    return Reply{200, std::to_string(code)};
}

bool Context::HashMatches(std::initializer_list<std::string_view> parts) const {
    return SafeEquals(AsciiLower(Field("hash")), RequestHash(parts, config().secretKey));
}

// A session field, even an expired or wrong one, takes the request out of legacy mode. A bad token
// is then refused by SessionActor instead of falling back to the account named in the form.
bool Context::Legacy() const {
    return config().legacyUnsignedRequests && !form.Has("session");
}

namespace {

// ReadActor takes columns by position: 0 to 5 must stay in the same order as in FindNamed's query,
// and 6 and 7 exist only in this one.
constexpr std::string_view kActorColumns =
    "SELECT a.id, a.login, a.nick, a.status, a.clan_id, a.coins, s.token_hash, s.coins_view "
    "FROM sessions s JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = ? AND s.expires_at > ?";

Actor ReadActor(const SqlRow& row, bool withSession) {
    Actor actor;
    actor.id = row.Int(0);
    actor.login = row.Text(1);
    actor.nick = row.Text(2);
    actor.status = row.Int(3);
    actor.clanId = row.Int(4);
    actor.coins = row.Int(5);
    if (withSession) {
        actor.sessionHash = row.Text(6);
        actor.coinsView = row.Int(7);
    }
    return actor;
}

std::optional<Actor> FindNamed(Transaction& tx, Named named, std::string_view value) {
    static constexpr std::string_view kBase =
        "SELECT id, login, nick, status, clan_id, coins FROM accounts WHERE ";
    std::optional<SqlRow> row;
    switch (named) {
        case Named::ById: {
            auto id = ParseInt(value);
            if (!id) return std::nullopt;
            row = tx.One(std::string(kBase) + "id = ?", {*id});
            break;
        }
        case Named::ByLogin:
            row = tx.One(std::string(kBase) + "lower(login) = lower(?)", {value});
            break;
        case Named::ByNick:
            row = tx.One(std::string(kBase) + "lower(nick) = lower(?)", {value});
            break;
    }
    if (!row) return std::nullopt;
    return ReadActor(*row, false);
}

bool SameAccount(const Actor& actor, Named named, std::string_view value) {
    switch (named) {
        case Named::ById:
            return ParseInt(value) == actor.id;
        case Named::ByLogin:
            return AsciiLower(value) == AsciiLower(actor.login);
        case Named::ByNick:
            return AsciiLower(value) == AsciiLower(actor.nick);
    }
    return false;
}

}  // namespace

// Looks the session up by the digest of the sent token, because the table holds digests and not
// tokens. A ban is not checked here, so a caller that changes data has to test IsBanned itself, as
// ActFor and ClanActor do.
std::optional<Actor> SessionActor(Transaction& tx, const Context& ctx, std::string& refusal) {
    const auto token = ctx.form.Find("session");
    if (!token) {
        // Where legacy requests are allowed, a missing token leaves the refusal empty, so callers
        // must test the returned optional and not the text.
        refusal = ctx.config().legacyUnsignedRequests ? "" : std::string(kRefuseSession);
        return std::nullopt;
    }
    // The expiry comparison is strict: a session with expires_at 1000 still works at 999 and is
    // refused at 1000.
    auto row = tx.One(kActorColumns, {TokenDigest(*token), ctx.Now()});
    if (!row) {
        refusal = kRefuseSession;
        return std::nullopt;
    }
    return ReadActor(*row, true);
}

// In legacy mode the value selects the account. With a session it is only compared with the
// session's own account, and naming another one is refused whether or not it exists. The ban check
// depends on write, so a banned player can still read.
std::optional<Actor> ActFor(Transaction& tx, const Context& ctx, Named named, std::string_view value,
                            bool write, std::string& refusal) {
    std::optional<Actor> actor;
    if (ctx.Legacy()) {
        actor = FindNamed(tx, named, value);
        if (!actor) {
            refusal = "error: no such account";
            return std::nullopt;
        }
    } else {
        actor = SessionActor(tx, ctx, refusal);
        if (!actor) return std::nullopt;
        if (!SameAccount(*actor, named, value)) {
            refusal = kRefuseNotAllowed;
            return std::nullopt;
        }
    }
    if (write && actor->IsBanned()) {
        refusal = kRefuseBanned;
        return std::nullopt;
    }
    return actor;
}

std::optional<Actor> RequireStaff(Transaction& tx, const Context& ctx, bool adminOnly, std::string& refusal) {
    if (ctx.Legacy()) return Actor{};
    auto actor = SessionActor(tx, ctx, refusal);
    if (!actor) return std::nullopt;
    if (!(adminOnly ? actor->IsAdmin() : actor->IsStaff())) {
        refusal = "error: staff only";
        return std::nullopt;
    }
    return actor;
}

// Returns the raw token, while the row keeps only its digest, so the token cannot be read back
// later. The row belongs to the caller's transaction and counts only once that commits.
std::string CreateSession(Transaction& tx, const Context& ctx, int64_t accountId, int64_t coinsView) {
    const std::string token = RandomToken(32);
    tx.Run("DELETE FROM sessions WHERE account_id = ? AND expires_at <= ?", {accountId, ctx.Now()});
    tx.Run("INSERT INTO sessions (token_hash, account_id, expires_at, coins_view) VALUES (?, ?, ?, ?)",
           {TokenDigest(token), accountId, ctx.Now() + ctx.config().sessionTtl, coinsView});
    // A bounded number of devices per account: the oldest sessions go first.
    tx.Run(
        "DELETE FROM sessions WHERE account_id = ? AND token_hash NOT IN "
        "(SELECT token_hash FROM sessions WHERE account_id = ? ORDER BY expires_at DESC LIMIT ?)",
        {accountId, accountId, kMaxSessionsPerAccount});
    return token;
}

// keepHash is the stored digest, as in Actor::sessionHash. The raw token would match no row, and
// the session meant to be kept would be deleted too.
void DropSessions(Transaction& tx, int64_t accountId, const std::string& keepHash) {
    tx.Run("DELETE FROM sessions WHERE account_id = ? AND token_hash <> ?", {accountId, keepHash});
}

struct Backend::State {
    explicit State(const Config& c)
        : config(c),
          throttle(c.loginLockoutSeconds),
          outbox(c.outboxDir),
          passwords(c.passwordHashConcurrency) {}
    Config config;
    std::unique_ptr<Storage> storage;
    Throttle throttle;
    Outbox outbox;
    PasswordHasher passwords;
    std::string dummyHash;
    std::function<int64_t()> now = SystemNow;  // set by tests before serving, read by every request
};

Backend::Backend() = default;
Backend::~Backend() = default;

std::unique_ptr<Backend> Backend::Create(const Config& config, std::string& error) {
    // libsodium has to be initialised before RandomToken and HashPassword are called below.
    if (!CryptoInit()) {
        error = "libsodium failed to initialise";
        return nullptr;
    }
    if (config.secretKey.empty()) {
        error = "no secret key configured";
        return nullptr;
    }
    std::unique_ptr<Backend> backend(new Backend());
    backend->m_state = std::make_unique<State>(config);
    // At the configured cost, so that checking it takes as long as checking a real one.
    backend->m_state->dummyHash =
        HashPassword(RandomToken(16), {config.passwordOpsLimit, config.passwordMemLimit});
    if (backend->m_state->dummyHash.empty()) {
        error = "cannot hash a password at the configured cost";
        return nullptr;
    }
    StorageOptions options;
    options.poolSize = config.poolSize;
    options.groupWriters = config.groupWriters;
    backend->m_state->storage = Storage::Open(config.database, options, error);
    if (!backend->m_state->storage) return nullptr;
    if (!MigrateSchema(*backend->m_state->storage, error)) return nullptr;
    // Staff accounts named in the config get their role at every start.
    try {
        auto connection = backend->m_state->storage->Acquire();
        Transaction tx(*connection, true);
        // A login without an account matches no row and is passed over without an error, so
        // someone who registers later gets the role at the next start.
        for (const auto& [login, role] : config.staff) {
            tx.Run("UPDATE accounts SET status = ? WHERE lower(login) = lower(?)",
                   {static_cast<int64_t>(role), login});
        }
        tx.Commit();
    } catch (const StorageError& e) {
        error = e.what();
        return nullptr;
    }
    return backend;
}

void Backend::SetClock(std::function<int64_t()> now) {
    m_state->now = std::move(now);
}
int64_t Backend::Now() const {
    return m_state->now();
}
const Config& Backend::GetConfig() const {
    return m_state->config;
}
Storage& Backend::GetStorage() {
    return *m_state->storage;
}
int64_t Backend::PasswordHashesRun() const {
    return m_state->passwords.Runs();
}

bool Backend::IsKnownScript(const std::string& script) {
    for (const auto& route : kRoutes)
        if (route.script == script) return true;
    return false;
}

// Name, method and form are checked in that order before a handler runs. A refusal by the handler
// keeps the handler's own status, which is 200 for Fail, while 404, 405, 400 and 500 are set here.
ScriptReply Backend::Handle(const ScriptRequest& request) {
    const Route* route = nullptr;
    for (const auto& r : kRoutes)
        if (r.script == request.script) route = &r;
    if (!route) return {404, "error: unknown script"};
    if (request.method != route->method) return {405, "error: method not allowed"};

    FormLimits limits;
    limits.maxBody = m_state->config.maxBody;
    FormError formError = FormError::None;
    // The method is a const char*, so one side must be a string_view for the text to be compared
    // and not the pointers. A GET route reads only the query and a POST route only the body.
    auto form = Form::Parse(route->method == std::string_view("GET") ? request.query : request.body, limits,
                            formError);
    if (!form) return {400, std::string("error: ") + FormErrorText(formError)};

    Services services{m_state->config,    *m_state->storage, m_state->throttle, m_state->outbox,
                      m_state->passwords, m_state->now,      m_state->dummyHash};
    Context ctx{services, *form, request.remoteAddr};
    Reply reply;
    std::string failure;
    // Storage errors are caught inside the lambda, so a failing request in a batch records its own
    // failure text instead of throwing into RunBatched.
    auto run = [&] {
        try {
            reply = route->handler(ctx);
        } catch (const StorageError& e) {
            failure = e.what();
        }
    };
    // Quick writes share transactions (no password hashing runs inside them).
    bool committed = true;
    if (IsQuickWrite(request.script, *form)) {
        try {
            committed = m_state->storage->RunBatched(run);
        } catch (const StorageError& e) {  // the batch writer's connection could not be opened
            failure = e.what();
        }
    } else {
        run();
    }
    // The handler fills in its reply before a shared transaction commits, so a success text may
    // already be there when the commit fails. It is dropped here and the client gets 500.
    if (!committed || !failure.empty()) {
        core::LogError(core::Format("backend: {0} failed in storage: {1}", request.script,
                                    failure.empty() ? "commit failed" : failure));
        return {500, "error: storage failure"};
    }
    return {reply.status, std::move(reply.body)};
}

}  // namespace backend
