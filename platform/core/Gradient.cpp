#include "platform/core/Gradient.h"

#include <algorithm>
#include <utility>

#include "platform/core/Mathf.h"

namespace core {

namespace {

// Index of the first key whose time is >= t, or size() when t is past every key.
template <typename Key>
size_t FirstAtOrAfter(const std::vector<Key>& keys, float t) {
    auto it = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float v) { return k.time < v; });
    return static_cast<size_t>(it - keys.begin());
}

// The keys around t and the blend weight between them. Outside the keys, and in fixed mode, both
// are the same key: the first at or after t, else the last.
template <typename Key>
void Locate(const std::vector<Key>& keys, float t, GradientMode mode, size_t& lower, size_t& upper,
            float& blend) {
    size_t i = FirstAtOrAfter(keys, t);
    if (i == 0 || i == keys.size() || mode == GradientMode::Fixed) {
        lower = upper = std::min(i, keys.size() - 1);
        blend = 0.0f;
        return;
    }
    lower = i - 1;
    upper = i;
    float span = keys[upper].time - keys[lower].time;
    blend = span > 0.0f ? (t - keys[lower].time) / span : 1.0f;
}

}  // namespace

Gradient::Gradient() : Gradient({{Color::white, 0.0f}, {Color::white, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}}) {}

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode mode)
    : m_mode(mode) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    for (auto& k : colorKeys) k.time = Mathf::Clamp01(k.time);
    for (auto& k : alphaKeys) k.time = Mathf::Clamp01(k.time);
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(colorKeys.begin(), colorKeys.end(), byTime);
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), byTime);
    m_colorKeys = std::move(colorKeys);
    m_alphaKeys = std::move(alphaKeys);
}

Color Gradient::Evaluate(float t) const {
    t = Mathf::Clamp01(t);
    Color result = Color::white;
    size_t lower = 0, upper = 0;
    float blend = 0.0f;
    if (!m_colorKeys.empty()) {
        Locate(m_colorKeys, t, m_mode, lower, upper, blend);
        result = Color::LerpUnclamped(m_colorKeys[lower].color, m_colorKeys[upper].color, blend);
    }
    result.a = 1.0f;
    if (!m_alphaKeys.empty()) {
        Locate(m_alphaKeys, t, m_mode, lower, upper, blend);
        result.a = Mathf::LerpUnclamped(m_alphaKeys[lower].alpha, m_alphaKeys[upper].alpha, blend);
    }
    return result;
}

}  // namespace core
