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

protected:
    void OnLifecycle(LifecycleEvent event) override;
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
