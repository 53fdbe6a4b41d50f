#pragma once
// One displayed line of the kill feed: both names in their colours, the weapon or notice text, the
// headshot mark. It stays 10 seconds, then fades out and goes.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace eng {
class CanvasGroup;
class GameObject;
class Text;
}  // namespace eng
struct KillFeed;

class kx_KillFeedUI : public eng::Behaviour {
public:
    eng::Ref<eng::Text> KillerText, KilledText, WeaponText;
    eng::Ref<eng::GameObject> KillTypeImage;
    eng::Ref<eng::CanvasGroup> Alpha;
    float ShowSeconds = 10;

    void Init(const KillFeed& feed);
    void Update() override;

private:
    double m_age = 0;
};
