/*
 * Stores keyframes and evaluates the curve between them. Every way of changing m_keys keeps it
 * sorted with distinct times, and evaluation relies on that for its binary search and for dividing
 * by the gap between two keys. Evaluate first folds the time into the key range by the wrap mode,
 * then EvaluateInside finds the segment and blends its two keys.
 */
#include "platform/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Mathf.h"

namespace core {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero in the slope, so the curve collapses to one key holding v0.
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0, 0.0f, 0.0f}});
    float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0, 0.0f, 0.0f}});
    return AnimationCurve({Keyframe{t0, v0, 0.0f, 0.0f}, Keyframe{t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, value, 0.0f, 0.0f}});
    return AnimationCurve({Keyframe{t0, value, 0.0f, 0.0f}, Keyframe{t1, value, 0.0f, 0.0f}});
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // The sort must be stable: unique keeps the first of each run, which is the first in the
    // caller's order only if equal times were not reordered.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
               keys.end());
    m_keys = std::move(keys);
}

int AnimationCurve::AddKey(Keyframe key) {
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != m_keys.end() && it->time == key.time) return -1;
    it = m_keys.insert(it, key);
    return static_cast<int>(it - m_keys.begin());
}

int AnimationCurve::MoveKey(int index, Keyframe key) {
    if (index < 0 || index >= length()) return -1;
    // Looks for a clash before erasing, so a failed move leaves the curve unchanged. The key's own
    // time is skipped, which allows changing just its value.
    for (int i = 0; i < length(); ++i)
        if (i != index && m_keys[static_cast<size_t>(i)].time == key.time) return -1;
    m_keys.erase(m_keys.begin() + index);
    return AddKey(key);
}

bool AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return false;
    m_keys.erase(m_keys.begin() + index);
    return true;
}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) return 0.0f;
    if (m_keys.size() == 1) return m_keys.front().value;
    float start = m_keys.front().time;
    float end = m_keys.back().time;
    float span = end - start;
    CurveWrapMode wrap = time < start ? m_preWrap : (time > end ? m_postWrap : CurveWrapMode::Clamp);
    // With keys from 0 to 2, time 2.5 becomes 0.5 under Loop and 1.5 under PingPong.
    if (wrap == CurveWrapMode::Loop)
        time = start + Mathf::Repeat(time - start, span);
    else if (wrap == CurveWrapMode::PingPong)
        time = start + Mathf::PingPong(time - start, span);
    return EvaluateInside(Mathf::Clamp(time, start, end));
}

float AnimationCurve::EvaluateInside(float time) const {
    auto upper = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                  [](float t, const Keyframe& k) { return t < k.time; });
    // Reached at the last key's time, where no later key exists to form a segment.
    if (upper == m_keys.end()) return m_keys.back().value;
    if (upper == m_keys.begin()) return m_keys.front().value;
    const Keyframe& k0 = *(upper - 1);
    const Keyframe& k1 = *upper;
    float dt = k1.time - k0.time;
    // Tested before the blend, since an infinite tangent times a zero weight at the segment's
    // start would give NaN.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    float s = (time - k0.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    // Hermite weights for the two values and two tangents. Halfway, s = 0.5, they are 0.5, 0.125,
    // 0.5 and -0.125. Tangents are slopes per second while s runs from 0 to 1, hence the factor
    // dt.
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace core
