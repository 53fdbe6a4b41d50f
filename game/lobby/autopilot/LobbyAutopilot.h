#pragma once
// Plays the lobby as a user would, through the shipped screen: names itself when asked, closes the
// notices, and then quick-matches, creates a room from the form, or joins a room from the list
// (typing its password when the room asks for one). It only taps and types.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/UiPointerScript.h"
#include "platform/engine/input/InputDevice.h"

namespace eng {
class World;
}
class kx_Lobby;

struct LobbyAutopilotOptions {
    enum class Goal { QuickMatch, CreateRoom, JoinRoom, Stay };
    Goal goal = Goal::QuickMatch;
    std::string playerName = "Autopilot";  // typed into the name form when the lobby asks
    std::string roomName;                  // the room to create or to join
    std::string password;                  // of the room to create, or typed when joining
    int mode = 0;                          // create form: option index of the mode drop-down
    int map = 0;                           // and of the map drop-down
    bool bots = true;
    int thinkFrames = 6;  // frames between two decisions, so that screens can settle
};

class LobbyAutopilot final : public eng::InputDriver {
public:
    LobbyAutopilot(eng::World& world, LobbyAutopilotOptions options);
    void Feed(uint64_t frame, double time, eng::InputDevice& device) override;

    void SetGoal(LobbyAutopilotOptions::Goal goal) { m_options.goal = goal; }
    void SetPassword(std::string password) { m_options.password = std::move(password); }
    const std::vector<std::string>& Steps() const { return m_steps; }
    // How many times it pressed quick match (a second press inside the search is allowed to
    // happen: the lobby must ignore it).
    int QuickMatchPresses() const { return m_quickMatchPresses; }
    void PressQuickMatchAgain() { m_pressAgain = true; }

private:
    void Decide(kx_Lobby& lobby);
    bool TapAction(const std::string& action, int argument = -1);
    bool Shown(const eng::GameObject* window) const;

    eng::World& m_world;
    LobbyAutopilotOptions m_options;
    UiPointerScript m_script;
    std::vector<std::string> m_steps;
    uint64_t m_nextDecision = 0;
    int m_quickMatchPresses = 0;
    bool m_pressAgain = false;
    bool m_sent = false;  // the goal's last tap went out
    std::string m_triedPassword;
};
