#pragma once
// The room protocol, declared once: every message between a client and the room service, its
// direction, channel and argument list with types and bounds. The client and the service both
// encode and decode through this table, so a message that passes DecodeMessage has the declared
// shape and the handlers read its arguments by index without further type checks.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/net/Codec.h"
#include "platform/net/Value.h"

namespace net {

// No message may be longer; the wires refuse to assemble longer packets.
inline constexpr size_t kMaxMessageBytes = 1u << 20;

// Bumped whenever a message changes shape; a client of another protocol is refused at connect.
inline constexpr int32_t kProtocolVersion = 3;

// View ids: each actor allocates from its own block (actor * kViewIdsPerActor + 1 ...), and the
// block of actor 0 (ids 1 .. kViewIdsPerActor - 1) belongs to views placed in scene files.
inline constexpr int32_t kViewIdsPerActor = 100000;
inline int32_t ViewIdBlockOwner(int32_t viewId) {
    return viewId / kViewIdsPerActor;
}
inline bool IsSceneViewId(int32_t viewId) {
    return viewId > 0 && viewId < kViewIdsPerActor;
}

// Stream records carry the service time as milliseconds modulo this (a 3-byte varint at most);
// the receiver takes the instant nearest its own estimate of service time.
inline constexpr int32_t kStreamTimeModulo = 1 << 20;
int32_t StreamTimeStamp(double serverTime);
double StreamTimeFrom(int32_t stamp, double nearServerTime);

enum class Channel : uint8_t {
    Reliable = 0,    // ordered, every message arrives: operations, calls, events
    Unreliable = 1,  // sequenced, may be lost, never older after newer: state streams
};

enum class Direction : uint8_t { ToService, ToClient };

// Client to service.
enum class Op : uint8_t {
    Hello = 1,
    Ping,
    JoinLobby,
    LeaveLobby,
    CreateRoom,
    JoinRoom,
    JoinRandomRoom,
    LeaveRoom,
    SetRoomProperties,
    SetPlayerProperties,
    SetRoomFlags,
    SetMasterClient,
    Rpc,
    Instantiate,
    Destroy,
    Stream,
    RaiseEvent,
    FindFriends,
};

// Service to client.
enum class Ev : uint8_t {
    Welcome = 101,
    Refused,
    Pong,
    JoinedLobby,
    LeftLobby,
    RoomList,
    OperationFailed,
    JoinedRoom,
    LeftRoom,
    PlayerJoined,
    PlayerLeft,
    MasterChanged,
    RoomPropertiesChanged,
    PlayerPropertiesChanged,
    PropertiesRefused,
    RoomFlagsChanged,
    RpcCall,
    Instantiated,
    Destroyed,
    StreamData,
    Event,
    FriendsResult,
};

// Who runs a remote call. The sender's own copy (All, AllBuffered, itself as Player, or itself
// as master for MasterClient) runs at once on the sender; the service delivers to the rest.
enum class RpcTarget : uint8_t { All, Others, MasterClient, AllBuffered, OthersBuffered, Player };
inline bool IsBuffered(RpcTarget t) {
    return t == RpcTarget::AllBuffered || t == RpcTarget::OthersBuffered;
}

// What the sender of a call was when the service relayed it, stamped by the service as bits of
// RpcCall's `authority` and kept with a buffered call, so that a replay to a joiner is judged by
// who sent it then, not by who holds the roles now.
namespace authority {
inline constexpr uint8_t kMaster = 1;      // the room's master client
inline constexpr uint8_t kOwner = 2;       // the view's owner
inline constexpr uint8_t kController = 4;  // drives the view: its owner while present, else the master
}  // namespace authority

// Receivers of a custom event when no actor list is given.
enum class EventReceivers : uint8_t { Others, All, MasterClient };

// Why a connection ended or was refused. Names come from DisconnectCauseName.
enum class DisconnectCause : uint8_t {
    None,
    DisconnectByClient,  // the client asked for it
    InvalidVersion,      // app or protocol version not served here
    ConnectFailed,       // no answer to the connect attempt
    ClientTimeout,       // this side heard nothing for too long
    ServerTimeout,       // the service heard nothing for too long
    DisconnectByServer,  // the service closed the connection
    ProtocolViolation,   // too many malformed or forbidden messages
    ServerFull,
};
const char* DisconnectCauseName(DisconnectCause cause);

// Why create, join or join-random failed; texts from OperationErrorText.
enum class OperationError : uint8_t {
    None,
    RoomNotFound,
    RoomFull,
    RoomClosed,
    WrongPassword,
    NoMatchFound,
    RoomNameTaken,
    InvalidRequest,
    AlreadyInRoom,
    NotInRoom,
    ServerBusy,  // the server holds all the memory it may for rooms
    BufferFull,  // the room keeps no more calls or objects for players who join later
};
const char* OperationErrorText(OperationError error);

// Why a property write was refused.
enum class RefuseReason : uint8_t {
    ExpectedValueMismatch = 1,
    FixedKey,
    NotOwnPlayer,
    UnknownPlayer,
    TooLarge
};
const char* RefuseReasonText(RefuseReason reason);

struct ArgSpec {
    const char* name;
    ValueType type;      // Nil: any type
    bool optional;       // may be nil or left out at the end
    uint32_t maxLength;  // strings: bytes; arrays and tables: elements (0: codec limit)
    int64_t minInt;      // integers: inclusive range
    int64_t maxInt;
};

struct MessageSpec {
    uint8_t code;
    const char* name;
    Direction direction;
    Channel channel;
    std::span<const ArgSpec> args;
};

// Nullptr for codes that are not declared for that direction.
const MessageSpec* FindMessageSpec(Direction direction, uint8_t code);
std::span<const MessageSpec> AllMessageSpecs();

struct Message {
    uint8_t code = 0;
    // One entry per declared argument (optional ones left out are nil).
    std::vector<Value> args;

