// Sign-in screen scripts: start-up, sign-in, registration with e-mail activation, password
// change and the two-step password reset.
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "servers/backend/Crypto.h"
#include "servers/backend/Guards.h"
#include "servers/backend/Outbox.h"
#include "servers/backend/PasswordHasher.h"
#include "servers/backend/Scripts.h"
#include "servers/backend/Text.h"

namespace backend {

namespace {

// Error codes the client maps to its messages.
constexpr int kUserNotExist = 1;
constexpr int kPasswordIncorrect = 2;
// Sent when either the login or the nick is taken.
constexpr int kUserAlreadyRegister = 3;
constexpr int kInvalidEmail = 4;
constexpr int kEmailExist = 5;
constexpr int kEmailNotSend = 6;
// Sent only after the password or platform code was proven.
constexpr int kNotActive = 7;
// Used by the password change and by step 2 of the reset; sign-in answers kUserNotExist instead.
constexpr int kUserNotFound = 8;
constexpr int kUserAndEmailNotFound = 9;
constexpr int kWrongResetKey = 11;  // the key is not the mailed one, or it expired

// Lengths are counted in bytes, not in characters.
constexpr size_t kMaxLogin = 32;
constexpr size_t kMaxNick = 32;
constexpr size_t kMaxPassword = 256;
constexpr size_t kMinPassword = 5;
constexpr size_t kMaxEmail = 254;

// Lower case, because the queries compare lower(login): "Bob" and "BOB" are one account and must
// share one failure counter. The prefix keeps the three kinds of key apart in the one throttle.
std::string AccountKey(std::string_view login) {
    return "account:" + AsciiLower(login);
}
std::string AddressKey(std::string_view addr) {
    return "address:" + std::string(addr);
}
std::string PairKey(std::string_view login, std::string_view addr) {
    return "pair:" + AsciiLower(login) + "|" + std::string(addr);
}

// Nothing but the pair of this account and this address is locked out: anybody may aim
// failures at a login (they are public), or share an address with a guesser. The account and
// the address as a whole are only slowed down, by a few seconds at most.
std::optional<Reply> SignInThrottled(Context& ctx, std::string_view login) {
    const int64_t now = ctx.Now();
    const Config& config = ctx.config();
    Throttle& throttle = ctx.services.throttle;
    // The lock comes first, since its refusal names no waiting time. The delays below are
    // temporary and tell the client how many seconds are left.
    if (throttle.IsLocked(PairKey(login, ctx.remoteAddr), config.loginMaxFailures, now))
        return Fail("error: too many failed sign-ins, try again later");
    // The longer wait counts: 2 s for the account and 5 s for the address give 5 s.
    const int64_t wait =
        std::max(throttle.Delay(AccountKey(login), config.loginMaxFailures, config.loginDelayMaxSeconds, now),
                 throttle.Delay(AddressKey(ctx.remoteAddr), config.addressMaxFailures,
                                config.loginDelayMaxSeconds, now));
    if (wait > 0) return Fail(core::Format("error: too many failed sign-ins, try again in {0} s", wait));
    return std::nullopt;
}

// Feeds the three counters that SignInThrottled reads. An unknown login does not come through
// here; LoginScript then counts the address alone.
void RecordSignInFailure(Context& ctx, std::string_view login) {
    const int64_t now = ctx.Now();
    ctx.services.throttle.RecordFailure(PairKey(login, ctx.remoteAddr), now);
    ctx.services.throttle.RecordFailure(AccountKey(login), now);
    ctx.services.throttle.RecordFailure(AddressKey(ctx.remoteAddr), now);
}

// Returns an empty string when hashing failed, so callers must test for that before they store the
// result.
std::string HashWithGate(Context& ctx, std::string_view password) {
    return ctx.services.passwords.Hash(password,
                                       {ctx.config().passwordOpsLimit, ctx.config().passwordMemLimit});
}

// Nothing when the check could not run at all (the reply then says so, rather than "wrong").
std::optional<bool> VerifyWithGate(Context& ctx, std::string_view password, const std::string& hash) {
    return ctx.services.passwords.Verify(password, hash);
}

constexpr std::string_view kHasherFailed = "error: server busy, try again";

std::string BaseUrl(const Context& ctx) {
    std::string base = ctx.config().publicUrl;
    // Without a configured public URL, links fall back to the address and port the server listens
    // on. The result ends in a slash because callers append a bare file name.
    if (base.empty()) base = "http://" + ctx.config().listen + ":" + std::to_string(ctx.config().port) + "/";
    if (base.back() != '/') base += '/';
    return base;
}

// Both limits are inclusive, so 5 and 256 bytes pass. It applies to new passwords only; sign-in
// does not call it.
bool PasswordAcceptable(std::string_view password) {
    return password.size() >= kMinPassword && password.size() <= kMaxPassword;
}

// A platform code signs in once: the first use is remembered until the code expires.
bool ConsumePlatformCode(Connection& connection, std::string_view code, int64_t now) {
    // The part before the first dot is the expiry time. LoginScript calls this only after the code
    // was verified, so the number can be relied on here.
    const auto expiry = ParseInt(code.substr(0, code.find('.')));
    if (!expiry) return false;
    Transaction tx(connection, true);
    // Expired rows are removed in passing, which keeps the table from growing without end.
    tx.Run("DELETE FROM used_platform_codes WHERE expires_at < ?", {now});
    const auto result =
        tx.Run("INSERT INTO used_platform_codes (code_hash, expires_at) VALUES (?, ?) ON CONFLICT DO NOTHING",
               {TokenDigest(code), *expiry});
    tx.Commit();
    // A second use of the same code hits the existing row, inserts nothing and reports 0 affected
    // rows, which refuses it.
    return result.affected == 1;
}

}  // namespace

Reply InitScript(Context& ctx) {
    return Ok(ctx.remoteAddr + "|" + ctx.config().gameVersion);
}

Reply CreatorScript(Context&) {
    return Fail("error: the server creates its own tables at start");
}

// Signs a player in: throttle, account lookup, proof by password or platform code, then a new
// session and one line of fields separated by bars. The steps before the proof give away as little
// as possible, so their order matters.
Reply LoginScript(Context& ctx) {
    const std::string& name = ctx.Field("name");
    const std::string& password = ctx.Field("password");
    // Registration accepts no such login, so the answer is known without a query.
    if (name.empty() || name.size() > kMaxLogin) return Code(kUserNotExist);
    const int64_t now = ctx.Now();
    Throttle& throttle = ctx.services.throttle;
    if (auto refusal = SignInThrottled(ctx, name)) return *refusal;

    auto connection = ctx.services.storage.Acquire();
    std::optional<SqlRow> row;
    {
        // This read transaction ends before the password check, which is slow and should not keep
        // it open.
        Transaction tx(*connection, false);
        row = tx.One(
            "SELECT id, login, nick, pw_hash, active, kills, deaths, score, play_time, status, friends, "
            "coins, ip, "
            "clan_id, purchases, platform FROM accounts WHERE lower(login) = lower(?)",
            {name});
        tx.Commit();
    }
    if (!row) {
        // As long as a wrong password: the reply's timing tells nothing more than its code.
        VerifyWithGate(ctx, password, ctx.services.dummyHash);
        // There is no account to slow down, so the failure counts against the address only.
        throttle.RecordFailure(AddressKey(ctx.remoteAddr), now);
        return Code(kUserNotExist);
    }
    // Columns are read by their position in the SELECT above: 3 is pw_hash, 4 active, 11 coins and
    // 15 platform. Adding a column anywhere but at the end shifts these numbers.
    const int64_t id = row->Int(0);
    const std::string login = row->Text(1);
    bool proven = false;
    if (row->Int(15) != 0) {
        // A platform account: only a fresh code from our platform-identity layer signs it in;
        // its derived password is known to anybody who knows the player's id and name.
        proven = VerifyPlatformAuthCode(ctx.config().platformAuthKey, login, ctx.Field("authcode"), now,
                                        ctx.config().platformCodeMaxLifetime) &&
                 ConsumePlatformCode(*connection, ctx.Field("authcode"), now);
    } else {
        const auto checked = VerifyWithGate(ctx, password, row->Text(3));
        // A check that could not run is not a wrong password, so no failure is recorded.
        if (!checked) return Fail(kHasherFailed);
        proven = *checked;
    }
    if (!proven) {
        RecordSignInFailure(ctx, name);
        return Code(kPasswordIncorrect);
    }
    // Only the pair is cleared. The counters of the account and the address also hold failures
    // from elsewhere, and one good sign-in does not wipe those.
    throttle.Clear(PairKey(name, ctx.remoteAddr));
    // Asked after the proof, so that only somebody who knows the password learns that the account
    // is not active.
    if (row->Int(4) == 0) return Code(kNotActive);

    Transaction tx(*connection, true);
    // The row was read before this update, so the reply below still carries the address of the
    // previous sign-in.
    tx.Run("UPDATE accounts SET ip = ?, last_login = ? WHERE id = ?", {ctx.remoteAddr, now, id});
    const std::string token = CreateSession(tx, ctx, id, row->Int(11));
    std::vector<int64_t> invitations;
    for (const auto& inv :
         tx.Run("SELECT clan_id FROM invitations WHERE account_id = ? ORDER BY id", {id}).rows)
        invitations.push_back(inv.Int(0));
    tx.Commit();

    // The client gets fields by position: login, nick, kills, deaths, score, play time, status,
    // id, friends, coins, ip, clan, invitations, purchases and token. An empty value still takes
    // its place between two bars.
    std::string reply = "success";
    auto add = [&](const std::string& field) {
        reply += "|";
        reply += field;
    };
    add(login);
    add(row->Text(2));
    for (int column : {5, 6, 7, 8, 9}) add(std::to_string(row->Int(column)));
    add(std::to_string(id));
    add(row->Text(10));
    add(std::to_string(row->Int(11)));
    add(row->Text(12));
    add(std::to_string(row->Int(13)));
    std::string invitationText;
    // Each id is followed by a comma, so clans 4 and 9 give "4,9,"; without invitations the field
    // stays empty.
    for (int64_t clan : invitations) invitationText += std::to_string(clan) + ",";
    add(invitationText);
    add(row->Text(14));
    add(token);
    return Ok(std::move(reply));
}

// Creates an account. Input checks and the slow hash come first; the uniqueness checks, the insert
// and the activation mail then share one write transaction.
Reply RegisterScript(Context& ctx) {
    const std::string& name = ctx.Field("name");
    const std::string& password = ctx.Field("password");
    std::string email = ctx.Field("email");
    if (!ctx.HashMatches({name, password})) return Fail(kRefuseHash);
    if (name.size() < 3 || name.size() > kMaxLogin || !IsValidName(name))
        return Fail("error: login name not allowed");
    if (!PasswordAcceptable(password)) return Fail("error: password too short or too long");

    const int64_t now = ctx.Now();
    bool platform = false;
    std::string nick = ctx.Field("nick");
    // Sending a code at all commits the request to the platform path: a bad one is refused rather
    // than treated as an ordinary registration.
    if (ctx.form.Has("authcode")) {
        platform = VerifyPlatformAuthCode(ctx.config().platformAuthKey, name, ctx.Field("authcode"), now,
                                          ctx.config().platformCodeMaxLifetime);
        if (!platform) return Fail("error: platform sign-in code refused");
        // The platform's display name is not typed into our form: make it a valid nick.
        nick = CleanFreeText(nick, kMaxNick);
        for (char& c : nick)
            if (!IsValidName(std::string_view(&c, 1))) c = '_';
    }
    // The cleaned platform nick has to pass this check too.
    if (nick.size() > kMaxNick || !IsValidName(nick)) return Fail("error: nick name not allowed");
    // Platform accounts are active from the start and need no mail.
    const bool verify = ctx.config().emailVerification && !platform;
    if (email == "none") email.clear();
    // An overlong address is refused in either mode. A malformed one is refused only when mail
    // must reach it; otherwise the account is made without it.
    if (email.size() > kMaxEmail) return Code(kInvalidEmail);
    if (verify && !IsValidEmail(email)) return Code(kInvalidEmail);
    if (!email.empty() && !IsValidEmail(email)) email.clear();  // unverified, unusable: keep none

    // Hashed before the write transaction opens, so that other writers do not wait for it.
    const std::string hash = HashWithGate(ctx, password);
    if (hash.empty()) return Fail(kHasherFailed);

    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, true);
    // Checked in the transaction that inserts, so no other registration can take the name in
    // between. Case is ignored, as at sign-in.
    if (tx.One("SELECT id FROM accounts WHERE lower(login) = lower(?) OR lower(nick) = lower(?)",
               {name, nick}))
        return Code(kUserAlreadyRegister);
    if (!email.empty() && !ctx.config().multiEmail &&
        tx.One("SELECT id FROM accounts WHERE lower(email) = lower(?)", {email}))
        return Code(kEmailExist);

