/*
 * Defines the messages between client and service as a table of argument lists and turns messages
 * into bytes and back against it. Both encoding and decoding look up the entry by direction and
 * code and test every argument with the same ArgFits, so the two sides agree on what is
 * acceptable. A message is its code byte, a count and that many values. The Into variants do the
 * same work in buffers the caller keeps. The stream time functions pack a server time into a
 * wrapping stamp and recover it.
 */
#include "platform/net/Protocol.h"

#include <array>
#include <cmath>

#include "platform/net/StreamRecord.h"

namespace net {

namespace {

using VT = ValueType;
constexpr int64_t kI32Min = INT32_MIN;
constexpr int64_t kI32Max = INT32_MAX;

// The limit is in bytes, as the size of the string is compared, and 0 would mean no limit.
constexpr ArgSpec Str(const char* name, uint32_t max, bool optional = false) {
    return {name, VT::String, optional, max, 0, 0};
}
// Without explicit bounds the full 32-bit range is allowed. The bounds are held as int64_t, so
// comparing with them cannot overflow.
constexpr ArgSpec Int(const char* name, int64_t min = kI32Min, int64_t max = kI32Max, bool optional = false) {
    return {name, VT::Int32, optional, 0, min, max};
}
// Only an upper bound is needed, as a byte cannot be negative.
constexpr ArgSpec Byte(const char* name, int64_t max = 255, bool optional = false) {
    return {name, VT::Byte, optional, 0, 0, max};
}
constexpr ArgSpec Bool(const char* name, bool optional = false) {
    return {name, VT::Bool, optional, 0, 0, 0};
}
constexpr ArgSpec Dbl(const char* name) {
    return {name, VT::Double, false, 0, 0, 0};
}
// Limits the entries of the outer table only; tables nested in its values are bounded by the
// CodecLimits.
constexpr ArgSpec Tbl(const char* name, uint32_t max, bool optional = false) {
    return {name, VT::Table, optional, max, 0, 0};
}
constexpr ArgSpec Arr(const char* name, uint32_t max, bool optional = false) {
    return {name, VT::Array, optional, max, 0, 0};
}
// Nil as the expected type stands for "any type" in ArgFits, and because the argument is optional
// a nil value passes as well.
constexpr ArgSpec Any(const char* name) {
    return {name, VT::Nil, true, 0, 0, 0};
}

// Bounds shared by both directions.
constexpr uint32_t kName = 64;       // room names, nicknames, user ids, versions, passwords
constexpr uint32_t kMethod = 64;     // remote-call method names
constexpr uint32_t kTemplate = 128;  // template names
constexpr uint32_t kProps = 256;     // entries of one property write or table
constexpr uint32_t kKeyList = 64;    // published or fixed key lists
constexpr uint32_t kCallArgs = 64;   // remote-call arguments, stream values, instantiate data
constexpr uint32_t kActors = 255;    // actor lists
constexpr uint32_t kFriends = 256;   // friends per query
constexpr uint32_t kRooms = 4096;    // rooms in one list
// The largest target code accepted. A target numbered above Player would be refused in both
// directions until this is raised; kLastReceivers works the same way.
constexpr int64_t kLastTarget = static_cast<int64_t>(RpcTarget::Player);
constexpr int64_t kLastReceivers = static_cast<int64_t>(EventReceivers::MasterClient);
// All the authority flags together, used as the largest value the byte may have.
constexpr int64_t kAllAuthority = authority::kMaster | authority::kOwner | authority::kController;

// Client to service.
constexpr ArgSpec kHello[] = {Str("appVersion", kName), Str("region", kName, true), Str("nickname", kName),
                              Str("userId", kName), Int("protocol")};
constexpr ArgSpec kPing[] = {Dbl("clientTime")};
// The password is optional but not last, so when it is absent an explicit nil is written in its
// place to keep the later arguments in position.
constexpr ArgSpec kCreateRoom[] = {Str("name", kName),
                                   Byte("maxPlayers"),
                                   Bool("isOpen"),
                                   Bool("isVisible"),
                                   Bool("cleanupOnLeave"),
                                   Bool("publishUserId"),
                                   Str("password", kName, true),
                                   Tbl("properties", kProps),
                                   Arr("lobbyKeys", kKeyList),
                                   Arr("fixedKeys", kKeyList)};
// Here the optional password is last: a join without one is sent with a count of 1 and takes no
// bytes for it.
constexpr ArgSpec kJoinRoom[] = {Str("name", kName), Str("password", kName, true)};
constexpr ArgSpec kJoinRandom[] = {Tbl("expected", kProps, true), Byte("maxPlayers", 255, true)};
constexpr ArgSpec kSetRoomProps[] = {Int("writeId"), Tbl("changes", kProps), Tbl("expected", kProps, true)};
constexpr ArgSpec kSetPlayerProps[] = {Int("writeId"), Int("actor", 1), Tbl("changes", kProps),
                                       Tbl("expected", kProps, true)};
// An absent flag is sent as nil, distinct from false. Setting only isVisible sends a nil and the
// value (count 2); setting only isOpen sends one value (count 1).
constexpr ArgSpec kSetRoomFlags[] = {Bool("isOpen", true), Bool("isVisible", true)};
constexpr ArgSpec kSetMaster[] = {Int("actor", 1)};
// targetActor may be 0 and is always required, even for targets that name no single actor.
constexpr ArgSpec kRpc[] = {Int("viewId", 1), Str("method", kMethod), Byte("target", kLastTarget),
                            Int("targetActor", 0), Arr("args", kCallArgs)};
constexpr ArgSpec kInstantiate[] = {Int("viewId", 1),
                                    Str("template", kTemplate),
                                    {"position", VT::Vector3, false, 0, 0, 0},
                                    {"rotation", VT::Quaternion, false, 0, 0, 0},
                                    Bool("roomObject"),
                                    Arr("data", kCallArgs)};
constexpr ArgSpec kDestroy[] = {Int("viewId", 1)};
// The record is binary data carried as a String, which works because the codec does not look at
// the contents of strings. The codec's own maxStringBytes applies to it as well.
constexpr ArgSpec kStream[] = {Int("viewId", 1), Str("record", static_cast<uint32_t>(kMaxRecordBytes))};
// The content may be nil in the middle of the list; it is then written out if targetActors follows
// and left off if nothing does.
constexpr ArgSpec kRaiseEvent[] = {Byte("code"), Any("content"), Byte("receivers", kLastReceivers),
                                   Arr("targetActors", kActors, true)};
constexpr ArgSpec kFindFriends[] = {Arr("userIds", kFriends)};

// Service to client.
constexpr ArgSpec kWelcome[] = {Dbl("serverTime"), Int("connectionId")};
constexpr ArgSpec kRefused[] = {Byte("cause"), Str("text", 256)};
constexpr ArgSpec kPong[] = {Dbl("clientTime"), Dbl("serverTime")};
constexpr ArgSpec kRoomList[] = {Arr("rooms", kRooms)};
constexpr ArgSpec kOperationFailed[] = {Byte("op"), Byte("error")};
// The 0 for properties means no limit from this table, so a room that has gathered more than
// kProps entries over several writes can still be sent, up to the codec's maxCount.
constexpr ArgSpec kJoinedRoom[] = {Str("name", kName),
                                   Int("actor", 1),
                                   Int("master", 0),
                                   Byte("maxPlayers"),
                                   Bool("isOpen"),
                                   Bool("isVisible"),
                                   Bool("cleanupOnLeave"),
                                   Tbl("properties", 0),
                                   Arr("players", kActors),
                                   Arr("lobbyKeys", kKeyList),
                                   Arr("fixedKeys", kKeyList),
                                   Dbl("serverTime")};
constexpr ArgSpec kPlayerJoined[] = {Tbl("player", 8)};
constexpr ArgSpec kPlayerLeft[] = {Int("actor", 1)};
constexpr ArgSpec kMasterChanged[] = {Int("actor", 0)};
// A sender of 0 is accepted here, while kStreamData requires at least 1.
constexpr ArgSpec kRoomPropsChanged[] = {Int("sender", 0), Int("writeId"), Tbl("changes", kProps)};
constexpr ArgSpec kPlayerPropsChanged[] = {Int("sender", 0), Int("writeId"), Int("actor", 1),
                                           Tbl("changes", kProps)};
constexpr ArgSpec kPropsRefused[] = {Int("writeId"), Int("actor", 0), Byte("reason")};
constexpr ArgSpec kRoomFlagsChanged[] = {Bool("isOpen"), Bool("isVisible")};
constexpr ArgSpec kRpcCall[] = {Int("sender", 0),       Int("viewId", 1),  Str("method", kMethod),
                                Arr("args", kCallArgs), Dbl("serverTime"), Byte("authority", kAllAuthority)};
constexpr ArgSpec kInstantiated[] = {Int("creator", 1),
                                     Int("owner", 0),
                                     Int("viewId", 1),
                                     Str("template", kTemplate),
                                     {"position", VT::Vector3, false, 0, 0, 0},
                                     {"rotation", VT::Quaternion, false, 0, 0, 0},
                                     Arr("data", kCallArgs),
                                     Dbl("serverTime")};
constexpr ArgSpec kDestroyed[] = {Int("viewId", 1), Int("sender", 0)};
// The range of `time` is exactly what StreamTimeStamp can produce.
constexpr ArgSpec kStreamData[] = {Int("sender", 1), Int("viewId", 1),
                                   Str("record", static_cast<uint32_t>(kMaxRecordBytes)),
                                   Int("time", 0, kStreamTimeModulo - 1)};
constexpr ArgSpec kEvent[] = {Int("sender", 0), Byte("code"), Any("content"), Dbl("serverTime")};
constexpr ArgSpec kFriendsResult[] = {Arr("friends", kFriends)};

// Turns the enums into the raw code byte of the table; the two overloads let the rows for both
// directions look alike.
constexpr uint8_t C(Op op) {
    return static_cast<uint8_t>(op);
}
constexpr uint8_t C(Ev ev) {
    return static_cast<uint8_t>(ev);
}
// Short names to keep each table row on one line.
constexpr Direction S = Direction::ToService;
constexpr Direction K = Direction::ToClient;
constexpr Channel R = Channel::Reliable;
constexpr Channel U = Channel::Unreliable;

// A message can be encoded or decoded only if it has a row here. The order of rows is free, and
// the same code may be used once per direction, since lookups compare both. Rows with {} take no
// arguments and encode to two bytes: the code and a count of 0. The two stream messages are the
// only ones on the unreliable channel.
const MessageSpec kMessages[] = {
    {C(Op::Hello), "Hello", S, R, kHello},
    {C(Op::Ping), "Ping", S, R, kPing},
    {C(Op::JoinLobby), "JoinLobby", S, R, {}},
    {C(Op::LeaveLobby), "LeaveLobby", S, R, {}},
    {C(Op::CreateRoom), "CreateRoom", S, R, kCreateRoom},
    {C(Op::JoinRoom), "JoinRoom", S, R, kJoinRoom},
    {C(Op::JoinRandomRoom), "JoinRandomRoom", S, R, kJoinRandom},
    {C(Op::LeaveRoom), "LeaveRoom", S, R, {}},
    {C(Op::SetRoomProperties), "SetRoomProperties", S, R, kSetRoomProps},
    {C(Op::SetPlayerProperties), "SetPlayerProperties", S, R, kSetPlayerProps},
    {C(Op::SetRoomFlags), "SetRoomFlags", S, R, kSetRoomFlags},
    {C(Op::SetMasterClient), "SetMasterClient", S, R, kSetMaster},
    {C(Op::Rpc), "Rpc", S, R, kRpc},
    {C(Op::Instantiate), "Instantiate", S, R, kInstantiate},
    {C(Op::Destroy), "Destroy", S, R, kDestroy},
    {C(Op::Stream), "Stream", S, U, kStream},
    {C(Op::RaiseEvent), "RaiseEvent", S, R, kRaiseEvent},
    {C(Op::FindFriends), "FindFriends", S, R, kFindFriends},

    {C(Ev::Welcome), "Welcome", K, R, kWelcome},
    {C(Ev::Refused), "Refused", K, R, kRefused},
    {C(Ev::Pong), "Pong", K, R, kPong},
    {C(Ev::JoinedLobby), "JoinedLobby", K, R, {}},
    {C(Ev::LeftLobby), "LeftLobby", K, R, {}},
    {C(Ev::RoomList), "RoomList", K, R, kRoomList},
    {C(Ev::OperationFailed), "OperationFailed", K, R, kOperationFailed},
    {C(Ev::JoinedRoom), "JoinedRoom", K, R, kJoinedRoom},
    {C(Ev::LeftRoom), "LeftRoom", K, R, {}},
    {C(Ev::PlayerJoined), "PlayerJoined", K, R, kPlayerJoined},
    {C(Ev::PlayerLeft), "PlayerLeft", K, R, kPlayerLeft},
    {C(Ev::MasterChanged), "MasterChanged", K, R, kMasterChanged},
    {C(Ev::RoomPropertiesChanged), "RoomPropertiesChanged", K, R, kRoomPropsChanged},
    {C(Ev::PlayerPropertiesChanged), "PlayerPropertiesChanged", K, R, kPlayerPropsChanged},
    {C(Ev::PropertiesRefused), "PropertiesRefused", K, R, kPropsRefused},
    {C(Ev::RoomFlagsChanged), "RoomFlagsChanged", K, R, kRoomFlagsChanged},
    {C(Ev::RpcCall), "RpcCall", K, R, kRpcCall},
    {C(Ev::Instantiated), "Instantiated", K, R, kInstantiated},
    {C(Ev::Destroyed), "Destroyed", K, R, kDestroyed},
    {C(Ev::StreamData), "StreamData", K, U, kStreamData},
    {C(Ev::Event), "Event", K, R, kEvent},
    {C(Ev::FriendsResult), "FriendsResult", K, R, kFriendsResult},
};

}  // namespace

// Rounds to whole milliseconds and wraps: 12.5 seconds gives 12500 if the modulo is larger than
// that, and a time of exactly one modulo gives 0. Negative times count as 0, as % would otherwise
// give a negative stamp, which the argument range refuses.
int32_t StreamTimeStamp(double serverTime) {
    auto ms = static_cast<int64_t>(std::llround(std::max(0.0, serverTime) * 1000.0));
    return static_cast<int32_t>(ms % kStreamTimeModulo);
}

// Finds the time with this stamp that lies closest to nearServerTime, which is right as long as
// the two are less than half a modulo apart. Were the modulo 10000, stamp 9900 near 20.1 seconds
// would start at 20000 + 9900 = 29900 and then try 19900 and 39900; 19900 is only 200 ms away, so
// the result is 19.9.
double StreamTimeFrom(int32_t stamp, double nearServerTime) {
    double nearMs = nearServerTime * 1000.0;
    double base = std::floor(nearMs / kStreamTimeModulo) * kStreamTimeModulo;
    double best = base + stamp;
    // One wrap to either side is enough because `base` is the start of the period that
    // nearServerTime is in. Both candidates are worked out before `best` changes.
    for (double candidate : {best - kStreamTimeModulo, best + kStreamTimeModulo}) {
        if (std::fabs(candidate - nearMs) < std::fabs(best - nearMs)) best = candidate;
    }
    return best / 1000.0;
}

namespace {

// The one place where an argument is checked against its spec. It looks at the value itself and
// not inside arrays or tables, so the types of their elements are for the receiver to check.
bool ArgFits(const ArgSpec& spec, const Value& v) {
    // Comes first so that the accessors below meet only values of the right type. A required
    // argument that is missing arrives here as nil and fails.
    if (v.IsNil()) return spec.optional;
    if (spec.type == VT::Nil) return true;
    // Types must match exactly with no conversion: an Int32 of 5 does not fit a Byte argument.
    if (v.Type() != spec.type) return false;
    switch (spec.type) {
        case VT::Byte:
            return *v.AsByte() <= spec.maxInt;
        case VT::Int32:
            return *v.AsInt() >= spec.minInt && *v.AsInt() <= spec.maxInt;
        case VT::String:
            return spec.maxLength == 0 || v.AsString()->size() <= spec.maxLength;
        case VT::Array:
            return spec.maxLength == 0 || v.AsArray()->size() <= spec.maxLength;
        case VT::Table:
            return spec.maxLength == 0 || v.AsTable()->Size() <= spec.maxLength;
        // Bool, Double, Vector3 and Quaternion have no range to check here.
        default:
            return true;
    }
}

}  // namespace

// Returns string literals, so the pointer stays valid and must not be freed.
const char* DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "None";
        case DisconnectCause::DisconnectByClient:
            return "DisconnectByClient";
        case DisconnectCause::InvalidVersion:
            return "InvalidVersion";
        case DisconnectCause::ConnectFailed:
            return "ConnectFailed";
        case DisconnectCause::ClientTimeout:
            return "ClientTimeout";
        case DisconnectCause::ServerTimeout:
            return "ServerTimeout";
        case DisconnectCause::DisconnectByServer:
            return "DisconnectByServer";
        case DisconnectCause::ProtocolViolation:
            return "ProtocolViolation";
        case DisconnectCause::ServerFull:
            return "ServerFull";
    }
    // Reached when a number cast to the enum matches no case. With no default in the switch, a
    // compiler can warn about an enumerator left out.
    return "Unknown";
}

