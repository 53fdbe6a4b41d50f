#pragma once
// The touch canvas of a map scene: its buttons raise class-level events that the movement
// controller, the weapon, the supply kits, the pause menu and the voice component follow; it keeps
// the fingers that controls have claimed, so that the look pad follows only a free finger. The
// canvas stays hidden until the local player's first spawn.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/WorldLocal.h"

namespace eng {
class Canvas;
class InputField;
}  // namespace eng

class kx_TouchHelper : public eng::Behaviour {
public:
    // Class-level events (per world).
    struct Events {
        eng::Event<> OnFireClick, OnReload, OnCrouch, OnJump, OnKit, OnPause;
        eng::Event<bool> OnTransmit;
        int m_Touch = -1;            // the finger the look pad follows, -1 when none
        std::vector<int> m_Touches;  // scratch list of finger ids
    };
    static Events& Class() { return *s_class; }

    eng::Ref<eng::GameObject> PushToTalkButton;
    bool FireDown = false;
    bool isAim = false;
    eng::Ref<eng::Canvas> m_Canvas;
    // The room chat's panel and input field (the chat itself lives above this layer).
    eng::Ref<eng::GameObject> ChatPanel;
    eng::Ref<eng::InputField> ChatInput;
    std::vector<int> ActiveIgnoreTouches;

    // The scene's touch canvas (searched for, inactive ones too, when none is cached).
    static kx_TouchHelper* Instance();

    void OnFireClicked() { Class().OnFireClick.Raise(); }
    void OnReloadClicked() { Class().OnReload.Raise(); }
    void OnCrouchClicked() { Class().OnCrouch.Raise(); }
    void OnJumpClicked() { Class().OnJump.Raise(); }
    void OnKitClicked() { Class().OnKit.Raise(); }
    void OnPauseClick() { Class().OnPause.Raise(); }
    void EnableMicro(bool yes) { Class().OnTransmit.Raise(yes); }
    void SetAim() { isAim = !isAim; }
    void OnChat();
    void OnPushToTalkChange(bool active);
    // The finger the look pad may follow, or -1.
    static int GetUsableTouch();

    // Claims and releases of fingers by controls that must not turn the view.
    void Claim(int fingerId);
    void Release(int fingerId);

    void Awake() override;
    void OnDestroy() override;

private:
    void OnLocalPlayerSpawn();
    static inline const eng::WorldLocal<Events> s_class;
    static inline const eng::SceneInstance<kx_TouchHelper> s_instance;
};
