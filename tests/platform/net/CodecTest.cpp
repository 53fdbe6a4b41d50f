/*
 * Pins down the wire format and the message declarations from both ends. Values are encoded and
 * decoded again, hand-built byte strings show which inputs the decoder turns down, and values of
 * the same bad kinds are offered to the encoder. Further tests cover typed reads and merging of
 * tables, and check that messages match their declared direction, arguments and ranges. The tests
 * share no state, and failure shows as an empty result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/net/Codec.h"
#include "platform/net/Protocol.h"

namespace net {
namespace {

// Takes ints so that tags, character literals and plain numbers can be mixed in one list; each is
// cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

constexpr uint8_t Tag(ValueType t) {
    return static_cast<uint8_t>(t);
}

TEST(Codec, EveryTypeRoundTrips) {
    // A table holding an array holding a table, so the round trip also covers recursion and an
    // array with mixed element types.
    Table nested{{"k", Array{Value(int32_t{1}), Value("x"), Value(Table{{"deep", true}})}}};
    // The string with a NUL in it is built with an explicit length, because a plain literal would
    // end at that byte.
    const Value cases[] = {
        Value(),
        Value(true),
        Value(false),
        Value(uint8_t{255}),
        Value(int32_t{0}),
        Value(INT32_MIN),
        Value(INT32_MAX),
        Value(int64_t{-1}),
        Value(std::numeric_limits<int64_t>::min()),
        Value(std::numeric_limits<int64_t>::max()),
        Value(-0.5f),
        Value(1e300),
        Value(""),
        Value(std::string("caf\xc3\xa9 with \0 inside", 17)),
        Value(core::Vector3{1.5f, -2.0f, 3.25f}),
        Value(core::Quaternion{0.0f, 0.7071f, 0.0f, 0.7071f}),
        Value(Array{}),
        Value(nested),
        Value(PlayerRef{7}),
    };
    for (const Value& v : cases) {
        auto bytes = EncodeToBytes(v);
        // ASSERT rather than EXPECT here, since the next step dereferences the result.
        ASSERT_TRUE(bytes) << v.ToString();
        auto back = DecodeFromBytes(*bytes);
        ASSERT_TRUE(back) << v.ToString();
        EXPECT_EQ(*back, v) << v.ToString();
        // The type is compared on its own, so a byte that came back as an int32 of the same number
        // would fail here however equality treats the two.
        EXPECT_EQ(back->Type(), v.Type()) << v.ToString();
    }
}

TEST(Codec, MalformedInputFailsCleanly) {
    const uint8_t S = Tag(ValueType::String), A = Tag(ValueType::Array), T = Tag(ValueType::Table);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Varints carry seven bits per byte, lowest first. The int32 case holds 28 + 5 = 33 bits, one
    // too many. In the long one, nine bytes fill 63 bits and the tenth, 0x02, sets bit 64. The
    // array claims 127 + 127 * 128 + 3 * 16384 = 65535 elements with one byte left. The float
    // bytes are little-endian, so the NaN is 0x7fc00000 and the infinity 0x7f800000.
    const Case cases[] = {
        {"empty", {}},
        {"unknown tag", Bytes({200})},
        {"bool other than 0 or 1", Bytes({Tag(ValueType::Bool), 2})},
        {"truncated int", Bytes({Tag(ValueType::Int32), 0x80})},
        {"int32 out of range", Bytes({Tag(ValueType::Int32), 0xff, 0xff, 0xff, 0xff, 0x1f})},
        {"varint too long",
         Bytes({Tag(ValueType::Int64), 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02})},
        {"truncated float", Bytes({Tag(ValueType::Float), 0, 0})},
        {"NaN float", Bytes({Tag(ValueType::Float), 0, 0, 0xc0, 0x7f})},
        {"infinite vector", Bytes({Tag(ValueType::Vector3), 0, 0, 0x80, 0x7f, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"string longer than the bytes", Bytes({S, 10, 'a', 'b'})},
        {"string over the limit",
         [] {
             // All 4097 characters are present after the tag and the two length bytes, so the
             // length limit must refuse this and not a shortage of bytes.
             std::vector<uint8_t> b(3 + 4097, 'x');
             // 0x81 gives 1 and says that another byte follows; 0x20 adds 32 * 128 = 4096.
             b[0] = S, b[1] = 0x81, b[2] = 0x20;  // a length of 4097
             return b;
         }()},
        {"array count beyond the bytes", Bytes({A, 0xff, 0xff, 0x03, 0})},
        {"table with repeated key", Bytes({T, 2, 1, 'k', 0, 1, 'k', 0})},
        {"table keys out of order", Bytes({T, 2, 1, 'b', 0, 1, 'a', 0})},
        {"table value missing", Bytes({T, 1, 1, 'k'})},
        {"nesting too deep", Bytes({A, 1, A, 1, A, 1, A, 1, A, 1, A, 1, A, 1, A, 1, A, 0})},
        {"trailing bytes", Bytes({Tag(ValueType::Nil), 0})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodeFromBytes(c.bytes)) << c.what;
    }
}

TEST(Codec, EncoderRefusesWhatTheDecoderWould) {
    CodecLimits limits;
    // Small enough that the three-element array below goes over by one.
    limits.maxCount = 2;
    EXPECT_FALSE(EncodeToBytes(Value(std::nanf("")), limits));
    EXPECT_FALSE(EncodeToBytes(Value(core::Vector3{0, INFINITY, 0}), limits));
    EXPECT_FALSE(EncodeToBytes(Value(Array{Value(1), Value(2), Value(3)}), limits));
    Value deep;
    // Wraps a nil in nine arrays, the same depth as the decoder's nesting case; the default limits
    // apply.
    for (int i = 0; i < 9; ++i) deep = Value(Array{deep});
    EXPECT_FALSE(EncodeToBytes(deep));
    // One level less fits: the limit is inclusive.
    Value fits;
    for (int i = 0; i < 7; ++i) fits = Value(Array{fits});
    EXPECT_TRUE(EncodeToBytes(fits));
}

TEST(Value, WrongTypeReadsAsAbsent) {
    Table t{{"Kills", int32_t{3}}, {"Team", "Delta"}, {"Small", uint8_t{4}}, {"Time", 1.5f}};
    EXPECT_EQ(t.GetInt("Kills"), 3);
    EXPECT_EQ(t.GetInt("Small"), 4);  // a byte widens exactly
    EXPECT_FALSE(t.GetInt("Team"));
    // A float is not rounded or cut to an int, so 1.5 reads as absent.
    EXPECT_FALSE(t.GetInt("Time"));
    EXPECT_FALSE(t.GetString("Kills"));
    EXPECT_FALSE(t.GetBool("Missing"));
    // The fallback stands in for a value of the wrong type as well as for a missing key.
    EXPECT_EQ(t.GetInt("Team", -1), -1);
    EXPECT_FALSE(Value(int64_t{5}).AsInt());  // narrowing would be a guess
    // One element of another type spoils the whole array; there is no partial result.
    EXPECT_FALSE(Value(Array{Value(1), Value("2")}).AsIntArray());
    EXPECT_EQ(Value(IntArray({1, 2})).AsIntArray(), (std::vector<int32_t>{1, 2}));
}

TEST(Value, MergeOverwritesAndNilRemoves) {
    Table t{{"a", 1}, {"b", 2}};
    // Covers the three outcomes at once: b goes from 2 to 20, a is erased instead of being stored
    // as nil, and c is added.
    t.Merge(Table{{"b", 20}, {"a", Value()}, {"c", 3}});
    EXPECT_EQ(t, (Table{{"b", 20}, {"c", 3}}));
}

TEST(Protocol, EncodeChecksTheDeclaration) {
    struct Case {
        const char* what;
        Op op;
        std::vector<Value> args;
        bool ok;
    };
    const Case cases[] = {
        {"well formed", Op::JoinRoom, {"room", "pw"}, true},
        {"optional left out", Op::JoinRoom, {"room"}, true},
        {"required missing", Op::JoinRoom, {}, false},
        {"wrong type", Op::JoinRoom, {int32_t{3}}, false},
        {"too many", Op::JoinRoom, {"room", "pw", "extra"}, false},
        {"string over its bound", Op::JoinRoom, {std::string(65, 'x')}, false},
        {"byte over its range", Op::Rpc, {int32_t{1}, "m", uint8_t{9}, int32_t{0}, Array{}}, false},
        {"int under its range", Op::Destroy, {int32_t{0}}, false},
    };
    for (const Case& c : cases) {
        // Only success or refusal is compared, so a case does not say which check turned it down.
        EXPECT_EQ(EncodeMessage(c.op, c.args).has_value(), c.ok) << c.what;
    }
    // A code is declared for one direction only.
    EXPECT_FALSE(EncodeMessage(Direction::ToClient, static_cast<uint8_t>(Op::JoinRoom), {"room"}));
}

TEST(Protocol, DecodeAcceptsOnlyDeclaredShapes) {
    auto good = EncodeMessage(Op::Destroy, {int32_t{42}});
    ASSERT_TRUE(good);
    auto m = DecodeMessage(Direction::ToService, *good);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Arg(arg::DestroyViewId), Value(int32_t{42}));
    EXPECT_FALSE(DecodeMessage(Direction::ToClient, *good));  // wrong direction

    // A raw message is the op code, the argument count, then the encoded arguments. Each value
    // here is well formed by itself, so the refusal must come from the declaration: a string where
    // Destroy takes an int, then two arguments where it takes one.
    std::vector<uint8_t> wrongType = {static_cast<uint8_t>(Op::Destroy), 1, Tag(ValueType::String), 1, 'x'};
    std::vector<uint8_t> tooMany = {static_cast<uint8_t>(Op::Destroy), 2, Tag(ValueType::Nil),
                                    Tag(ValueType::Nil)};
    // Code 99 with a count of zero: there are no arguments to object to, so the code itself is
    // refused.
    std::vector<uint8_t> unknown = {99, 0};
    EXPECT_FALSE(DecodeMessage(Direction::ToService, wrongType));
    EXPECT_FALSE(DecodeMessage(Direction::ToService, tooMany));
    EXPECT_FALSE(DecodeMessage(Direction::ToService, unknown));
}

}  // namespace
}  // namespace net