// None gives an empty text and not a null pointer, so the result can be printed without a check.
const char* OperationErrorText(OperationError error) {
    switch (error) {
        case OperationError::None:
            return "";
        case OperationError::RoomNotFound:
            return "Game does not exist";
        case OperationError::RoomFull:
            return "Game full";
        case OperationError::RoomClosed:
            return "Game closed";
        case OperationError::WrongPassword:
            return "Wrong room password";
        case OperationError::NoMatchFound:
            return "No match found";
        case OperationError::RoomNameTaken:
            return "A game with this name already exists";
        case OperationError::InvalidRequest:
            return "Invalid request";
        case OperationError::AlreadyInRoom:
            return "Already in a room";
        case OperationError::NotInRoom:
            return "Not in a room";
        case OperationError::ServerBusy:
            return "The server is too busy for more games";
        case OperationError::BufferFull:
            return "The game keeps no more for players who join later";
    }
    return "Unknown error";
}

const char* RefuseReasonText(RefuseReason reason) {
    switch (reason) {
        case RefuseReason::ExpectedValueMismatch:
            return "expected values differ";
        case RefuseReason::FixedKey:
            return "key is fixed at creation";
        case RefuseReason::NotOwnPlayer:
            return "only the player itself may write its properties";
        case RefuseReason::UnknownPlayer:
            return "no such player in the room";
        case RefuseReason::TooLarge:
            return "too many keys or values nested too deep";
    }
    // As in the functions above, a reason outside the known ones still gets a text.
    return "unknown";
}

