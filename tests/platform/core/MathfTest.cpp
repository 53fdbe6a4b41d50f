/*
 * Checks the scalar helpers: angle arithmetic in degrees, repeating ranges, rounding,
 * interpolation, damping and noise. Angle cases centre on the wrap at 360, where plain subtraction
 * would turn the long way round. The damping tests feed each result and the velocity back into the
 * next call, as a frame loop does. The noise test samples a grid and checks properties of the
 * values rather than a stored table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Mathf.h"

namespace core {
namespace {

TEST(MathfTest, DeltaAngleTakesTheShortWay) {
    struct Case {
        float current, target, expected;
    };
    // Results lie above -180 and up to 180, so a half turn either way gives 180. From 1000 to 10
    // is -990, and adding three full turns leaves 90.
    const Case cases[] = {
        {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, -180, 180},
        {720, 0, 0},    {-30, 30, 60}, {90, -270, 0}, {1000, 10, 90},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.expected, 1e-3f)
            << c.current << " -> " << c.target;
}

TEST(MathfTest, AngleInterpolationCrossesZero) {
    // The result is the start angle plus part of the shortest turn and is not wrapped: 350 + 0.5 *
    // 20 = 360, not 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-3f);
    EXPECT_NEAR(Mathf::LerpAngle(10, 350, 0.25f), 5.0f, 1e-3f);
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 2.0f), 370.0f, 1e-3f);  // t clamped to 1
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-3f);
    // When the step covers the remaining 20 degrees, the target is returned as given, 10 rather
    // than 370.
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10.0f, 1e-3f);
}

TEST(MathfTest, RepeatAndPingPong) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // For t = -1 and length 3, Repeat gives -1 + 3 = 2. PingPong repeats over twice the length, so
    // -1 becomes 5 and folds back to 6 - 5 = 1.
    const Case cases[] = {
        {0, 3, 0, 0}, {2.5f, 3, 2.5f, 2.5f}, {3, 3, 0, 3}, {4, 3, 1, 2}, {-1, 3, 2, 1}, {7, 3, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f) << c.t;
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f) << c.t;
    }
    // Just below a multiple must not come back as the length itself.
    EXPECT_LT(Mathf::Repeat(-1e-8f, 360), 360.0f);
    // A zero length must give 0 and not the NaN that a division by it could produce.
    EXPECT_EQ(Mathf::Repeat(5, 0), 0.0f);
}

TEST(MathfTest, ClampAngleWrapsIntoTheLimitWindow) {
    struct Case {
        float angle, min, max, expected;
    };
    // 350 is first wrapped to -10, which lies inside -80 to 80, while 100 is cut to 80. 200 stays
    // as it is because the window 0 to 270 already holds it.
    const Case cases[] = {
        {350, -80, 80, -10}, {100, -80, 80, 80},  {-100, -80, 80, -80},
        {200, 0, 270, 200},  {361, -360, 360, 1}, {45, -80, 80, 45},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Mathf::ClampAngle(c.angle, c.min, c.max), c.expected, 1e-3f) << c.angle;
}

TEST(MathfTest, RoundingSendsHalvesToEven) {
    struct Case {
        float v;
        int expected;
    };
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {1.4f, 1}, {-1.6f, -2}, {0.5f, 0}, {1.5f, 2}};
    for (const auto& c : cases) EXPECT_EQ(Mathf::RoundToInt(c.v), c.expected) << c.v;
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
}

TEST(MathfTest, SmallHelpers) {
    EXPECT_EQ(Mathf::Sign(0), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
    // Equal ends would divide by zero, so the answer is defined as 0.
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 7), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 12.5f), 0.25f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    // The weight is 0.25 * 0.25 * (3 - 2 * 0.25) = 0.15625, scaled by the range of 10.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_EQ(Mathf::Max({3, -1, 7, 2}), 7.0f);
    EXPECT_EQ(Mathf::Min({3, -1, 7, 2}), -1.0f);
}

TEST(MathfTest, SmoothDampConvergesAndStopsAtTheTarget) {
    float current = 0, velocity = 0;
    // 256 steps of 1/64 make four seconds, sixteen times the smoothing time. Each step may neither
    // move back nor pass the target.
    for (int i = 0; i < 256; ++i) {
        float next = Mathf::SmoothDamp(current, 5, velocity, 0.25f, 1.0f / 64);
        ASSERT_GE(next, current) << "step " << i;
        ASSERT_LE(next, 5.0f) << "step " << i;
        current = next;
    }
    EXPECT_NEAR(current, 5.0f, 1e-3f);
    // A zero-length frame at the target keeps the velocity finite.
    velocity = 0;
    EXPECT_EQ(Mathf::SmoothDamp(5, 5, velocity, 0.25f, 0), 5.0f);
    EXPECT_TRUE(std::isfinite(velocity));
}

TEST(MathfTest, SmoothDampAngleTurnsAcrossZero) {
    float angle = 350, velocity = 0;
    for (int i = 0; i < 256; ++i) angle = Mathf::SmoothDampAngle(angle, 10, velocity, 0.2f, 1.0f / 64);
    EXPECT_NEAR(Mathf::DeltaAngle(angle, 10), 0.0f, 1e-2f);
    // The angle is left unwrapped and settles near 370, which shows the direction taken.
    EXPECT_GT(angle, 350.0f);  // went up through 360, not down through 180
}

TEST(MathfTest, PerlinNoiseIsSmoothBoundedAndDeterministic) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            float x = i * 0.137f - 3, y = j * 0.071f + 11;
            float n = Mathf::PerlinNoise(x, y);
            ASSERT_GE(n, 0.0f);
            ASSERT_LE(n, 1.0f);
            ASSERT_EQ(n, Mathf::PerlinNoise(x, y));
            // A step of 0.001 may change the value by less than 0.01, so a jump at a cell border
            // would fail here.
            ASSERT_LT(std::fabs(Mathf::PerlinNoise(x + 0.001f, y) - n), 0.01f);
            lo = std::fmin(lo, n);
            hi = std::fmax(hi, n);
        }
    // The samples must spread to both sides, because a constant 0.5 would pass the checks inside
    // the loop.
    EXPECT_LT(lo, 0.3f);
    EXPECT_GT(hi, 0.7f);
    // At whole-number coordinates the noise is exactly its middle value, so sampling only there
    // would look flat.
    EXPECT_EQ(Mathf::PerlinNoise(3, 4), 0.5f);
    EXPECT_NE(Mathf::PerlinNoise(0.5f, 0.5f), Mathf::PerlinNoise(1.5f, 0.5f));
}

}  // namespace
}  // namespace core
