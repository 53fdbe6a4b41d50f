#pragma once
// Seeded random stream (PCG32). Each world owns its streams; there is no global generator.
// The output depends only on the seed and the calls made, on every platform and standard library:
// no std:: distributions and no transcendental functions are involved.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

namespace core {

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }

    // Restarts the stream as if newly constructed with this seed.
    void Seed(uint64_t seed);
    uint64_t GetSeed() const { return m_seed; }

    // Next raw 32 random bits.
    uint32_t NextUInt();
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Float in the closed range [min, max] (either order).
    float Range(float min, float max);
    // Float in the closed range [0, 1].
    float value();
    Vector2 insideUnitCircle();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();
    // Uniformly distributed rotation.
    Quaternion rotation();

    // Fisher-Yates shuffle of a random-access range.
    template <typename It>
    void Shuffle(It first, It last) {
        auto n = static_cast<int>(std::distance(first, last));
        for (int i = n - 1; i > 0; --i) std::iter_swap(first + i, first + Range(0, i + 1));
    }

private:
    uint64_t m_seed = 0;
    uint64_t m_state = 0;
};

// A seed for an independent child stream ("gameplay", "presentation", bot 3, ...).
uint64_t DeriveSeed(uint64_t parent, uint64_t stream);
uint64_t DeriveSeed(uint64_t parent, std::string_view label);

}  // namespace core
