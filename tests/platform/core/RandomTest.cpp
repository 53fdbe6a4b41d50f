/*
 * Holds the random generator to its contract: the exact unsigned stream for a seed, the bounds of
 * integer and float ranges, the geometric samplers, shuffling and seed derivation. Every test
 * builds its generators from fixed seeds, so a failure repeats on each run. Draw moves the
 * generator it is given, so two streams compare equal only when both start from the same position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <set>
#include <vector>

#include "platform/core/Random.h"

namespace core {
namespace {

std::vector<uint32_t> Draw(Random& r, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.NextUInt());
    return out;
}

TEST(RandomTest, SameSeedSameStream) {
    Random a(1234), b(1234), c(1235);
    EXPECT_EQ(Draw(a, 16), Draw(b, 16));
    // A second generator with seed 1234 is needed because a and b have already moved on by 16
    // draws.
    Random d(1234);
    EXPECT_NE(Draw(c, 16), Draw(d, 16));
    // Re-seeding restarts the stream.
    a.Seed(1234);
    Random e(1234);
    EXPECT_EQ(Draw(a, 8), Draw(e, 8));
    EXPECT_EQ(a.GetSeed(), 1234u);
}

TEST(RandomTest, StreamIsPinned) {
    // Peers and replays rely on this exact sequence; a change here breaks saved seeds.
    Random r(42);
    const std::vector<uint32_t> expected = {3992575617u, 663484459u, 616330932u, 3956720663u};
    EXPECT_EQ(Draw(r, 4), expected);
}

TEST(RandomTest, IntRangeIsHalfOpen) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
        int v = r.Range(-1, 2);
        ASSERT_GE(v, -1);
        ASSERT_LT(v, 2);
        seen.insert(v);
    }
    // With 3000 draws over three values, missing one is practically impossible, so the set shows
    // that -1 is reachable.
    EXPECT_EQ(seen, (std::set<int>{-1, 0, 1}));
    EXPECT_EQ(r.Range(5, 6), 5);
}

TEST(RandomTest, EmptyIntRangeReturnsMin) {
    Random r(7);
    EXPECT_EQ(r.Range(5, 5), 5);
    // A reversed range counts as empty too and gives min, not a value between 2 and 5.
    EXPECT_EQ(r.Range(5, 2), 5);
    // The span is 4294967295 here, which fits in 32 unsigned bits but not in an int.
    for (int i = 0; i < 100; ++i) {
        int v = r.Range(INT_MIN, INT_MAX);  // the widest range must not overflow
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(RandomTest, FloatRangeIsClosedInEitherOrder) {
    Random r(99);
    for (int i = 0; i < 2000; ++i) {
        float v = r.Range(2.0f, 3.0f);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 3.0f);
        float w = r.Range(3.0f, 2.0f);
        ASSERT_GE(w, 2.0f);
        ASSERT_LE(w, 3.0f);
        float u = r.value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_EQ(r.Range(1.5f, 1.5f), 1.5f);
}

TEST(RandomTest, GeometricSamples) {
    Random r(5);
    for (int i = 0; i < 500; ++i) {
        ASSERT_LE(r.insideUnitCircle().sqrMagnitude(), 1.0f);
        ASSERT_LE(r.insideUnitSphere().sqrMagnitude(), 1.0f);
        ASSERT_NEAR(r.onUnitSphere().magnitude(), 1.0f, 1e-5f);
        Quaternion q = r.rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
}

TEST(RandomTest, ShuffleIsAPermutation) {
    Random r(3);
    std::vector<int> v(20);
    std::iota(v.begin(), v.end(), 0);
    std::vector<int> shuffled = v;
    r.Shuffle(shuffled.begin(), shuffled.end());
    // Relies on the fixed seed: a shuffle may return the input order, with a chance of 1 in 20
    // factorial.
    EXPECT_NE(shuffled, v);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, v);
}

TEST(RandomTest, DerivedSeedsAreStableAndDistinct) {
    EXPECT_EQ(DeriveSeed(10, 1), DeriveSeed(10, 1));
    EXPECT_NE(DeriveSeed(10, 1), DeriveSeed(10, 2));
    EXPECT_NE(DeriveSeed(10, 1), DeriveSeed(11, 1));
    EXPECT_EQ(DeriveSeed(10, "presentation"), DeriveSeed(10, "presentation"));
    EXPECT_NE(DeriveSeed(10, "presentation"), DeriveSeed(10, "gameplay"));
    // Index 0 must change the seed as well, or the child would replay its parent's stream.
    Random parent(10), child(DeriveSeed(10, 0));
    EXPECT_NE(Draw(parent, 4), Draw(child, 4));
}

}  // namespace
}  // namespace core
