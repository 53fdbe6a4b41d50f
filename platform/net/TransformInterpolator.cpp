/*
 * Keeps a short, time-ordered history of transforms and answers what the pose was m_delay before a
 * given server time. Add appends records; Sample holds the oldest pose before the history, blends
 * two neighbours inside it, and extends the last movement past its end.
 */
#include "platform/net/TransformInterpolator.h"

#include <algorithm>

namespace net {

void TransformInterpolator::Add(double serverTime, core::Vector3 position, core::Quaternion rotation) {
    // Late and duplicate records are dropped, so times strictly increase; the search and both
    // divisions in Sample rely on that.
    if (!m_records.empty() && serverTime <= m_records.back().time) return;
    m_records.push_back({serverTime, position, rotation});
    if (m_records.size() > kKept) m_records.erase(m_records.begin());
}

std::optional<TransformSample> TransformInterpolator::Sample(double serverTime) const {
    if (m_records.empty()) return std::nullopt;
    double t = serverTime - m_delay;
    const TransformSample& first = m_records.front();
    const TransformSample& last = m_records.back();
    if (t <= first.time) return TransformSample{t, first.position, first.rotation};
    if (t >= last.time) {
        if (m_records.size() < 2) return TransformSample{t, last.position, last.rotation};
        const TransformSample& before = m_records[m_records.size() - 2];
        // With records at 1.0 and 1.1 and t at 1.15, f is 0.5 unless the cap is smaller, and the
        // blend factor is 1.5.
        double ahead = std::min(t - last.time, m_maxExtrapolation);
        auto f = static_cast<float>(ahead / (last.time - before.time));
        return TransformSample{t, core::Vector3::LerpUnclamped(before.position, last.position, 1.0f + f),
                               core::Quaternion::SlerpUnclamped(before.rotation, last.rotation, 1.0f + f)};
    }
    // Here t lies strictly between the first and last times, so after is neither begin nor end and
    // both neighbours exist.
    auto after = std::upper_bound(m_records.begin(), m_records.end(), t,
                                  [](double time, const TransformSample& s) { return time < s.time; });
    const TransformSample& b = *after;
    const TransformSample& a = *(after - 1);
    auto f = static_cast<float>((t - a.time) / (b.time - a.time));
    return TransformSample{t, core::Vector3::Lerp(a.position, b.position, f),
                           core::Quaternion::Slerp(a.rotation, b.rotation, f)};
}

}  // namespace net
