// The compact stream record and the batch framing: what a receiver decodes stays within the
// documented precision, broken input is refused whole, and batches split back into their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/net/Batch.h"
#include "platform/net/Codec.h"
#include "platform/net/Protocol.h"
#include "platform/net/StreamRecord.h"

namespace net {
namespace {

// Four independent normal draws scaled to unit length spread evenly over all rotations, so no axis
// or angle is favoured. Either sign of w can come up, which gives the codec both forms of a
// rotation.
core::Quaternion RandomRotation(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    core::Quaternion q{n(rng), n(rng), n(rng), n(rng)};
    float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}

// The dot product of two unit quaternions is the cosine of half the angle between them, hence the
// doubling: a dot of 0.7071 gives 45 degrees, so 90. fabs makes q and -q count as the same
// rotation. The min keeps a dot that rounds just above 1 from turning acos into NaN.
float AngleDegrees(const core::Quaternion& a, const core::Quaternion& b) {
    float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(1.0f, dot)) * 57.29578f;
}

TEST(StreamRecord, QuantisedFieldsStayWithinTheDocumentedPrecision) {
    // The seed is fixed, so a failing run can be repeated with the same values.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> inMap(-500.0f, 500.0f);
    std::uniform_real_distribution<float> speed(-40.0f, 40.0f);
    // Entries match the record's fields by index. The array is shorter than the four-field record
    // below, and the int without an entry must still come back equal. The rotation is quantised
    // although its entry says Exact.
    const FieldPrecision precision[] = {FieldPrecision::Position, FieldPrecision::Exact,
                                        FieldPrecision::Velocity};
    // The largest errors are gathered over all 20000 records and checked once after the loop, so a
    // failure reports the true worst case.
    float worstPosition = 0, worstVelocity = 0, worstAngle = 0;
    for (int i = 0; i < 20000; ++i) {
        core::Vector3 p{inMap(rng), inMap(rng) * 0.1f, inMap(rng)};
        core::Quaternion q = RandomRotation(rng);
        core::Vector3 v{speed(rng), speed(rng), speed(rng)};
        auto bytes = EncodeStreamRecord(Array{Value(p), Value(q), Value(v), Value(int32_t{i})}, precision);
        ASSERT_TRUE(bytes);
        auto back = DecodeStreamRecord(*bytes);
        ASSERT_TRUE(back);
        // This has to be an ASSERT: the lines below index fields 0 to 3 without another check.
        ASSERT_EQ(back->size(), 4u);
        core::Vector3 p2 = *(*back)[0].AsVector3(), v2 = *(*back)[2].AsVector3();
        for (int axis = 0; axis < 3; ++axis) {
            worstPosition = std::max(worstPosition, std::fabs((&p.x)[axis] - (&p2.x)[axis]));
            worstVelocity = std::max(worstVelocity, std::fabs((&v.x)[axis] - (&v2.x)[axis]));
        }
        worstAngle = std::max(worstAngle, AngleDegrees(q, *(*back)[1].AsQuaternion()));
        EXPECT_EQ((*back)[3].AsInt(), i);
    }
    EXPECT_LE(worstPosition, kPositionPrecision + 1e-4f);  // float spacing at 500 m is 6e-5
    EXPECT_LE(worstVelocity, kVelocityPrecision + 1e-5f);
    EXPECT_LE(worstAngle, kRotationPrecisionDegrees);
    EXPECT_GT(worstAngle, 0.0f);  // it is quantised, not sent whole
}

TEST(StreamRecord, ABodyRecordIsSmallAndExactFieldsStayExact) {
    const core::Vector3 position{12.34f, 1.5f, -56.78f}, velocity{3.2f, 0.0f, -1.1f};
    const FieldPrecision precision[] = {FieldPrecision::Position, FieldPrecision::Exact,
                                        FieldPrecision::Velocity};
    Array body{Value(position), Value(core::Quaternion::Euler(0, 30, 0)), Value(velocity), Value(int32_t{2}),
               Value(true)};
    auto compact = EncodeStreamRecord(body, precision);
    ASSERT_TRUE(compact);
    // The sum follows field order: position, rotation, velocity, int, bool.
    EXPECT_LE(compact->size(), 22u);  // 7 + 5 + 7 + 2 + 1
    EXPECT_LT(compact->size() * 2, EncodeToBytes(Value(body))->size());
    auto exact = EncodeStreamRecord(body);
    auto back = DecodeStreamRecord(*exact);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].AsVector3(), position);  // exact where not asked otherwise
    EXPECT_EQ((*back)[4].AsBool(), true);
    // Far outside any map a position travels exact.
    auto far = EncodeStreamRecord(Array{Value(core::Vector3{3e4f, 0, 0})}, precision);
    // The table may also be longer than the record: one field is encoded here against three
    // entries.
    EXPECT_EQ((*DecodeStreamRecord(*far))[0].AsVector3(), (core::Vector3{3e4f, 0, 0}));
}

