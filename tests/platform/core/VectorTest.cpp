/*
 * Checks the vector types against values worked out by hand: axis conventions, angles, limited
 * steps, projection, interpolation, damping and integer rounding. Most tests are single calls on
 * small inputs whose answer is easy to derive, with Near or a tolerance where rounding may creep
 * in. The two damping tests instead run a loop, feeding the position and the velocity of one step
 * into the next.
 */
#include <gtest/gtest.h>

#include "platform/core/Mathf.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector2Int.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector3Int.h"
#include "tests/platform/core/MathAssert.h"

namespace core {
namespace {

using core::testing::Near;

// The products follow the cycle right, up, forward, shifted by one on each line; swapping the two
// operands would negate a result.
TEST(VectorTest, CrossFollowsTheLeftHandedAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
    EXPECT_EQ(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
}

TEST(VectorTest, NormalizedKeepsZeroAtZero) {
    EXPECT_EQ(Vector3::zero.normalized(), Vector3::zero);
    // A length of 1e-7 is treated as zero; dividing by it would turn rounding noise into a full
    // unit direction.
    EXPECT_EQ((Vector3{1e-7f, 0, 0}).normalized(), Vector3::zero);
    EXPECT_EQ(Vector2::zero.normalized(), Vector2::zero);
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    EXPECT_TRUE(Near((Vector3{3, 0, 4}).normalized(), Vector3{0.6f, 0, 0.8f}));
    EXPECT_TRUE(Near((Vector2{0, -2}).normalized(), Vector2::down));
}

TEST(VectorTest, AnglesAndSignedAngles) {
    struct Case {
        Vector3 from, to;
        float angle, signedAboutUp;
    };
    const Case cases[] = {
        {Vector3::forward, Vector3::right, 90, 90},  // a positive yaw turns forward into right
        {Vector3::forward, Vector3::left, 90, -90},
        {Vector3::forward, {1, 0, 1}, 45, 45},
        {Vector3::forward, Vector3::back, 180, 180},
        {Vector3::forward, Vector3::forward * 3, 0, 0},
        {Vector3::zero, Vector3::right, 0, 0},
        {{0, 0, 1000}, {0.01f, 0, 1000}, 0.000573f, 0.000573f},  // a hair's turn is not rounded to zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.from) + " -> " + ToString(c.to));
        // The tolerance grows with the expected angle: about 0.09 degrees at 90, but only about
        // 0.00001 near zero. The last case is 0.01 / 1000 radians, or 0.000573 degrees, so a
        // result rounded to 0 would fail.
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-5f + c.angle * 1e-3f);
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up), c.signedAboutUp,
                    1e-5f + c.angle * 1e-3f);
    }
    // In 2D the counter-clockwise turn is the positive one, and swapping the arguments flips the
    // sign.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, 1e-3f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90.0f, 1e-3f);
}

TEST(VectorTest, MoveTowardsAndClampMagnitudeNeverOvershoot) {
    Vector3 a{0, 0, 0}, b{0, 0, 10};
    EXPECT_TRUE(Near(Vector3::MoveTowards(a, b, 4), Vector3{0, 0, 4}));
    // A step of 11 exceeds the distance of 10, so the result is the target itself and not z = 11.
    EXPECT_EQ(Vector3::MoveTowards(a, b, 11), b);
    // Start and target coincide, so there is no direction to divide out; the result must still be
    // the target.
    EXPECT_EQ(Vector3::MoveTowards(b, b, 1), b);
    // The length 5 is cut to 2.5, which halves each component; with a limit of 6 the vector stays
    // as it is.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 2.5f), Vector3{1.5f, 2, 0}));
    EXPECT_EQ(Vector3::ClampMagnitude({3, 4, 0}, 6), (Vector3{3, 4, 0}));
    EXPECT_TRUE(Near(Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f), Vector2{1.5f, 2}));
}

TEST(VectorTest, ProjectionsAndReflection) {
    Vector3 v{2, 3, 4};
    // The length of the axis must cancel out: 15 / 25 * 5 gives back the y part of 3.
    EXPECT_TRUE(Near(Vector3::Project(v, Vector3::up * 5), Vector3{0, 3, 0}));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, Vector3::up), Vector3{2, 0, 4}));
    EXPECT_EQ(Vector3::Project(v, Vector3::zero), Vector3::zero);
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up), Vector3{1, 1, 0}));
}

