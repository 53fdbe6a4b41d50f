/*
 * Checks rotations built from Euler angles, axis and angle, a look direction, or a pair of
 * vectors, and the blending between them. Rotations are judged mainly by where they send a vector
 * or by comparison with another quaternion, since different angle triples can describe the same
 * turn. Angles are in degrees, with x as pitch, y as yaw and z as roll. Degenerate inputs such as
 * zero vectors, opposite directions and the poles have cases of their own.
 */
#include <gtest/gtest.h>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "tests/platform/core/MathAssert.h"

namespace core {
namespace {

using core::testing::Near;

// One case: rotating input by the euler angles must give expected. Inputs along an axis make a
// wrong sign or order land on a clearly different axis.
struct EulerTurn {
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
};

TEST(QuaternionTest, EulerAppliesRollThenPitchThenYaw) {
    const EulerTurn cases[] = {
        {{0, 90, 0}, Vector3::forward, Vector3::right},  // yaw
        {{90, 0, 0}, Vector3::forward, Vector3::down},   // pitch
        {{0, 0, 90}, Vector3::right, Vector3::up},       // roll
        // Order: pitch before yaw turns up into forward, then into right (yaw first would give forward).
        {{90, 90, 0}, Vector3::up, Vector3::right},
        // Order: roll before yaw turns right into up (yaw first would give back).
        {{0, 90, 90}, Vector3::right, Vector3::up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.euler));
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.expected));
    }
}

TEST(QuaternionTest, EulerEqualsAxisProductYawPitchRoll) {
    // In a product the right factor acts first, so this applies roll, then pitch, then yaw. Three
    // unequal angles make any other order give a different rotation.
    Quaternion composed = Quaternion::AngleAxis(-70, Vector3::up) *
                          Quaternion::AngleAxis(25, Vector3::right) *
                          Quaternion::AngleAxis(130, Vector3::forward);
    EXPECT_TRUE(Near(Quaternion::Euler(25, -70, 130), composed));
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
    // Pitch stays within 89 degrees of level here, so the same triple comes back up to full turns;
    // steeper pitches need the looser test that follows.
    const Vector3 cases[] = {
        {0, 0, 0}, {30, 45, 60}, {-30, 200, -10}, {89, 359, 1}, {-89, -179, 179}, {10, 720, -370},
    };
    for (Vector3 in : cases) {
        SCOPED_TRACE(ToString(in));
        Vector3 out = Quaternion::Euler(in).eulerAngles();
        Vector3 wrapped{Mathf::Repeat(in.x, 360), Mathf::Repeat(in.y, 360), Mathf::Repeat(in.z, 360)};
        // The difference is taken as an angle because 359.999 and 0 are almost the same direction
        // but far apart as numbers.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(out[i], wrapped[i]), 0.0f, 0.01f) << i;
    }
}

TEST(QuaternionTest, EulerAnglesDescribeTheSameRotationAndStayInRange) {
    // Pitch beyond 90 and the poles come back as other angle triples of the same rotation.
    const Vector3 cases[] = {{120, 10, 20}, {90, 20, 10}, {-90, 45, 0}, {0, -1e-6f, 0}, {180, 0, 0}};
    for (Vector3 in : cases) {
        SCOPED_TRACE(ToString(in));
        Quaternion q = Quaternion::Euler(in);
        Vector3 out = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(out[i], 0.0f);
            EXPECT_LT(out[i], 360.0f);
        }
        // Only the rotation is compared, since the angles themselves may differ from the input.
        EXPECT_TRUE(Near(Quaternion::Euler(out), q, 1e-3f));
    }
}

TEST(QuaternionTest, LookRotationLooksAlongForwardWithoutRoll) {
    const Vector3 directions[] = {
        Vector3::forward, Vector3::back, Vector3::right, {1, 2, 3}, {-0.3f, -0.9f, 0.1f}, {0, 0, -5},
    };
    for (Vector3 d : directions) {
        SCOPED_TRACE(ToString(d));
        Quaternion q = Quaternion::LookRotation(d);
        EXPECT_TRUE(Near(q * Vector3::forward, d.normalized()));
        // A level right axis means no roll, but that also holds upside down, so the next check
        // requires the up axis to point upwards.
        EXPECT_NEAR(Vector3::Dot(q * Vector3::right, Vector3::up), 0.0f, 1e-5f);
        EXPECT_GT(Vector3::Dot(q * Vector3::up, Vector3::up), 0.0f);
    }
}

TEST(QuaternionTest, LookRotationDegenerateInputs) {
    // A zero direction has nothing to look along, so identity is returned instead of NaN.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
    // Forward parallel to up still looks that way.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up));
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::down) * Vector3::forward, Vector3::down));
}

TEST(QuaternionTest, SlerpEndpointsMidpointAndClamp) {
    Quaternion a = Quaternion::Euler(0, 10, 0);
    Quaternion b = Quaternion::Euler(0, 130, 0);
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 1), b));
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 70, 0)));
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 2), b));
    // Without the clamp the turn goes on past the end: 10 + 1.5 * 120 = 190 degrees.
    EXPECT_TRUE(Near(Quaternion::SlerpUnclamped(a, b, 1.5f), Quaternion::Euler(0, 190, 0)));
    // -b is the same rotation: the path must still be the short one.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(Near(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 70, 0)));
    // Halfway between the ends, the normalised straight blend matches the arc by symmetry, so Lerp
    // can share the expected value of Slerp.
    EXPECT_TRUE(Near(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 70, 0)));
}

TEST(QuaternionTest, FromToRotationTurnsFromIntoTo) {
    struct Case {
        Vector3 from, to;
    };
    // Opposite vectors have a zero cross product and so no unique axis; any half turn that reaches
    // the target passes. The last pair differs only in length, which must not matter.
    const Case cases[] = {
        {Vector3::forward, Vector3::right}, {{1, 2, 3}, {-2, 0, 1}}, {Vector3::up, Vector3::down},
        {Vector3::right, Vector3::left},    {{0, 0, 2}, {0, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.from) + " -> " + ToString(c.to));
        EXPECT_TRUE(Near(Quaternion::FromToRotation(c.from, c.to) * c.from.normalized(), c.to.normalized()));
    }
}

TEST(QuaternionTest, AngleInverseAndRotateTowards) {
    Quaternion q = Quaternion::Euler(20, 40, 60);
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * q, Quaternion::identity));
    // The axis {1, 1, 0} is not of unit length, so it must be normalised for the angle to come out
    // as 170.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(170, {1, 1, 0})), 170.0f,
                1e-3f);
    // Small angles stay accurate (aim assist and turn checks compare fractions of a degree).
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(0.05f, Vector3::up)), 0.05f,
                1e-3f);

    Quaternion from = Quaternion::identity;
    Quaternion to = Quaternion::Euler(0, 90, 0);
    // Of the 90 degree turn, 30 are made and 60 must remain, which together show that the step
    // stays on the direct path. A limit of 500 stops at the target instead of passing it.
    Quaternion step = Quaternion::RotateTowards(from, to, 30);
    EXPECT_NEAR(Quaternion::Angle(from, step), 30.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(step, to), 60.0f, 1e-3f);
    EXPECT_TRUE(Near(Quaternion::RotateTowards(from, to, 500), to));
}

TEST(QuaternionTest, ZeroAxisAndZeroQuaternionGiveIdentity) {
    // A zero axis or a zero quaternion cannot be normalised, so both fall back to no rotation.
    EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero), Quaternion::identity);
    EXPECT_EQ((Quaternion{0, 0, 0, 0}).normalized(), Quaternion::identity);
}

}  // namespace
}  // namespace core