// The span views a static table and stays valid for the whole run.
std::span<const MessageSpec> AllMessageSpecs() {
    return kMessages;
}

// A linear search, short enough for a table of this size. Callers must handle the null result: a
// code read from the wire may be unknown or belong to the other direction.
const MessageSpec* FindMessageSpec(Direction direction, uint8_t code) {
    for (const MessageSpec& m : kMessages) {
        if (m.code == code && m.direction == direction) return &m;
    }
    return nullptr;
}

// Arguments are given by position. Fewer than the spec lists are allowed if the missing ones are
// optional: JoinRoom with only a name is padded to two values, passes the check and is written as
// the code, a count of 1 and the name.
std::optional<std::vector<uint8_t>> EncodeMessage(Direction direction, uint8_t code, std::vector<Value> args,
                                                  const CodecLimits& limits) {
    const MessageSpec* spec = FindMessageSpec(direction, code);
    if (!spec || args.size() > spec->args.size()) return std::nullopt;
    // Pads with nil, so the loop below also catches required arguments the caller left out.
    args.resize(spec->args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (!ArgFits(spec->args[i], args[i])) return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(32);
    ByteWriter w(bytes);
    w.U8(code);
    // Trailing nils are left out: they decode as absent optional arguments.
    size_t count = args.size();
    while (count > 0 && args[count - 1].IsNil()) --count;
    // Written after trimming, since the reader uses it to know how many values follow.
    w.VarU64(count);
    for (size_t i = 0; i < count; ++i) {
        if (!EncodeValue(w, args[i], limits)) return std::nullopt;
    }
    // The size is known only after encoding. DecodeMessage applies the same limit, so a larger
    // message would be refused by the receiver anyway.
    if (bytes.size() > kMaxMessageBytes) return std::nullopt;
    return bytes;
}

// The enum type fixes the direction, so an Op cannot be encoded as a message to the client by
// mistake.
std::optional<std::vector<uint8_t>> EncodeMessage(Op op, std::vector<Value> args, const CodecLimits& limits) {
    return EncodeMessage(Direction::ToService, static_cast<uint8_t>(op), std::move(args), limits);
}

std::optional<std::vector<uint8_t>> EncodeMessage(Ev ev, std::vector<Value> args, const CodecLimits& limits) {
    return EncodeMessage(Direction::ToClient, static_cast<uint8_t>(ev), std::move(args), limits);
}

// Returns a message only if the whole buffer was used and each argument fits its spec, so callers
// can read the arguments without checking their types or ranges again.
std::optional<Message> DecodeMessage(Direction direction, std::span<const uint8_t> bytes,
                                     const CodecLimits& limits) {
    if (bytes.size() > kMaxMessageBytes) return std::nullopt;
    ByteReader r(bytes);
    Message m;
    uint64_t count = 0;
    if (!r.U8(m.code) || !r.VarU64(count)) return std::nullopt;
    const MessageSpec* spec = FindMessageSpec(direction, m.code);
    // The count comes from the wire and is compared with the spec before it drives the loop that
    // writes into m.args.
    if (!spec || count > spec->args.size()) return std::nullopt;
    // Sized to the spec and not to the count, so any listed argument can be indexed; those not
    // sent stay nil.
    m.args.resize(spec->args.size());
    for (size_t i = 0; i < count; ++i) {
        auto v = DecodeValue(r, limits);
        if (!v) return std::nullopt;
        m.args[i] = std::move(*v);
    }
    // Bytes after the last value mean the two sides disagree about the format, so the message is
    // refused.
    if (!r.AtEnd()) return std::nullopt;
    // Runs over the whole spec and not just the values received, which is how a missing required
    // argument is found.
    for (size_t i = 0; i < m.args.size(); ++i) {
        if (!ArgFits(spec->args[i], m.args[i])) return std::nullopt;
    }
    return m;
}

// Works like EncodeMessage but takes pointers, so values need not be copied or moved, and writes
// into a buffer whose capacity is reused. `out` is untouched if the arguments do not fit, but
// after a failure while encoding it holds a partial message, so use it only when the result is
// true.
bool EncodeMessageInto(Direction direction, uint8_t code, std::span<const Value* const> args,
                       std::vector<uint8_t>& out, const CodecLimits& limits) {
    // Static because the lambda returns a reference to it.
    static const Value kNil;
    const MessageSpec* spec = FindMessageSpec(direction, code);
    if (!spec || args.size() > spec->args.size()) return false;
    // A null pointer and an index past the end both read as nil, so callers can leave out an
    // optional argument in the middle by passing null.
    auto arg = [&](size_t i) -> const Value& { return i < args.size() && args[i] ? *args[i] : kNil; };
    for (size_t i = 0; i < spec->args.size(); ++i) {
        if (!ArgFits(spec->args[i], arg(i))) return false;
    }
    // Cleared only after the checks; the writer appends, so old contents would otherwise stay in
    // front.
    out.clear();
    ByteWriter w(out);
    w.U8(code);
    // Trailing nils are left out: they decode as absent optional arguments.
    size_t count = args.size();
    while (count > 0 && arg(count - 1).IsNil()) --count;
    w.VarU64(count);
    for (size_t i = 0; i < count; ++i) {
        if (!EncodeValue(w, arg(i), limits)) return false;
    }
    return out.size() <= kMaxMessageBytes;
}

// Decodes over the previous contents of `m`, so passing the same Message again reuses its memory.
// When it returns false, `m` may hold a mix of old and new values and must not be read.
bool DecodeMessageInto(Direction direction, std::span<const uint8_t> bytes, Message& m,
                       const CodecLimits& limits) {
    if (bytes.size() > kMaxMessageBytes) return false;
    ByteReader r(bytes);
    uint64_t count = 0;
    if (!r.U8(m.code) || !r.VarU64(count)) return false;
    const MessageSpec* spec = FindMessageSpec(direction, m.code);
    if (!spec || count > spec->args.size()) return false;
    m.args.resize(spec->args.size());
    for (size_t i = 0; i < m.args.size(); ++i) {
        if (i >= count) {
            // Clears what an earlier message left in this place. Without it, an optional argument
            // absent from this message would appear with the old value.
            m.args[i] = Value();
        } else if (!DecodeValueInto(r, m.args[i], limits)) {
            return false;
        }
    }
    if (!r.AtEnd()) return false;
    // Checked after all values are read, as in DecodeMessage, so both functions accept the same
    // messages.
    for (size_t i = 0; i < m.args.size(); ++i) {
        if (!ArgFits(spec->args[i], m.args[i])) return false;
    }
    return true;
}

}  // namespace net
