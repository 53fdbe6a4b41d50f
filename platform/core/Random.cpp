/*
 * Produces a repeatable random stream and derives seeds for further streams. NextUInt is the
 * source of every sample, and each call advances m_state once, so adding, removing or reordering
 * draws changes all later results. The geometric samplers retry until a point fits, so they use a
 * varying number of draws. DeriveSeed is a pure function and leaves existing streams untouched.
 */
#include "platform/core/Random.h"

#include <cmath>

namespace core {

namespace {

// Squared length computed here rather than through the inline vector helpers, so that this file's
// floating-point flags govern every operation of the stream.
float SquaredLength(float x, float y, float z = 0.0f, float w = 0.0f) {
    return x * x + y * y + z * z + w * w;
}

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;  // odd: full period

uint64_t SplitMix64(uint64_t z) {
    // Without this addition an input of 0 would pass through the shifts and multiplications as 0.
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void Random::Seed(uint64_t seed) {
    m_seed = seed;
    // The order matters: the first step moves the zero state to kIncrement, the mixed seed is
    // added, and the second step spreads it before any output is used.
    m_state = 0;
    NextUInt();
    m_state += SplitMix64(seed);
    NextUInt();
}

uint32_t Random::NextUInt() {
    uint64_t old = m_state;
    m_state = old * kMultiplier + kIncrement;
    // The output comes from the state before the step. Its top 5 bits choose a rotation of 0 to
    // 31.
    auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    auto rot = static_cast<uint32_t>(old >> 59);
    // The mask keeps the left shift valid when rot is 0, since shifting 32 bits by 32 is
    // undefined.
    return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without consuming a draw.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the span of two ints can exceed the int range.
    auto range = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-and-reject: unbiased for every range size.
    uint64_t m = static_cast<uint64_t>(NextUInt()) * range;
    auto low = static_cast<uint32_t>(m);
    if (low < range) {
        // This is 2^32 mod range, 4 for a range of 6. Rejecting low values below it leaves each
        // result equally many draws. The costly modulo runs only when low is small enough to
        // matter.
        uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * range;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32));
}

float Random::value() {
    // 24 bits fill the float mantissa exactly; dividing by 2^24 - 1 makes both ends reachable.
    return static_cast<float>(NextUInt() >> 8) * (1.0f / 16777215.0f);
}

float Random::Range(float min, float max) {
    float r = min + (max - min) * value();
    float lo = min < max ? min : max;
    float hi = min < max ? max : min;
    // Rounding in the interpolation could land just outside the bounds, which callers are promised
    // not to see.
    return r < lo ? lo : (r > hi ? hi : r);
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        float x = Range(-1.0f, 1.0f);
        float y = Range(-1.0f, 1.0f);
        // About 79% of points in the square pass (pi / 4), so retries are few.
        if (SquaredLength(x, y) <= 1.0f) return {x, y};
    }
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        float x = Range(-1.0f, 1.0f);
        float y = Range(-1.0f, 1.0f);
        float z = Range(-1.0f, 1.0f);
        if (SquaredLength(x, y, z) <= 1.0f) return {x, y, z};
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        float x = Range(-1.0f, 1.0f);
        float y = Range(-1.0f, 1.0f);
        float z = Range(-1.0f, 1.0f);
        float s = SquaredLength(x, y, z);
        // Dropping points outside the ball keeps the cube's corners from being favoured; dropping
        // those near the centre avoids dividing by a tiny length.
        if (s <= 1.0f && s > 1e-4f) {
            float length = std::sqrt(s);
            return {x / length, y / length, z / length};
        }
    }
}

Quaternion Random::rotation() {
    // A uniform point on the 4-sphere is a uniform rotation.
    for (;;) {
        float x = Range(-1.0f, 1.0f);
        float y = Range(-1.0f, 1.0f);
        float z = Range(-1.0f, 1.0f);
        float w = Range(-1.0f, 1.0f);
        float s = SquaredLength(x, y, z, w);
        // Roughly 31% of points pass in four dimensions, so this takes about 13 draws on average.
        if (s <= 1.0f && s > 1e-4f) {
            float length = std::sqrt(s);
            return {x / length, y / length, z / length, w / length};
        }
    }
}

uint64_t DeriveSeed(uint64_t parent, uint64_t stream) {
    // The offset makes the two arguments play different roles; without it, equal parent and stream
    // would cancel to 0.
    return SplitMix64(SplitMix64(parent) ^ SplitMix64(stream + 0x632BE59BD9B4E019ULL));
}

uint64_t DeriveSeed(uint64_t parent, std::string_view label) {
    uint64_t hash = 1469598103934665603ULL;  // FNV-1a
    for (char c : label) {
        // The cast gives bytes above 127 the same hash whether char is signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return DeriveSeed(parent, hash);
}

}  // namespace core
