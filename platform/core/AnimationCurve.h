#pragma once
// A float curve over time from keyframes with tangents, evaluated by cubic Hermite segments.
#include <initializer_list>
#include <vector>

namespace core {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per second) arriving at and leaving the key. An infinite tangent makes the
    // segment a step: the earlier key's value holds until the later key.
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

enum class CurveWrapMode {
    Clamp,     // the end key's value holds
    Loop,      // the curve repeats
    PingPong,  // the curve repeats, every other pass backwards
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time; of keys with the same time the first one is kept.
    explicit AnimationCurve(std::vector<Keyframe> keys);
    AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}

    // Straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // S-shaped: flat at both ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    // 0 for an empty curve, the key's value for a single key.
    float Evaluate(float time) const;

    // Returns the new key's index, or -1 when a key already has that time.
    int AddKey(Keyframe key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    // Replaces key index (which may move it); returns its new index, -1 for a bad index or a
    // time taken by another key.
    int MoveKey(int index, Keyframe key);
    // Returns false for a bad index.
    bool RemoveKey(int index);
    void SetKeys(std::vector<Keyframe> keys);
    const std::vector<Keyframe>& keys() const { return m_keys; }
    int length() const { return static_cast<int>(m_keys.size()); }

    CurveWrapMode preWrapMode() const { return m_preWrap; }
    CurveWrapMode postWrapMode() const { return m_postWrap; }
    void SetWrapModes(CurveWrapMode pre, CurveWrapMode post) { m_preWrap = pre, m_postWrap = post; }

private:
    float EvaluateInside(float time) const;

    std::vector<Keyframe> m_keys;
    CurveWrapMode m_preWrap = CurveWrapMode::Clamp;
    CurveWrapMode m_postWrap = CurveWrapMode::Clamp;
};

}  // namespace core
