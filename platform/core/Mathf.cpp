/*
 * Implements the scalar helpers too long for the header: wrapping, angle steering, damped motion,
 * rounding and gradient noise. The angle functions all rest on DeltaAngle, which rests on Repeat,
 * so a change to wrapping reaches every one of them. The noise hashes the four lattice corners
 * around a point through a fixed table and blends their gradients. There is no stored state;
 * damped motion keeps its velocity in the caller's variable.
 */
#include "platform/core/Mathf.h"

#include <array>
#include <cstdint>

namespace core {

float Mathf::Min(std::initializer_list<float> values) {
    // An empty list gives 0, since there is no first element to start from.
    if (values.size() == 0) return 0.0f;
    float m = *values.begin();
    for (float v : values) m = v < m ? v : m;
    return m;
}

float Mathf::Max(std::initializer_list<float> values) {
    if (values.size() == 0) return 0.0f;
    float m = *values.begin();
    for (float v : values) m = v > m ? v : m;
    return m;
}

float Mathf::Repeat(float t, float length) {
    // Written as a negation so that a NaN length is caught as well as zero and negative ones.
    if (!(length > 0.0f)) return 0.0f;
    // Floor, unlike truncation, wraps negatives upward: Repeat(-1, 3) is -1 + 3 = 2.
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length (or a hair below zero) for values just under a multiple.
    if (r >= length || r < 0.0f) return 0.0f;
    return r;
}

float Mathf::PingPong(float t, float length) {
    float r = Repeat(t, length * 2.0f);
    // Folds a double-length cycle about its middle: for t = 5 and length 3, r is 5 and the result
    // is 3 - 2 = 1.
    return length - Abs(r - length);
}

float Mathf::DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // Past half a turn the other way round is shorter: from 10 to 350, d is 340 and becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float Mathf::LerpAngle(float a, float b, float t) {
    // The result isn't wrapped: halfway from 350 to 10 is 360, not 0.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    // Returns target as passed, not an equivalent angle a full turn away: from 350 towards 10 with
    // a step of 30 the result is 10, not 370.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // The floor keeps the division for omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A rational approximation of exp(-x) for x >= 0: at x = 1 it gives 1 / 2.715, about 0.368.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed. The spring then aims at a nearer, shifted target, so
    // the real one is kept for the arrival test below.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot: arriving at the target stops the motion.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float deltaTime) {
    // Moves target to the equivalent angle nearest current, so 350 towards 10 aims at 370 and
    // takes the short way. The result can leave the 0 to 360 range.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

float Mathf::ClampAngle(float angle, float min, float max) {
    float middle = (min + max) * 0.5f;
    // Picks the equivalent of angle nearest the middle of the range before clamping. For 350 in
    // [-30, 60] the middle is 15, the difference -25 and the result -10; clamping 350 directly
    // would give 60.
    return Clamp(middle + DeltaAngle(middle, angle), min, max);
}

float Mathf::Round(float v) {
    float f = std::floor(v);
    float diff = v - f;
    if (diff < 0.5f) return f;
    if (diff > 0.5f) return f + 1.0f;
    // An exact half goes to whichever neighbour is even; for -2.5 the floor is -3, which is odd,
    // so the result is -2.
    return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}

namespace {

// A fixed permutation of 0..255, repeated so that lookups of i + 1 need no wrap.
constexpr std::array<uint8_t, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps the index, so callers can add a coordinate and 1 to a table value without leaving
// the table.
int Perm(int i) {
    return kPermutation[static_cast<size_t>(i & 255)];
}

// The lattice coordinate modulo 256, safe for values far beyond the int range.
int Lattice(double floored) {
    // Reduces in double before the cast, since converting an out-of-range value to int is
    // undefined. Floor makes negatives wrap upward: -1 becomes 255.
    return static_cast<int>(floored - 256.0 * std::floor(floored / 256.0)) & 255;
}

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring cells join
// without visible creases.
double Fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// Eight unit-length gradient directions.
double Grad(int hash, double x, double y) {
    constexpr double d = 0.70710678118654752;
    switch (hash & 7) {
        case 0:
            return x;
        case 1:
            return -x;
        case 2:
            return y;
        case 3:
            return -y;
        case 4:
            return d * (x + y);
        case 5:
            return d * (-x + y);
        case 6:
            return d * (x - y);
        default:
            return d * (-x - y);
    }
}

}  // namespace

float Mathf::PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    double fx = std::floor(static_cast<double>(x));
    double fy = std::floor(static_cast<double>(y));
    double dx = static_cast<double>(x) - fx;
    double dy = static_cast<double>(y) - fy;
    int xi = Lattice(fx);
    int yi = Lattice(fy);
    // Hashes x first and then y, one value per cell corner; the second letter of each name is the
    // y side. Neighbouring cells compute the same hash for a shared corner, which keeps the noise
    // continuous.
    int aa = Perm(Perm(xi) + yi);
    int ab = Perm(Perm(xi) + yi + 1);
    int ba = Perm(Perm(xi + 1) + yi);
    int bb = Perm(Perm(xi + 1) + yi + 1);
    double u = Fade(dx);
    double v = Fade(dy);
    // Each offset is measured from its own corner, hence the -1 terms. Blending goes along x on
    // both edges, then along y. At a lattice point the offset and both weights are 0, so n is 0.
    double x1 = Grad(aa, dx, dy) + u * (Grad(ba, dx - 1.0, dy) - Grad(aa, dx, dy));
    double x2 = Grad(ab, dx, dy - 1.0) + u * (Grad(bb, dx - 1.0, dy - 1.0) - Grad(ab, dx, dy - 1.0));
    double n = x1 + v * (x2 - x1);
    // Unit gradients bound the raw value by sqrt(1/2); stretch that to the full [0,1].
    double scaled = 0.5 + n * 0.70710678118654752;
    // The clamp absorbs rounding at the extremes.
    return Clamp01(static_cast<float>(scaled));
}

}  // namespace core