    int64_t status = kStatusNormal;
    // Looked up in lower case, so staff names in the configuration must be lower case to match.
    if (auto it = ctx.config().staff.find(AsciiLower(name)); it != ctx.config().staff.end())
        status = static_cast<int64_t>(it->second);
    std::string activation;
    if (verify) activation = RandomToken(24);
    // Only the digest of the activation token is stored. Accounts that need no activation get
    // active = 1 and a NULL verify_hash.
    tx.Run(
        "INSERT INTO accounts (login, nick, pw_hash, email, active, verify_hash, coins, status, ip, "
        "created_at, "
        "platform) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {name, nick, hash, email, verify ? 0 : 1, verify ? SqlValue(TokenDigest(activation)) : SqlValue(),
         ctx.config().initialCoins, status, ctx.remoteAddr, now, platform ? 1 : 0});
    if (verify) {
        const std::string link = BaseUrl(ctx) + "kx_Activate.php?token=" + activation;
        const std::string body =
            core::Format("Hello {0},\r\n\r\nopen this link to activate your account:\r\n{1}\r\n", nick, link);
        // Sent before the commit: if the mail fails, the insert is not committed and the name
        // stays free for another try.
        if (!ctx.services.outbox.Send(email, "Activate your account", body, now)) return Code(kEmailNotSend);
    }
    tx.Commit();
    core::LogMessage(core::Format("backend: registered account {0}", name));
    return Ok("success");
}

