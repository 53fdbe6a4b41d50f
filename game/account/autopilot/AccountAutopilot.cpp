/*
 * Drives the sign-in screens by queuing taps and text in a script, which Feed plays out before it
 * takes another decision. Each decision looks afresh at the controller's state, active panel and
 * message line and makes at most one move. A few flags remember what was already sent, so that
 * returning to the same panel is read as a failure. Once a stuck reason is set, no further
 * decisions are made.
 */
#include "game/account/autopilot/AccountAutopilot.h"

#include "game/account/kx_AccountButton.h"
#include "game/account/kx_ChangePassword.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_ResetPassword.h"
#include "game/account/kx_SignIn.h"
#include "game/account/kx_SignUp.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace {

// The messages after which the user tries the other way in.
constexpr const char* kNoSuchUser = "User with this name not exist";

}  // namespace

AccountAutopilot::AccountAutopilot(eng::World& world, AccountAutopilotOptions options)
    : m_world(world), m_options(std::move(options)) {}

void AccountAutopilot::Feed(uint64_t frame, double, eng::InputDevice& device) {
    m_frame = frame;
    // One pointer edge or one piece of text per frame, as fingers and keyboards give them.
    if (m_script.Feed(device, m_world.IsMobile())) return;
    // Reached only when the script had nothing to feed. With thinkFrames at 6, a decision on frame
    // 100 puts the next one at frame 106 or later.
    if (frame < m_nextDecision) return;
    m_nextDecision = frame + static_cast<uint64_t>(m_options.thinkFrames);
    eng::WorldScope scope(m_world);
    Decide();
}

bool AccountAutopilot::Tap(const eng::Ref<eng::GameObject>& widget, const std::string& label) {
    // The step is recorded only when the script accepts the tap, so callers can use the result to
    // know whether something was queued.
    if (!widget || !m_script.Tap(*widget)) return false;
    m_steps.push_back("tap " + label);
    return true;
}

bool AccountAutopilot::TapAction(const std::string& action, int argument) {
    for (kx_AccountButton* button : m_world.FindObjectsOfType<kx_AccountButton>()) {
        // A negative argument matches any button with the action. ChangePanel needs the exact one,
        // since the argument selects the panel.
        if (button->Action != action || (argument >= 0 && button->Argument != argument)) continue;
        auto* selectable = button->gameObject().GetComponent<eng::Button>();
        // A hidden or disabled button is passed over and the search goes on, as another button may
        // carry the same action.
        if (!button->gameObject().activeInHierarchy() || (selectable && !selectable->IsInteractable()))
            continue;
        return Tap(eng::Ref<eng::GameObject>(&button->gameObject()), action);
    }
    return false;
}

// True means this decision is used up and the caller must return, either because typing was queued
// or because the field got stuck. False lets the caller move on: the field already holds the text,
// is missing, or could not be tapped.
bool AccountAutopilot::Fill(const eng::Ref<eng::GameObject>& field, const std::string& text,
                            const std::string& label) {
    if (!field) return false;
    auto* input = field->GetComponent<eng::InputField>();
    if (!input || input->text() == text) return false;
    // A field that keeps refusing the text (its content rules, its limit) will not change its mind.
    if (label == m_lastFill && ++m_fillRepeats >= 3) {
        // The first attempt at a field leaves the counter at 0 and the next ones raise it to 1, 2
        // and 3, so the fourth attempt in a row ends here. It returns true to keep the caller from
        // submitting the form.
        m_stuck = "the field " + label + " does not take \"" + text + "\"";
        return true;
    }
    if (label != m_lastFill) m_fillRepeats = 0;
    m_lastFill = label;
    // The tap must be queued before the text, because typing goes to the focused field. The text
    // then starts with one backspace per byte of the old content: "ab" is preceded by two.
    if (!Tap(field, label)) return false;
    // Clear what is there, then type.
    m_script.Type(std::string(input->text().size(), '\b') + text);
    m_steps.push_back("type into " + label);
    return true;
}

