#include "platform/engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichText.h"

namespace eng {

void Graphic::OnLifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::Awake && !GetComponent<RectTransform>())
        gameObject().AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return GetComponentInParent<Canvas>();
}

std::string Text::PlainText() const {
    return supportRichText ? RichText::Plain(text) : text;
}

void Image::SetFillAmount(float amount) {
    if (std::isfinite(amount)) m_fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace eng
