// Support tickets: players submit, read and close their own; staff list and answer.
#include "platform/core/Format.h"
#include "servers/backend/Scripts.h"
#include "servers/backend/Text.h"

namespace backend {

namespace {

constexpr size_t kMaxTitle = 80;
constexpr size_t kMaxMessage = 2000;
constexpr int64_t kMaxOpenTickets = 5;
constexpr int64_t kStaffListLimit = 100;

Reply Submit(Context& ctx, Transaction& tx, const Actor& actor) {
    const std::string title = CleanFreeText(ctx.Field("title"), kMaxTitle);
    const std::string message = CleanFreeText(ctx.Field("content"), kMaxMessage);
    // Checked after cleaning, so text that cleans down to nothing is refused too.
    if (title.empty() || message.empty()) return Fail("error: title and message are needed");
    // Count and insert share one write transaction, so on SQLite two requests at once cannot both
    // see 4 open tickets and end up with 6.
    const auto open = tx.One("SELECT COUNT(*) FROM tickets WHERE account_id = ? AND closed = 0", {actor.id});
    if (open->Int(0) >= kMaxOpenTickets) return Fail("error: too many open tickets");
    tx.Run("INSERT INTO tickets (account_id, nick, title, message, created_at) VALUES (?, ?, ?, ?, ?)",
           {actor.id, actor.nick, title, message, ctx.Now()});
    tx.Commit();
    return Ok("success");
}

// Shows the open ticket with the highest id; an older one comes up once the newer is closed. A
// NULL reply column reads as empty text.
Reply MyTicket(Transaction& tx, const Actor& actor) {
    auto row = tx.One(
        "SELECT message, reply, id FROM tickets WHERE account_id = ? AND closed = 0 ORDER BY id DESC LIMIT 1",
        {actor.id});
    tx.Commit();
    if (!row) return Fail("no open ticket");
    return Ok(core::Format("reply|{0}|{1}|{2}", row->Text(0), row->Text(1), row->Int(2)));
}

Reply Close(Context& ctx, Transaction& tx, const Actor& actor) {
    auto id = ParseInt(ctx.Field("id"));
    if (!id) return Fail("error: ticket id needed");
    // The account id in the condition is the ownership check: another player's ticket matches no
    // row, just like a closed or missing one.
    const auto result = tx.Run("UPDATE tickets SET closed = 1 WHERE id = ? AND account_id = ? AND closed = 0",
                               {*id, actor.id});
    if (result.affected == 0) return Fail("error: no such open ticket of yours");
    tx.Commit();
    return Ok("success");
}

// No open tickets gives a successful reply with an empty body. Above 100, the ones with the lowest
// ids are left out until newer ones close.
Reply StaffList(Transaction& tx) {
    const auto rows = tx.Run(
        "SELECT title, message, reply, id, nick FROM tickets WHERE closed = 0 ORDER BY id DESC LIMIT ?",
        {kStaffListLimit});
    tx.Commit();
    std::string reply;
    for (const auto& row : rows.rows)
        reply += core::Format("{0}|{1}|{2}|{3}|{4}\n", row.Text(0), row.Text(1), row.Text(2), row.Int(3),
                              row.Text(4));
    return Ok(std::move(reply));
}

Reply StaffAnswer(Context& ctx, Transaction& tx) {
    auto id = ParseInt(ctx.Field("id"));
    const std::string answer = CleanFreeText(ctx.Field("reply"), kMaxMessage);
    if (!id || answer.empty()) return Fail("error: ticket id and answer needed");
    // The ticket stays open, which lets MyTicket show the answer to the player; a second answer
    // replaces the first.
    const auto result = tx.Run("UPDATE tickets SET reply = ? WHERE id = ? AND closed = 0", {answer, *id});
    if (result.affected == 0) return Fail("error: no such open ticket");
    tx.Commit();
    return Ok("success");
}

}  // namespace

Reply SupportScript(Context& ctx) {
    const std::string& type = ctx.Field("type");
    const std::string& name = ctx.Field("name");
    if (!ctx.HashMatches({name})) return Fail(kRefuseHash);
    auto connection = ctx.services.storage.Acquire();
    const bool staff = type == "3" || type == "4";
    // Types 2 and 3 just read and take no write lock. An unknown type counts as a write here and
    // is refused at the end, where the destructor rolls back.
    const bool write = type != "2" && type != "3";
    Transaction tx(*connection, write);
    std::string refusal;
    if (staff) {
        if (!RequireStaff(tx, ctx, false, refusal)) return Fail(refusal);
        return type == "3" ? StaffList(tx) : StaffAnswer(ctx, tx);
    }
    auto actor = ActFor(tx, ctx, Named::ByNick, name, write, refusal);
    if (!actor) return Fail(refusal);
    if (type == "1") return Submit(ctx, tx, *actor);
    if (type == "2") return MyTicket(tx, *actor);
    if (type == "5") return Close(ctx, tx, *actor);
    return Fail("error: unknown type");
}

}  // namespace backend
