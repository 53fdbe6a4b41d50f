#pragma once
// Plays the sign-in screens as a user would: taps widgets at their place on the screen (touches on
// a touch device, the mouse otherwise) and types text into the focused field. With a remembered
// name it signs in with what the form filled in; without one it registers the profile's account
// through the registration form first; or it takes the guest road.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/UiPointerScript.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/input/InputDevice.h"

namespace eng {
class World;
}

struct AccountAutopilotOptions {
    std::string loginName;  // the profile's account, registered on the first run
    std::string nickName;
    std::string password;
    std::string email;
    bool guest = false;
    int thinkFrames = 6;  // frames between two decisions, so that screens can settle
};

class AccountAutopilot final : public eng::InputDriver {
public:
    AccountAutopilot(eng::World& world, AccountAutopilotOptions options);
    void Feed(uint64_t frame, double time, eng::InputDevice& device) override;

    // What it did, one line per step ("tap SignIn", "type into UserName"...).
    const std::vector<std::string>& Steps() const { return m_steps; }
    bool Registered() const { return m_registered; }
    // It met a state it cannot get past (an error on the screen it has no answer to).
    bool Stuck() const { return !m_stuck.empty(); }
    const std::string& StuckReason() const { return m_stuck; }

private:
    void Decide();
    bool Tap(const eng::Ref<eng::GameObject>& widget, const std::string& label);
    bool TapAction(const std::string& action, int argument = -1);
    bool Fill(const eng::Ref<eng::GameObject>& field, const std::string& text, const std::string& label);

    eng::World& m_world;
    AccountAutopilotOptions m_options;
    UiPointerScript m_script;
    std::vector<std::string> m_steps;
    uint64_t m_nextDecision = 0;
    uint64_t m_frame = 0;
    bool m_registered = false;
    bool m_signInSent = false;
    bool m_signUpSent = false;
    std::string m_lastFill;
    int m_fillRepeats = 0;
    std::string m_stuck;
};
