#pragma once
// The HUD's kill-cam panel on the victim's peer: who killed you, with what, and how much health
// the killer has left.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

class kx_KillCamUI : public eng::Behaviour {
public:
    eng::Ref<eng::Text> KillerNameText, KillerHealthText, GunNameText, KillCamSpectatingText;
    eng::Ref<eng::Image> GunImage;

    static kx_KillCamUI* Instance();
    void Show(const std::string& killer, int gunID);
};
