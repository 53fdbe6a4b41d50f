/*
 * Checks how a curve is evaluated from its keyframes: exactly at keys, by Hermite interpolation
 * between them, and outside their range by holding the end values or by wrapping. Lists of time
 * and value pairs go through one helper with a tolerance of 1e-5. The editing test works on a
 * single curve, so each returned index depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/AnimationCurve.h"

namespace core {
namespace {

struct Sample {
    float t, expected;
};

void ExpectSamples(const AnimationCurve& curve, std::initializer_list<Sample> samples) {
    for (const auto& s : samples) EXPECT_NEAR(curve.Evaluate(s.t), s.expected, 1e-5f) << "t = " << s.t;
}

TEST(AnimationCurveTest, LinearAtBetweenAndOutsideKeys) {
    ExpectSamples(AnimationCurve::Linear(1, 10, 3, 20),
                  {{1, 10}, {3, 20}, {2, 15}, {1.5f, 12.5f}, {0, 10}, {5, 20}});
}

TEST(AnimationCurveTest, EaseInOutIsFlatAtTheEnds) {
    // With zero tangents the segment is the smoothstep polynomial.
    ExpectSamples(AnimationCurve::EaseInOut(0, 0, 1, 1), {{0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {1, 1}});
    ExpectSamples(AnimationCurve::EaseInOut(0, 4, 2, 0), {{1, 2}});
}

TEST(AnimationCurveTest, HermiteUsesTangentsScaledBySegmentLength) {
    // Out tangent 1 and in tangent -1 each weigh 1/8 at the midpoint, giving 0.125 + 0.125 = 0.25.
    // A segment of length 2 doubles that to 0.5.
    AnimationCurve c({Keyframe{0, 0, 0, 1}, Keyframe{1, 0, -1, 0}});
    ExpectSamples(c, {{0.5f, 0.25f}, {0, 0}, {1, 0}});
    AnimationCurve wide({Keyframe{0, 0, 0, 1}, Keyframe{2, 0, -1, 0}});
    ExpectSamples(wide, {{1, 0.5f}});
}

TEST(AnimationCurveTest, InfiniteTangentSteps) {
    float inf = std::numeric_limits<float>::infinity();
    // An infinite tangent holds the left value until the next key's time is reached, so 0.99 still
    // gives 1.
    AnimationCurve c({Keyframe{0, 1, 0, inf}, Keyframe{1, 5, 0, 0}});
    ExpectSamples(c, {{0, 1}, {0.99f, 1}, {1, 5}});
}

TEST(AnimationCurveTest, EmptySingleAndConstantCurves) {
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0.0f);
    EXPECT_EQ(AnimationCurve({Keyframe{2, 7, 0, 0}}).Evaluate(-10), 7.0f);
    ExpectSamples(AnimationCurve::Constant(0, 1, 3), {{-1, 3}, {0.5f, 3}, {2, 3}});
}

TEST(AnimationCurveTest, KeysStaySortedAndUnique) {
    AnimationCurve c({Keyframe{2, 20, 0, 0}, Keyframe{0, 0, 0, 0}, Keyframe{2, 99, 0, 0}});
    ASSERT_EQ(c.length(), 2);
    EXPECT_EQ(c.keys()[1].value, 20.0f);
    EXPECT_EQ(c.AddKey(1, 5), 1);
    EXPECT_EQ(c.AddKey(1, 6), -1);
    // The keys are at 0, 1 and 2 here; moving the middle one to 3 re-sorts it to index 2. The next
    // move would land on the key at 2, so it is refused and all three keys remain.
    EXPECT_EQ(c.MoveKey(1, Keyframe{3, 30, 0, 0}), 2);
    EXPECT_EQ(c.MoveKey(0, Keyframe{2, 1, 0, 0}), -1);
    EXPECT_EQ(c.MoveKey(7, Keyframe{}), -1);
    EXPECT_FALSE(c.RemoveKey(3));
    EXPECT_TRUE(c.RemoveKey(2));
    ExpectSamples(c, {{5, 20}});
}

TEST(AnimationCurveTest, LoopAndPingPongWrapping) {
    AnimationCurve c = AnimationCurve::Linear(0, 0, 2, 4);
    c.SetWrapModes(CurveWrapMode::Loop, CurveWrapMode::PingPong);
    // Loop maps -0.5 to 1.5, and PingPong reflects 2.5 to 1.5 and 3.5 to 0.5; the line's slope of
    // 2 turns these into 3, 3 and 1.
    ExpectSamples(c, {{-0.5f, 3}, {2.5f, 3}, {3.5f, 1}, {1, 2}});
}

}  // namespace
}  // namespace core