Reply ActivateScript(Context& ctx) {
    const std::string& token = ctx.Field("token");
    if (token.empty()) return Fail("This activation link is not valid.");
    auto connection = ctx.services.storage.Acquire();
    Transaction tx(*connection, true);
    // The update finds the account by digest and clears the digest in the same statement, so a
    // link works once and a second visit changes no row.
    const auto result = tx.Run("UPDATE accounts SET active = 1, verify_hash = NULL WHERE verify_hash = ?",
                               {TokenDigest(token)});
    tx.Commit();
    if (result.affected == 0) return Fail("This activation link is not valid or was used already.");
    return Ok("Your account is active. You can sign in now.");
}

// Changes the password of a signed-in player, who must also prove the old one. Reading, hashing
// and writing are separate steps, so that no transaction is open during the slow hashing.
Reply ChangePasswordScript(Context& ctx) {
    const std::string& id = ctx.Field("id");
    const std::string& newPassword = ctx.Field("newpassword");
    if (!ctx.HashMatches({id})) return Fail(kRefuseHash);
    auto connection = ctx.services.storage.Acquire();
    std::optional<Actor> actor;
    std::string storedHash;
    {
        Transaction tx(*connection, false);
        std::string refusal;
        actor = ActFor(tx, ctx, Named::ById, id, true, refusal);
        // A ban is reported as such; other refusals look like an unknown account.
        if (!actor) return refusal == kRefuseBanned ? Fail(refusal) : Code(kUserNotFound);
        // ActFor found the account in this same transaction, so the row is expected to exist and
        // is read without a test.
        storedHash = tx.One("SELECT pw_hash FROM accounts WHERE id = ?", {actor->id})->Text(0);
        tx.Commit();
    }
    // Uses the same counters as sign-in, so guesses at the old password add up across both
    // scripts.
    if (auto refusal = SignInThrottled(ctx, actor->login)) return *refusal;
    const auto checked = VerifyWithGate(ctx, ctx.Field("password"), storedHash);
    if (!checked) return Fail(kHasherFailed);
    if (!*checked) {
        RecordSignInFailure(ctx, actor->login);
        return Code(kPasswordIncorrect);
    }
    if (!PasswordAcceptable(newPassword)) return Fail("error: new password too short or too long");
    const std::string hash = HashWithGate(ctx, newPassword);
    if (hash.empty()) return Fail(kHasherFailed);
    Transaction tx(*connection, true);
    tx.Run("UPDATE accounts SET pw_hash = ? WHERE id = ?", {hash, actor->id});
    // Other devices signed in with the old password have to sign in again.
    DropSessions(tx, actor->id, actor->sessionHash);
    tx.Commit();
    return Ok("success");
}