TEST(StreamRecord, BrokenRecordsAreRefusedWhole) {
    // The rotation comes last on purpose, so dropping the final byte in the cases below cuts into
    // it and leaves the int whole.
    auto good = *EncodeStreamRecord(Array{Value(int32_t{5}), Value(core::Quaternion::identity)});
    const std::vector<std::vector<uint8_t>> cases = {
        {99},                                                // unknown tag
        {6, 0, 0},                                           // a float cut short
        {6, 0, 0, 0xc0, 0x7f},                               // a NaN float
        std::vector<uint8_t>(good.begin(), good.end() - 1),  // a rotation cut short
        std::vector<uint8_t>(kMaxRecordFields + 1, 0),       // too many fields
        {12, 200, 1},                                        // a string longer than what is left
        {13, 2, 7},                                          // a byte in the generic form: it has its own tag
    };
    for (const auto& bytes : cases) EXPECT_FALSE(DecodeStreamRecord(bytes)) << bytes.size() << " bytes";
    // The encoder turns down NaN as well, so the sender learns of it before anything is sent.
    EXPECT_FALSE(EncodeStreamRecord(Array{Value(std::nanf(""))}));
    // The uncut record must decode, which shows that its shortened copy fails for the missing byte
    // alone.
    EXPECT_TRUE(DecodeStreamRecord(good));
}

TEST(StreamTime, TheStampUnwrapsNearTheReceiversEstimate) {
    struct Case {
        double sent, receiverEstimate;
    };
    // The estimates lie on both sides of the sent time, at most about 0.1 s away. The middle two
    // sent times sit 1 ms either side of 1048.576 s, which is 2^20 ms, and the third has its
    // estimate on the other side of that point. The tolerance is just over half a millisecond.
    const Case cases[] = {{12.345, 12.4}, {1048.575, 1048.6}, {1048.577, 1048.5}, {5000.001, 4999.9}};
    for (const Case& c : cases)
        EXPECT_NEAR(StreamTimeFrom(StreamTimeStamp(c.sent), c.receiverEstimate), c.sent, 0.0006) << c.sent;
}

TEST(Batch, MessagesOfAPassTravelTogetherAndSplitBackInOrder) {
    BatchWriter writer;
    std::vector<std::vector<uint8_t>> messages;
    // Lengths run from 20 to 137 bytes, 3140 in total, and each message is filled with its own
    // number. A swapped, lost or merged message therefore shows up in the comparison.
    for (int i = 0; i < 40; ++i)
        messages.push_back(
            std::vector<uint8_t>(static_cast<size_t>(20 + i * 3), static_cast<uint8_t>(i + 1)));
    for (const auto& m : messages) writer.Add(m);
    writer.Finish();
    std::vector<std::vector<uint8_t>> out;
    // The messages of all packets are copied into one list, so the order is checked across packet
    // borders too.
    for (const auto& packet : writer.Ready()) {
        EXPECT_LE(packet.size(), kBatchBytes);
        EXPECT_TRUE(ForEachMessage(
            packet, [&](std::span<const uint8_t> m) { out.emplace_back(m.begin(), m.end()); }));
    }
    EXPECT_EQ(out, messages);
    EXPECT_LT(writer.Ready().size(), 5u);  // 40 messages, 2.6 kB: a few packets

    // A single message goes bare; broken framing is refused without delivering anything.
    BatchWriter one;
    one.Add(messages[0]);
    one.Finish();
    ASSERT_EQ(one.Ready().size(), 1u);
    // Equality with the message itself means no marker or length was added.
    EXPECT_EQ(one.Ready()[0], messages[0]);
    const std::vector<std::vector<uint8_t>> broken = {
        {kBatchMarker}, {kBatchMarker, 5, 1, 2}, {kBatchMarker, 0}};
    for (const auto& b : broken) {
        // The count starts afresh for each case, so a callback made before the refusal would be
        // noticed.
        int delivered = 0;
        EXPECT_FALSE(ForEachMessage(b, [&](std::span<const uint8_t>) { ++delivered; }));
        EXPECT_EQ(delivered, 0);
    }
}

}  // namespace
}  // namespace net
