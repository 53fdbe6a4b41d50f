#pragma once
// A small match on the peer host: each peer a world with the full game registry, a test arena
// holding the shipped match objects and HUD, a test body template, and the room made through the
// lobby's room creation. Peers join teams through the HUD's buttons and pick their character in
// the selector, as a player does.
#include <string>

#include "game/core/GameTypes.h"
#include "game/match/PeerHost.h"
#include "game/match/RoomCreation.h"
#include "platform/engine/Math.h"
#include "platform/engine/input/KeyCode.h"

class kx_GameManager;
class kx_RoundTime;
class kx_RoomSettings;
class kx_PlayerDamageManager;
class kx_UIReferences;

namespace kxtest {

struct MatchOptions {
    GameMode mode = GameMode::TDM;
    int roundTime = 600;
    int killGoal = 0;
    bool perRound = false;
    bool friendlyFire = false;
    bool autoTeam = false;
    int spawnProtection = 0;  // seconds, on the test body
    uint64_t seed = 1;
    std::string appVersion = "test-1";
    net::LinkSettings link{0.02, 0.0, 0.0};
    // Another wire (UDP to a real `kx rooms`) in place of the hub.
    std::function<std::unique_ptr<net::ClientTransport>()> makeTransport;
    std::function<void()> afterStep;
};

class MatchPeers {
public:
    explicit MatchPeers(MatchOptions options = {});

    PeerHost& Host() { return m_host; }
    int AddPeer();
    // The common start: two new peers enter, take the two teams' buttons and are in play half a
    // second later. False as soon as a step fails.
    bool StartTwo(int& a, int& b, int teamA = 1, int teamB = 2);
    // Peer i signs in through the shipped sign-in scene (the account autopilot registers `login`
    // on the backend), and then plays under the account's nickname.
    bool SignIn(int i, const std::string& baseUrl, const std::string& secretKey, const std::string& login);
    // Connects, creates (peer 0's call) or joins the room, and loads the arena.
    bool Enter(int i);
    // Clicks the HUD's team button (1 Delta, 2 Recon, 0 free for all), picks the first character
    // and waits until the body is there on every peer in the room.
    bool Spawn(int i, int teamButton);
    // The two halves: the team button (through the pause menu's change-team button when the
    // player is in play already), then the first character of the choice.
    bool ChooseTeam(int i, int teamButton);
    bool PickCharacter(int i);
    // Why the last Spawn, ChooseTeam or PickCharacter failed.
    std::string lastFailure;
    // A key press of one frame, and a button of the pause menu (opened with Escape).
    bool PressKey(int i, eng::KeyCode key);
    bool ClickMenu(int i, const std::string& button);
    // Peer `viewer`'s copy of peer `owner`'s body; nullptr when it has none.
    kx_PlayerDamageManager* Body(int viewer, int owner);
    // A scripted hit on `victim`'s body, asked for on `shooter`'s peer.
    bool Hit(int shooter, int victim, float damage, bool headshot = false, int gunID = 0,
             eng::Vector3 from = {0, 0, 0});

    kx_GameManager* GM(int i);
    kx_RoundTime* Clock(int i);
    kx_RoomSettings* Settings(int i);
    kx_UIReferences* HUD(int i);
    int Kills(int viewer, int player);
    int Deaths(int viewer, int player);
    int Score(int viewer, int player);
    int RoomInt(int viewer, const char* key);
    int32_t Actor(int i);

    void Step(int frames = 1) { m_host.Step(frames); }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        return m_host.RunUntil(done, maxFrames);
    }
    void RunSeconds(double seconds) { Step(static_cast<int>(seconds * 64 + 0.5)); }

    static constexpr const char* kRoom = "arena-room";

private:
    MatchOptions m_options;
    PeerHost m_host;
};

}  // namespace kxtest
