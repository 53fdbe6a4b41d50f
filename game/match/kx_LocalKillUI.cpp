/*
 * Fills the texts of a kill confirmation and restarts its age at full opacity. When the age
 * reaches FadeAfter, Update hands the object to FadeOutAndDestroy each frame until it is gone.
 */
#include "game/match/kx_LocalKillUI.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"

void kx_LocalKillUI::Set(const std::string& name, const std::string& value, const std::string& extra) {
    if (eng::Text* t = NameText.Get()) t->text = name;
    if (eng::Text* t = ValueText.Get()) t->text = value;
    if (eng::Text* t = ExtraText.Get()) t->text = extra;
    if (eng::CanvasGroup* group = Alpha.Get()) group->SetAlpha(1);
    m_age = 0;
}

void kx_LocalKillUI::Update() {
    if (FadeAfter <= 0) return;
    m_age += eng::Time::deltaTime();
    if (m_age < FadeAfter) return;
    FadeOutAndDestroy(Alpha.Get(), gameObject());
}

void FadeOutAndDestroy(eng::CanvasGroup* group, eng::GameObject& object) {
    // Opacity falls by one per second at any frame rate: with frames of 0.02 s it goes 1, 0.98,
    // 0.96.
    float alpha = group ? group->alpha() - static_cast<float>(eng::Time::deltaTime()) : 0;
    if (group) group->SetAlpha(alpha);
    if (alpha <= 0) eng::World::Current().Destroy(object);
}
