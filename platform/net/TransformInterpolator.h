#pragma once
// Smooths a remote object's position and rotation between the state records it receives. Each
// record is stamped with service time; Sample shows the object as it was `delay` seconds ago,
// between the two records around that moment, so that records arriving at uneven intervals
// still give even motion. Past the newest record it extrapolates along the last velocity for at
// most `maxExtrapolation` seconds, then holds.
#include <optional>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace net {

struct TransformSample {
    double time = 0;
    core::Vector3 position;
    core::Quaternion rotation;
};

class TransformInterpolator {
public:
    // 0.15 s: one and a half records at the default 10 Hz, so a single late record is covered.
    explicit TransformInterpolator(double delay = 0.15, double maxExtrapolation = 0.25)
        : m_delay(delay), m_maxExtrapolation(maxExtrapolation) {
        m_records.reserve(kKept + 1);  // once: a steady stream of records never allocates
    }

    // Records older than (or as old as) the newest one are ignored: streams are sequenced, but
    // service stamps of two records can still tie.
    void Add(double serverTime, core::Vector3 position, core::Quaternion rotation);
    // Empty until the first record.
    std::optional<TransformSample> Sample(double serverTime) const;
    void Clear() { m_records.clear(); }
    size_t Count() const { return m_records.size(); }
    double Delay() const { return m_delay; }

private:
    static constexpr size_t kKept = 16;
    double m_delay;
    double m_maxExtrapolation;
    std::vector<TransformSample> m_records;  // oldest first, at most kKept
};

}  // namespace net
