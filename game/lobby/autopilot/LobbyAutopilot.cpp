/*
 * Drives the lobby screen by reading which window is showing and choosing the next step from that.
 * Feed lets the pointer script finish its queued input, then calls Decide at most once per
 * thinkFrames frames and only outside a room. Decide keeps no step counter: it looks at the screen
 * afresh each time, so a step that did not take effect is tried again at a later decision. The few
 * things it does remember, such as m_sent and m_triedPassword, stop an action from being repeated.
 */
#include "game/lobby/autopilot/LobbyAutopilot.h"

#include "game/lobby/kx_Lobby.h"
#include "game/lobby/kx_LobbyButton.h"
#include "game/lobby/kx_RoomInfo.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"

LobbyAutopilot::LobbyAutopilot(eng::World& world, LobbyAutopilotOptions options)
    : m_world(world), m_options(std::move(options)) {}

void LobbyAutopilot::Feed(uint64_t frame, double, eng::InputDevice& device) {
    if (m_script.Feed(device, m_world.IsMobile())) return;
    if (frame < m_nextDecision) return;
    // With thinkFrames at 6, a decision at frame 100 puts the next one no earlier than frame 106.
    // The time is moved on before the room check, so looking for a room is spaced out in the same
    // way.
    m_nextDecision = frame + static_cast<uint64_t>(m_options.thinkFrames);
    eng::WorldScope scope(m_world);
    if (net::Network::InRoom()) return;
    if (kx_Lobby* lobby = m_world.FindObjectOfType<kx_Lobby>()) Decide(*lobby);
}

// A null window counts as hidden, so a reference left empty in the lobby just skips its branch in
// Decide.
bool LobbyAutopilot::Shown(const eng::GameObject* window) const {
    return window && window->activeInHierarchy();
}

// Taps the first visible, usable button with this action and reports whether a tap was accepted. A
// negative argument matches every Argument value. Only accepted taps are added to m_steps.
bool LobbyAutopilot::TapAction(const std::string& action, int argument) {
    for (kx_LobbyButton* button : m_world.FindObjectsOfType<kx_LobbyButton>()) {
        if (button->Action != action || (argument >= 0 && button->Argument != argument)) continue;
        // A button object without an eng::Button component is still tapped; the interactable test
        // applies only where there is one.
        auto* selectable = button->gameObject().GetComponent<eng::Button>();
        if (!button->gameObject().activeInHierarchy() || (selectable && !selectable->IsInteractable()))
            continue;
        if (!m_script.Tap(button->gameObject())) continue;
        m_steps.push_back("tap " + action);
        return true;
    }
    return false;
}

void LobbyAutopilot::Decide(kx_Lobby& lobby) {
    using Goal = LobbyAutopilotOptions::Goal;
    // Notices first: each has its own close button.
    for (int notice = 0; notice <= 4; ++notice)
        if (TapAction("CloseNotice", notice)) return;
    auto window = [&](int index) -> eng::GameObject* {
        return index >= 0 && index < static_cast<int>(lobby.MenusUI.size()) ? lobby.MenusUI[index].Get()
                                                                            : nullptr;
    };
    if (Shown(window(lobby.NameWindow))) {
        // Fill returning true means typing has begun, so the form is confirmed at a later
        // decision, once Fill has nothing left to type.
        if (eng::InputField* field = lobby.PlayerNameField.Get();
            field && m_script.Fill(*field, m_options.playerName)) {
            m_steps.push_back("type the name");
            return;
        }
        TapAction("EnterName");
        return;
    }
    if (Shown(lobby.EnterPasswordUI.Get())) {
        eng::InputField* field = lobby.PasswordField.Get();
        // Remembering the tried password keeps a refused one from being typed again at every
        // decision. SetPassword with a different value allows another try.
        if (field && m_triedPassword != m_options.password) {
            if (m_script.Fill(*field, m_options.password)) m_steps.push_back("type the room password");
            m_triedPassword = m_options.password;
            TapAction("EnterPassword");
        }
        return;
    }
    if (Shown(lobby.SeekingMatchUI.Get())) {
        if (m_pressAgain) {
            // Cleared before the tap, so each PressQuickMatchAgain leads to one extra press at
            // most.
            m_pressAgain = false;
            ++m_quickMatchPresses;
            TapAction("AutoMatch");
        }
        return;
    }
    const bool inMain = Shown(window(lobby.MainMenuWindow));
    // Getting this far means that no notice could be closed and that the name form, the password
    // prompt and the search screen are all hidden.
    switch (m_options.goal) {
        case Goal::Stay:
            return;
        case Goal::QuickMatch:
            // m_sent is set only after an accepted tap, so a button that is not ready yet is tried
            // again, while a sent request is not repeated.
            if (inMain && !m_sent && TapAction("AutoMatch")) {
                ++m_quickMatchPresses;
                m_sent = true;
            }
            return;
        case Goal::CreateRoom: {
            if (inMain) {
                TapAction("ChangeWindow", 2);
                return;
            }
            if (m_sent || !lobby.RoomNameField.Get() ||
                !lobby.RoomNameField->gameObject().activeInHierarchy())
                return;
            // The form is filled over several decisions: the name, then the password, then the
            // bots toggle each return after acting. CreateRoom is tapped only in a pass that finds
            // all of them already as wanted.
            if (m_script.Fill(*lobby.RoomNameField.Get(), m_options.roomName)) return;
            if (eng::InputField* pass = lobby.RoomPasswordField.Get();
                pass && m_script.Fill(*pass, m_options.password))
                return;
            // Drop-down choices go through the open list, as a driver picks them.
            if (eng::Dropdown* mode = lobby.ModeDropdown.Get(); mode && mode->value() != m_options.mode)
                mode->Select(m_options.mode);
            if (eng::Dropdown* map = lobby.MapDropdown.Get(); map && map->value() != m_options.map)
                map->Select(m_options.map);
            if (eng::Toggle* bots = lobby.BotsToggle.Get(); bots && bots->isOn() != m_options.bots) {
                m_script.Tap(bots->gameObject());
                return;
            }
            if (TapAction("CreateRoom")) m_sent = true;
            return;
        }
        case Goal::JoinRoom: {
            if (inMain) {
                TapAction("ChangeWindow", 3);
                return;
            }
            // A room that is not listed yet causes no action, and the list is searched again at
            // the next decision. The first usable row with the wanted name is taken.
            for (const auto& ref : lobby.CacheRoomList) {
                kx_RoomInfo* row = ref.Get();
                if (!row || row->cacheInfo.name != m_options.roomName || !row->JoinButton.Get()) continue;
                if (m_script.Tap(row->JoinButton->gameObject()))
                    m_steps.push_back("tap Join " + m_options.roomName);
                return;
            }
            return;
        }
    }
}