    const Value& Arg(size_t i) const { return args[i]; }
};

// Encodes a message, checking it against its declaration; fails when the code is unknown for
// the direction, an argument has another type or breaks its bound, or a number is not finite.
std::optional<std::vector<uint8_t>> EncodeMessage(Direction direction, uint8_t code, std::vector<Value> args,
                                                  const CodecLimits& limits = {});
std::optional<std::vector<uint8_t>> EncodeMessage(Op op, std::vector<Value> args,
                                                  const CodecLimits& limits = {});
std::optional<std::vector<uint8_t>> EncodeMessage(Ev ev, std::vector<Value> args,
                                                  const CodecLimits& limits = {});

// Decodes and validates one message; std::nullopt for anything malformed or undeclared.
std::optional<Message> DecodeMessage(Direction direction, std::span<const uint8_t> bytes,
                                     const CodecLimits& limits = {});

// The same two into buffers the caller keeps, reusing their memory, so that the per-frame traffic
// (state streams) is encoded and decoded without allocating. The arguments are given by pointer
// (a null pointer is a nil). On failure the buffer or message is unspecified.
bool EncodeMessageInto(Direction direction, uint8_t code, std::span<const Value* const> args,
                       std::vector<uint8_t>& out, const CodecLimits& limits = {});
bool DecodeMessageInto(Direction direction, std::span<const uint8_t> bytes, Message& out,
                       const CodecLimits& limits = {});

// Argument indices, in declaration order.
namespace arg {
enum Hello { HelloAppVersion, HelloRegion, HelloNickname, HelloUserId, HelloProtocol };
enum Ping { PingClientTime };
enum CreateRoom {
    CreateName,
    CreateMaxPlayers,
    CreateIsOpen,
    CreateIsVisible,
    CreateCleanupOnLeave,
    CreatePublishUserId,
    CreatePassword,
    CreateProperties,
    CreateLobbyKeys,
    CreateFixedKeys,
};
enum JoinRoom { JoinName, JoinPassword };
enum JoinRandomRoom { RandomExpected, RandomMaxPlayers };
enum SetRoomProperties { RoomPropsWriteId, RoomPropsChanges, RoomPropsExpected };
enum SetPlayerProperties { PlayerPropsWriteId, PlayerPropsActor, PlayerPropsChanges, PlayerPropsExpected };
enum SetRoomFlags { FlagsIsOpen, FlagsIsVisible };
enum SetMasterClient { MasterActor };
enum Rpc { RpcViewId, RpcMethod, RpcTargetKind, RpcTargetActor, RpcArgs };
enum Instantiate { InstViewId, InstTemplate, InstPosition, InstRotation, InstRoomObject, InstData };
enum Destroy { DestroyViewId };
enum Stream { StreamViewId, StreamData };
enum RaiseEvent { EventCode, EventContent, EventReceiversKind, EventTargetActors };
enum FindFriends { FriendsUserIds };

enum Welcome { WelcomeServerTime, WelcomeConnectionId };
enum Refused { RefusedCause, RefusedText };
enum Pong { PongClientTime, PongServerTime };
enum RoomList { RoomListRooms };
enum OperationFailed { FailedOp, FailedError };
enum JoinedRoom {
    JoinedName,
    JoinedActor,
    JoinedMaster,
    JoinedMaxPlayers,
    JoinedIsOpen,
    JoinedIsVisible,
    JoinedCleanupOnLeave,
    JoinedProperties,
    JoinedPlayers,
    JoinedLobbyKeys,
    JoinedFixedKeys,
    JoinedServerTime,
};
enum PlayerJoined { JoinedPlayer };
enum PlayerLeft { LeftActor };
enum MasterChanged { NewMaster };
enum RoomPropertiesChanged { RoomChangedSender, RoomChangedWriteId, RoomChangedTable };
enum PlayerPropertiesChanged {
    PlayerChangedSender,
    PlayerChangedWriteId,
    PlayerChangedActor,
    PlayerChangedTable
};
enum PropertiesRefused { RefusedWriteId, RefusedActor, RefusedReasonCode };
enum RoomFlagsChanged { FlagsChangedOpen, FlagsChangedVisible };
enum RpcCall { CallSender, CallViewId, CallMethod, CallArgs, CallServerTime, CallAuthority };
enum Instantiated {
    CreatedCreator,
    CreatedOwner,
    CreatedViewId,
    CreatedTemplate,
    CreatedPosition,
    CreatedRotation,
    CreatedData,
    CreatedServerTime,
};
enum Destroyed { DestroyedViewId, DestroyedSender };
enum StreamData { StreamSender, StreamViewIdIn, StreamDataIn, StreamTimeIn };
enum Event { EvSender, EvCode, EvContent, EvServerTime };
enum FriendsResult { FriendsList };
}  // namespace arg

// Keys of the tables inside JoinedRoom, PlayerJoined, RoomList and FriendsResult.
namespace key {
inline constexpr const char* kActor = "a";
inline constexpr const char* kNickname = "n";
inline constexpr const char* kUserId = "u";
inline constexpr const char* kProperties = "p";
inline constexpr const char* kRoomName = "r";
inline constexpr const char* kPlayerCount = "c";
inline constexpr const char* kMaxPlayers = "m";
inline constexpr const char* kIsOpen = "o";
inline constexpr const char* kIsVisible = "v";
inline constexpr const char* kHasPassword = "l";
inline constexpr const char* kOnline = "on";
}  // namespace key

}  // namespace net
