#pragma once
// Visible UI elements: their colour, whether pointers hit them, and what they show.
#include <string>

#include "platform/core/Rect.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
public:
    Color color = Color::white;
    bool raycastTarget = true;

    // The object's rectangle (added when the graphic wakes without one).
    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // A tint over `color` that fades toward a target over `duration` seconds (the event system
    // advances it each frame); `useAlpha` false keeps the tint's alpha.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    Color canvasRendererColor() const { return m_tint; }
    // What is shown: `color` times the tint.
    Color shownColor() const { return color * m_tint; }
    bool IsFading() const { return m_fadeDuration > 0; }
    void AdvanceFade(double dt, double unscaledDt);

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    Color m_tint = Color::white;
    Color m_fadeFrom = Color::white;
    Color m_fadeTo = Color::white;
    double m_fadeDuration = 0;
    double m_fadeElapsed = 0;
    bool m_fadeUnscaled = false;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text final : public Graphic {
public:
    std::string text;  // kept with its markup
    std::string font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    // What a reader sees: the text without markup when rich text is on.
    std::string PlainText() const;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Graphic {
public:
    std::string sprite;  // picture id; empty shows the colour alone
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    bool preserveAspect = false;
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);  // clamped to [0, 1]

private:
    float m_fillAmount = 1;
};

class RawImage final : public Graphic {
public:
    std::string texture;
    core::Rect uvRect{0, 0, 1, 1};
};

}  // namespace eng
