#pragma once
// The two ways the lobby opens a room: the create-room form, and quick match when random
// matchmaking found nothing. Both produce the room name and options (custom properties, the
// creation keys published to the lobby and fixed after creation) and can perform the create.
#include <string>
#include <vector>

#include "game/core/GameTypes.h"
#include "game/core/kx_GameData.h"
#include "platform/net/Client.h"

namespace core {
class Random;
}

// The form's option lists (authored; these are the shipped defaults).
struct RoomCreationLists {
    std::vector<int> maxPlayers = {6, 2, 4, 8};
    std::vector<int> roundTimes = {600, 300, 900, 1200};  // seconds
    std::vector<int> killGoals = {50, 100, 150, 200};
    std::vector<int> pingLimits = {100, 200, 500, 1000};  // milliseconds
    int battleRoyaleCountdown = 30;                       // seconds
    std::string roomNamePrefix = "DashmerRoom {0}";
};

// What the host chose in the form.
struct CreateRoomForm {
    std::string roomName;
    int maxPlayers = 6;
    int roundTime = 600;
    int killGoal = 50;
    int maxPing = 100;
    GameMode mode = GameMode::TDM;
    SceneInfo map;
    bool perRound = false;  // the per-round option: Rounds, else OneMacht
    bool autoTeam = false;
    bool friendlyFire = false;
    bool withBots = false;
    std::string password;  // empty: none
    int battleRoyaleCountdown = 30;
};

struct RoomRequest {
    std::string name;
    net::RoomOptions options;
};

struct RoomCreation {
    // "DashmerRoom {0}" with a uniform integer 10..998.
    static std::string ProposedRoomName(const RoomCreationLists& lists, core::Random& random);

    static RoomRequest FromForm(const CreateRoomForm& form);
    // The quick-match room: "[PUBLIC] " + the first two characters of the nickname + 0..9998, and
    // map, players, round time, kill goal and mode drawn from their lists.
    static RoomRequest QuickMatch(const std::string& nickname, const std::vector<SceneInfo>& maps,
                                  const std::vector<GameMode>& modes, const RoomCreationLists& lists,
                                  int selectedPingLimit, core::Random& random);
    // The modes the host may pick: the enabled ones of the settings record, else every mode.
    static std::vector<GameMode> HostableModes(const kx_GameData& data);

    // Create the room through the current world's room service.
    static bool CreateFromForm(const CreateRoomForm& form);
    // Logs "No games to join found on matchmaking, creating one." and creates the quick-match
    // room from the settings record's maps and modes, drawing with the world's random stream.
    static bool OnNoRoomsToJoin(int selectedPingLimit, const RoomCreationLists& lists = {});
};
