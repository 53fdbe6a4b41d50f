#pragma once
// Colour ramp over [0,1] from colour keys and separate alpha keys (health bars, fades, tints).
#include <vector>

#include "platform/core/Color.h"

namespace core {

struct GradientColorKey {
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

enum class GradientMode {
    Blend,  // linear between neighbouring keys
    Fixed,  // each key's value holds from the previous key up to its own time
};

class Gradient {
public:
    // Opaque white everywhere.
    Gradient();
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
             GradientMode mode = GradientMode::Blend);

    // Times are clamped to [0,1] and the keys sorted by time. With no colour keys the colour is
    // white; with no alpha keys the alpha is 1.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& colorKeys() const { return m_colorKeys; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return m_alphaKeys; }
    GradientMode mode() const { return m_mode; }
    void SetMode(GradientMode mode) { m_mode = mode; }

    // t is clamped to [0,1]; before the first key and after the last the end keys hold.
    Color Evaluate(float t) const;

private:
    std::vector<GradientColorKey> m_colorKeys;
    std::vector<GradientAlphaKey> m_alphaKeys;
    GradientMode m_mode = GradientMode::Blend;
};

}  // namespace core
