#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace eng {
class CanvasGroup;
class GameObject;
class Text;
}  // namespace eng

// One local kill confirmation: the victim, its value and the score it brought.
class kx_LocalKillUI : public eng::Behaviour {
public:
    eng::Ref<eng::Text> NameText, ValueText, ExtraText;
    eng::Ref<eng::CanvasGroup> Alpha;
    float FadeAfter = 0;  // seconds before an entry fades out and goes; 0: kept (the single panel)

    void Set(const std::string& name, const std::string& value, const std::string& extra);
    void Update() override;

private:
    double m_age = 0;
};

// Lowers the group's opacity by the frame time and destroys `object` once it is gone (or at once
// without a group): how kill-feed lines and local kill entries leave.
void FadeOutAndDestroy(eng::CanvasGroup* group, eng::GameObject& object);
