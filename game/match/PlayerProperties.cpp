/*
 * Keeps score, kills, deaths, team and role in network property tables and turns teams and modes
 * into display texts and colors. Reads look at the table of the object passed in, while increments
 * start from the network layer's table including pending writes, so a read straight after a
 * successful increment can still give the old number. Null players and rooms read as defaults, and
 * writes to them are refused with a warning.
 */
#include "game/match/PlayerProperties.h"

#include "game/core/kx_GameData.h"
#include "game/core/kx_GameTexts.h"
#include "game/match/PropertiesKeys.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/RichText.h"
#include "platform/net/engine/Network.h"

namespace {

int ReadCounter(const net::Player* player, const char* key) {
    return player ? player->properties.GetInt(key, 0) : 0;
}

// Read-modify-write of one of the local player's counters, over its own writes in flight.
bool AddToCounter(const net::Player* player, const char* key, int amount) {
    if (!player) {
        core::LogWarning(std::string("Cannot add to '") + key + "' of no player");
        return false;
    }
    if (player->actor != net::Network::LocalActor()) {
        core::LogWarning(std::string("Only the local player's '") + key + "' can be written here");
        return false;
    }
    // A confirmed 3 with a +1 in flight reads as 4 here, so another +1 writes 5; starting from
    // player->properties would write 4 again and lose one.
    net::Table current = net::Network::PlayerPropertiesWithPending(player->actor);
    int sum = current.GetInt(key, 0) + amount;
    return net::Network::SetLocalPlayerProperties(net::Table{{key, net::Value(sum)}});
}

// Null marks a team without a room score; callers must test for it before using the key.
const char* TeamScoreKey(Team team) {
    switch (team) {
        case Team::Delta:
            return PropertiesKeys::Team1Score;
        case Team::Recon:
            return PropertiesKeys::Team2Score;
        default:
            return nullptr;
    }
}

// The match is exact and case-sensitive: "recon" gives None.
Team TeamFromString(const std::optional<std::string>& value) {
    if (!value) return Team::None;
    if (*value == "Recon") return Team::Recon;
    if (*value == "Delta") return Team::Delta;
    if (*value == "All") return Team::All;
    return Team::None;
}

const kx_GameData& GameData() {
    static const kx_GameData kDefaults;  // constant: only read when no record is loaded
    // Looked up on each call, so a record loaded later takes over from the defaults.
    const kx_GameData* data = kx_GameData::Instance();
    return data ? *data : kDefaults;
}

}  // namespace

int PlayerProperties::GetPlayerScore(const net::Player* player) {
    return ReadCounter(player, PropertiesKeys::Score);
}

int PlayerProperties::GetKills(const net::Player* player) {
    return ReadCounter(player, PropertiesKeys::Kills);
}

int PlayerProperties::GetDeaths(const net::Player* player) {
    return ReadCounter(player, PropertiesKeys::Deaths);
}

bool PlayerProperties::PostScore(const net::Player* player, int ScoreToAdd) {
    return AddToCounter(player, PropertiesKeys::Score, ScoreToAdd);
}

bool PlayerProperties::PostKill(const net::Player* player, int kills) {
    return AddToCounter(player, PropertiesKeys::Kills, kills);
}

bool PlayerProperties::PostDeaths(const net::Player* player, int deaths) {
    return AddToCounter(player, PropertiesKeys::Deaths, deaths);
}

int PlayerProperties::GetRoomScore(const net::CurrentRoom* room, Team team) {
    const char* key = TeamScoreKey(team);
    return room && key ? room->properties.GetInt(key, 0) : 0;
}

bool PlayerProperties::SetTeamScore(const net::CurrentRoom* room, Team team) {
    const char* key = TeamScoreKey(team);
    if (!key) {
        core::LogWarning(std::string("No room score for team ") + ToString(team));
        return false;
    }
    // Compares addresses, so a copy of the current room is refused too. The write below goes to
    // the current room in any case, and this check keeps the argument from naming another.
    if (!room || room != net::Network::Room()) {
        core::LogWarning("Team scores are written only to the current room");
        return false;
    }
    int sum = net::Network::RoomPropertiesWithPending().GetInt(key, 0) + 1;
    return net::Network::SetRoomProperties(net::Table{{key, net::Value(sum)}});
}

Team PlayerProperties::GetPlayerTeam(const net::Player* player) {
    return player ? TeamFromString(player->properties.GetString(PropertiesKeys::TeamKey)) : Team::None;
}

// Compares team values alone, so two players without a team match, and the local player counts as
// its own team mate.
bool PlayerProperties::isTeamMate(const net::Player* player) {
    return GetPlayerTeam(player) == GetPlayerTeam(net::Network::LocalPlayer());
}

std::vector<net::Player> PlayerProperties::GetPlayersInTeam(const std::vector<net::Player>&, Team team) {
    std::vector<net::Player> out;
    for (const net::Player& p : net::Network::Players()) {
        // The result holds copies, so later property changes do not show in it. Asking for None
        // gathers the players whose team is absent or unrecognised.
        if (GetPlayerTeam(&p) == team) out.push_back(p);
    }
    return out;
}

std::string PlayerProperties::GetTeamName(Team team) {
    switch (team) {
        case Team::Delta:
            return GameData().Team1Name;
        case Team::Recon:
            return GameData().Team2Name;
        default:
            return "Global";
    }
}

core::Color PlayerProperties::GetTeamColor(Team team) {
    switch (team) {
        case Team::Delta:
            return GameData().Team1Color;
        case Team::Recon:
            return GameData().Team2Color;
        default:
            return core::Color::white;
    }
}

std::string PlayerProperties::NickNameAndRole(const net::Player* player) {
    if (!player) return {};
    // Both texts are escaped before the tags are added, so only the bold tags written here take
    // effect: role Admin and nickname Ana give a bold Admin, a space, then Ana.
    std::string nickname = EscapeRichText(player->nickname);
    std::optional<std::string> role = player->properties.GetString(PropertiesKeys::UserRole);
    if (!role) return nickname;
    return core::Format("<b>{1}</b> {0}", nickname, EscapeRichText(*role));
}

std::string PlayerProperties::GetName(GameMode mode) {
    return GameModeDisplayName(mode);
}

std::string GameModeDisplayName(GameMode mode) {
    // There is no default case, so compilers that check enum switches can flag a newly added mode;
    // a value outside the enum drops out to ToString.
    switch (mode) {
        case GameMode::TDM:
            return kx_GameTexts::TDM;
        case GameMode::FFA:
            return kx_GameTexts::FFA;
        case GameMode::CTF:
            return kx_GameTexts::CTF;
        case GameMode::CP:
            return kx_GameTexts::CP;
        case GameMode::GR:
            return kx_GameTexts::GR;
        case GameMode::DM:
            return "DM";
        case GameMode::BR:
            return kx_GameTexts::BR;
    }
    return ToString(mode);
}

void PlayerProperties::SavePlayerClass(PlayerClass pc) {
    eng::Prefs::SetInt(PropertiesKeys::PlayerClassKey(), static_cast<int>(pc));
}

PlayerClass PlayerProperties::GetSavePlayerClass() {
    int stored = eng::Prefs::GetInt(PropertiesKeys::PlayerClassKey(), 0);
    // A missing key reads as 0 and, like any number outside 1..3, gives Assault instead of being
    // cast; a stored 2 is cast as it is.
    return stored >= 1 && stored <= 3 ? static_cast<PlayerClass>(stored) : PlayerClass::Assault;
}

std::string PlayerProperties::EscapeRichText(std::string_view peerText) {
    return eng::RichText::Escape(peerText);
}