TEST(VectorTest, LerpClampsAndLerpUnclampedExtrapolates) {
    Vector3 a{0, 0, 0}, b{2, 4, 6};
    EXPECT_EQ(Vector3::Lerp(a, b, 1.5f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1), a);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 1.5f), (Vector3{3, 6, 9}));
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), (Vector3{1, 2, 3}));
}

TEST(VectorTest, SlerpInterpolatesDirectionAndLength) {
    // The lengths 1 and 3 blend to 2 while the right angle is halved. A plain Lerp would give
    // (0.5, 0, 1.5), which is too short and leans towards forward.
    Vector3 mid = Vector3::Slerp(Vector3::right, Vector3::forward * 3, 0.5f);
    EXPECT_NEAR(mid.magnitude(), 2.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(mid, Vector3::right), 45.0f, 1e-3f);
    EXPECT_NEAR(mid.y, 0.0f, 1e-5f);
    // Opposite directions still pass through a perpendicular one.
    Vector3 across = Vector3::Slerp(Vector3::right, Vector3::left, 0.5f);
    EXPECT_NEAR(across.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Dot(across, Vector3::right), 0.0f, 1e-4f);
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::right, Vector3::up, 1), Vector3::up));
}

TEST(VectorTest, RotateTowardsLimitsTheTurn) {
    // Turn and length have separate limits: 30 of the 90 degrees, passed in radians, and 0.5 of
    // the length difference of 1, hence 1.5.
    Vector3 turned = Vector3::RotateTowards(Vector3::forward, Vector3::right * 2, 30 * Mathf::Deg2Rad, 0.5f);
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, turned), 30.0f, 1e-3f);
    EXPECT_NEAR(turned.magnitude(), 1.5f, 1e-4f);
    // 4 radians is more than the quarter turn of about 1.57, so the result stops at the target.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::forward, Vector3::right, 4, 1), Vector3::right));
}

TEST(VectorTest, SmoothDampConvergesWithoutOvershoot) {
    // velocity carries the motion between calls, so the same variable must be passed on every
    // step. 240 steps of 1/64 make 3.75 seconds, over twelve times the smoothing time of 0.3.
    Vector3 current{0, 0, 0}, target{10, -5, 2}, velocity;
    float previous = Vector3::Distance(current, target);
    for (int i = 0; i < 240; ++i) {
        current = Vector3::SmoothDamp(current, target, velocity, 0.3f, 1.0f / 64);
        float distance = Vector3::Distance(current, target);
        ASSERT_LE(distance, previous + 1e-5f) << "step " << i;
        previous = distance;
    }
    EXPECT_TRUE(Near(current, target, 1e-3f));
}

TEST(VectorTest, SmoothDampRespectsMaxSpeed) {
    Vector3 current, velocity;
    float dt = 1.0f / 64;
    for (int i = 0; i < 64; ++i) {
        // With six arguments the speed limit comes fifth and the time step last; the five-argument
        // call in the test above has the time step in fifth place.
        Vector3 next = Vector3::SmoothDamp(current, {100, 0, 0}, velocity, 0.2f, 5.0f, dt);
        ASSERT_LE(Vector3::Distance(current, next), 5.0f * dt * 1.01f) << "step " << i;
        current = next;
    }
    // 64 steps make one second, so 5 is the most that can be covered; passing 4 shows that the
    // motion gets close to the limit instead of merely staying under it.
    EXPECT_GT(current.x, 4.0f);
}

TEST(VectorTest, IntegerVectors) {
    // Flooring goes down, not towards zero: -0.5 becomes -1, where a cast would give 0.
    EXPECT_EQ(Vector2Int::FloorToInt({-0.5f, 1.5f}), (Vector2Int{-1, 1}));
    EXPECT_EQ(Vector3Int::FloorToInt({-0.5f, 1.5f, 2}), (Vector3Int{-1, 1, 2}));
    EXPECT_EQ((Vector3Int{1, 2, 3} * 2 - Vector3Int::one), (Vector3Int{1, 3, 5}));
    EXPECT_FLOAT_EQ(Vector2Int::Distance({0, 0}, {3, 4}), 5.0f);
}

}  // namespace
}  // namespace core