void AccountAutopilot::Decide() {
    if (!m_stuck.empty()) return;
    kx_LoginPro* login = kx_LoginPro::Instance();
    // While a request runs, the panel and message still show the earlier situation and would be
    // misread as its outcome.
    if (!login || login->isRequesting) return;
    const LoginScreenState state = login->State();
    if (state == LoginScreenState::Starting || state == LoginScreenState::Authorising) return;
    if (state == LoginScreenState::Outdated || state == LoginScreenState::Banned) {
        m_stuck = state == LoginScreenState::Outdated ? "the client is outdated" : "the account is banned";
        return;
    }
    const std::string& message = login->LogTextValue();
    const int panel = login->ActivePanel();
    kx_SignIn* signIn = m_world.FindObjectOfType<kx_SignIn>(true);

    // The guest road has no stuck state of its own here: until guests are allowed on panel 0 it
    // just waits for a later decision.
    if (m_options.guest) {
        if (panel == 0 && login->GuestAllowed()) TapAction("PlayAsGuest");
        return;
    }
    switch (panel) {
        case 0: {
            if (!signIn) return;
            // The sent flag turns an idle sign-in panel into a result: the request has ended, yet
            // no other panel has opened.
            if (m_signInSent) {
                // Back to idle on the sign-in panel: the attempt did not get through.
                if (message == "Sign In success!") return;  // the welcome panel follows
                m_signInSent = false;
                // Registering is tried only while nothing was registered in this run. If the new
                // account is then unknown too, the message becomes the stuck reason instead of
                // starting a loop.
                if (message == kNoSuchUser && !m_registered) {
                    TapAction("ChangePanel", 1);  // the remembered account is gone: make it again
                    return;
                }
                m_stuck = message.empty() ? std::string("the sign-in did not go through") : message;
                return;
            }
            const bool remembered = !signIn->RememberedName().empty();
            // Nothing to sign in with yet, so go to the registration panel first; after that,
            // m_registered lets this check pass.
            if (!remembered && !m_registered) {
                TapAction("ChangePanel", 1);
                return;
            }
            // With a remembered name the form has filled itself in.
            if (!remembered || m_registered) {
                // After a registration the options' own account is typed even if a name is
                // remembered, since that name may be the one the backend no longer knew. Each Fill
                // that acts ends the decision, so the password waits for a later one.
                if (Fill(signIn->UserNameInput, m_options.loginName, "UserName")) return;
                if (Fill(signIn->PasswordInput, m_options.password, "Password")) return;
            }
            if (signIn->RememberToggle) {
                auto* toggle = signIn->RememberToggle->GetComponent<eng::Toggle>();
                // Taps only when the toggle is off; tapping one that is on would clear it.
                if (toggle && !toggle->isOn() && Tap(signIn->RememberToggle, "Remember")) return;
            }
            // The flag is set only if a tap was queued. With the button disabled, the next
            // decision simply tries again.
            if (TapAction("SignIn")) m_signInSent = true;
            return;
        }
        case 1: {
            auto* form = m_world.FindObjectOfType<kx_SignUp>(true);
            if (!form) return;
            // Still on the form after sending means the registration failed, because success is
            // recognised by panel 4 being shown.
            if (m_signUpSent) {
                m_signUpSent = false;
                m_stuck = message.empty() ? std::string("the registration did not go through") : message;
                return;
            }
            if (Fill(form->UserNameInput, m_options.loginName, "LoginName")) return;
            if (Fill(form->NickNameInput, m_options.nickName, "NickName")) return;
            // An inactive e-mail field is skipped, as it could not be tapped.
            if (form->EmailInput && form->EmailInput->activeInHierarchy() &&
                Fill(form->EmailInput, m_options.email, "Email"))
                return;
            if (Fill(form->PasswordInput, m_options.password, "Password")) return;
            if (Fill(form->RePasswordInput, m_options.password, "RePassword")) return;
            if (TapAction("SignUp")) m_signUpSent = true;
            return;
        }
        // Reaching this panel is what counts as registered. Going back to panel 0 then signs in
        // with the account just made.
        case 4:
            m_registered = true;
            m_signUpSent = false;
            TapAction("ChangePanel", 0);
            return;
        case 3:
            TapAction("Continue");
            return;
        // Any other panel has no scripted answer, so it stops with a reason such as "panel 2: "
        // followed by the message line.
        default:
            m_stuck = "panel " + std::to_string(panel) + ": " + message;
            return;
    }
}
