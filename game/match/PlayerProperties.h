#pragma once
// Reads and writes of the room and player properties of the current world's room. Reads are
// typed: a key holding another type reads as absent and gives the documented default (0, None,
// All), never a cast. Increments build on this peer's own writes still in flight, so two
// increments made before the first echo returns both count; two peers racing on one counter can
// still lose one, so each counter keeps a single writer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/GameTypes.h"
#include "platform/core/Color.h"
#include "platform/net/Client.h"

struct PlayerProperties {
    // "Score", "Kills", "Deaths" as confirmed by the service; 0 when absent or not an int.
    static int GetPlayerScore(const net::Player* player);
    static int GetKills(const net::Player* player);
    static int GetDeaths(const net::Player* player);
    // Adds to the player's counter (only the local player's table can be written).
    static bool PostScore(const net::Player* player, int ScoreToAdd);
    static bool PostKill(const net::Player* player, int kills);
    static bool PostDeaths(const net::Player* player, int deaths);

    // "Team1Score" for Delta, "Team2Score" for Recon; 0 for other teams and when absent.
    static int GetRoomScore(const net::CurrentRoom* room, Team team);
    // Adds one to that team's score in the current room (Delta or Recon only).
    static bool SetTeamScore(const net::CurrentRoom* room, Team team);

    // "Recon", "Delta", "All"; anything else or absent is None.
    static Team GetPlayerTeam(const net::Player* player);
    static bool isTeamMate(const net::Player* player);
    // The room's players (the current list, whatever `players` holds) in list order whose team
    // is `team`.
    static std::vector<net::Player> GetPlayersInTeam(const std::vector<net::Player>& players, Team team);

    static std::string GetTeamName(Team team);
    static core::Color GetTeamColor(Team team);
    // "<b>{role}</b> {nickname}" when the player's table holds "UserRole", else the nickname. Both
    // are the players' own texts, so their markup is neutralised.
    static std::string NickNameAndRole(const net::Player* player);
    static std::string GetName(GameMode mode);

    static void SavePlayerClass(PlayerClass pc);
    static PlayerClass GetSavePlayerClass();

    // Text from a peer made safe for rich text: every '<' is followed by an invisible zero-width
    // space, so no tag in it can take effect, and it still reads the same.
    static std::string EscapeRichText(std::string_view peerText);
};

// The display name of a mode ("Team Death Match", ..., "DM"). The one place the texts come from.
std::string GameModeDisplayName(GameMode mode);