// Resets a forgotten password in two requests: step 1 mails a key, step 2 trades that key for a
// new password. What links them is reset_hash, reset_expiry and reset_attempts in the account row.
Reply ResetPasswordScript(Context& ctx) {
    const std::string& name = ctx.Field("name");
    const std::string& step = ctx.Field("step");
    const int64_t now = ctx.Now();
    auto connection = ctx.services.storage.Acquire();

    if (step == "1") {
        const std::string& email = ctx.Field("email");
        if (!ctx.HashMatches({email})) return Fail(kRefuseHash);
        if (email.empty() || name.empty()) return Code(kUserAndEmailNotFound);
        Transaction tx(*connection, true);
        // Login and address must belong to the same account. Platform accounts are left out, since
        // they do not sign in by password.
        auto row = tx.One(
            "SELECT id, nick FROM accounts WHERE lower(login) = lower(?) AND lower(email) = lower(?) AND "
            "platform = 0",
            {name, email});
        if (!row) return Code(kUserAndEmailNotFound);
        // The key is ours, not the client's: only the mailbox owner learns it.
        const std::string key = "ZT-" + RandomKey(8);
        // A new key replaces the one before it and starts the attempt count afresh.
        tx.Run("UPDATE accounts SET reset_hash = ?, reset_expiry = ?, reset_attempts = 0 WHERE id = ?",
               {TokenDigest(key), now + ctx.config().resetKeyTtl, row->Int(0)});
        // The lifetime is kept in seconds and mailed in whole minutes: 900 becomes 15.
        const std::string body = core::Format(
            "Hello {0},\r\n\r\nyour password reset key is: {1}\r\nIt is valid for {2} minutes.\r\n",
            row->Text(1), key, ctx.config().resetKeyTtl / 60);
        // As in registration, a failed mail returns before the commit, so an earlier key stays in
        // force.
        if (!ctx.services.outbox.Send(email, "Your password reset key", body, now))
            return Code(kEmailNotSend);
        tx.Commit();
        return Ok("success");
    }
    if (step == "2") {
        if (!ctx.HashMatches({name})) return Fail(kRefuseHash);
        const std::string& password = ctx.Field("password");
        Transaction tx(*connection, true);
        auto row = tx.One(
            "SELECT id, reset_hash, reset_expiry, reset_attempts FROM accounts WHERE lower(login) = lower(?)",
            {name});
        if (!row) return Code(kUserNotFound);
        const int64_t id = row->Int(0);
        // No key was asked for, it expired, or its attempts are used up. All three get the same
        // reply as a wrong key, and the stored digest is dropped. A key still works in the very
        // second it expires.
        if (row->IsNull(1) || row->Int(2) < now || row->Int(3) >= ctx.config().resetMaxAttempts) {
            tx.Run("UPDATE accounts SET reset_hash = NULL WHERE id = ?", {id});
            tx.Commit();
            return Code(kWrongResetKey);
        }
        if (!SafeEquals(TokenDigest(ctx.Field("key")), row->Text(1))) {
            // The count has to be committed although the request fails, or the limit would never
            // be reached. With a limit of 5, a sixth try is refused even with the right key.
            tx.Run("UPDATE accounts SET reset_attempts = reset_attempts + 1 WHERE id = ?", {id});
            tx.Commit();
            return Code(kWrongResetKey);
        }
        // Asked after the key check, and without touching the key, so the player can try again
        // with a better password at no cost in attempts.
        if (!PasswordAcceptable(password)) return Fail("error: new password too short or too long");
        tx.Commit();  // the hash below takes a while; hold no write lock meanwhile
        const std::string hash = HashWithGate(ctx, password);
        if (hash.empty()) return Fail(kHasherFailed);
        Transaction write(*connection, true);
        // Clears the key in the same statement that checks it is still the one verified.
        const auto result = write.Run(
            "UPDATE accounts SET pw_hash = ?, reset_hash = NULL, reset_attempts = 0, active = 1 "
            "WHERE id = ? AND reset_hash = ?",
            {hash, id, row->Text(1)});
        // Another request used or replaced the key while this one was hashing, so the password
        // stays as that request left it.
        if (result.affected == 0) return Code(kWrongResetKey);
        DropSessions(write, id, "");
        write.Commit();
        // The owner has proven access to the mailbox, so old failures no longer slow this login
        // down. The address keeps its own count.
        ctx.services.throttle.Clear(AccountKey(name));
        ctx.services.throttle.Clear(PairKey(name, ctx.remoteAddr));
        return Ok("success");
    }
    return Fail("error: unknown step");
}

}  // namespace backend
