/*
 * Turns either a filled-in form or random draws into a room name and options. Both routes gather
 * their choices in one RoomValues and pass it through Options, so a room carries the same set of
 * keys whichever way it was opened. FromForm and QuickMatch only build the request; CreateFromForm
 * and OnNoRoomsToJoin hand it to the network layer and return its answer.
 */
#include "game/match/RoomCreation.h"

#include "game/match/PropertiesKeys.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/engine/World.h"
#include "platform/net/engine/Network.h"

namespace {

constexpr GameMode kAllModes[] = {GameMode::TDM, GameMode::FFA, GameMode::CTF, GameMode::CP,
                                  GameMode::GR,  GameMode::DM,  GameMode::BR};

bool BotsAllowed(GameMode mode) {
    return mode == GameMode::TDM || mode == GameMode::FFA;
}

// The first `count` characters of UTF-8 text (a character never split).
std::string FirstCharacters(const std::string& text, size_t count) {
    // Steps past one lead byte, then its continuation bytes (top bits 10). "Éva" with count 2
    // takes 2 + 1 bytes, giving "Év"; shorter text comes back whole.
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

template <typename T>
T Draw(const std::vector<T>& list, core::Random& random, T fallback) {
    // Range excludes its upper bound, so the list size is a valid argument. An empty list gives
    // the fallback without using a random number, which shifts the later draws.
    if (list.empty()) return fallback;
    return list[static_cast<size_t>(random.Range(0, static_cast<int>(list.size())))];
}

// Both builders fill this by position, so a new or moved field must be changed in both;
// neighbouring ints swapped by mistake would still compile.
struct RoomValues {
    int timeRoom;
    GameMode mode;
    SceneInfo map;
    RoundStyle style;
    bool autoTeam;
    int maxKills;
    bool friendlyFire;
    int maxPing;
    std::string password;
    bool withBots;
    int maxPlayers;
};

net::RoomOptions Options(const RoomValues& v) {
    net::RoomOptions o;
    // Clamped before narrowing: 300 becomes 255, where a bare cast would wrap to 44.
    o.maxPlayers = static_cast<uint8_t>(std::clamp(v.maxPlayers, 0, 255));
    o.isOpen = true;
    o.isVisible = true;
    o.cleanupCacheOnLeave = true;
    o.password = v.password;
    // The mode is stored as text but the style as its own value. Property reads are typed, so
    // changing a value's type here makes the key read as absent.
    o.customProperties = net::Table{
        {PropertiesKeys::TimeRoom, net::Value(v.timeRoom)},
        {PropertiesKeys::GameModeKey, net::Value(ToString(v.mode))},
        {PropertiesKeys::LevelName, net::Value(v.map.RealSceneName)},
        {PropertiesKeys::GamePerRounds, net::Value(v.style)},
        {PropertiesKeys::AutoTeam, net::Value(v.autoTeam)},
        {PropertiesKeys::CustomSceneName, net::Value(v.map.ShowName)},
        {PropertiesKeys::RoomMaxKills, net::Value(v.maxKills)},
        {PropertiesKeys::RoomFrienlyFire, net::Value(v.friendlyFire)},
        {PropertiesKeys::MaxPing, net::Value(v.maxPing)},
        // Never the password itself: the service keeps that and checks it on join.
        {PropertiesKeys::RoomPassworld, net::Value(v.password.empty() ? "" : PropertiesKeys::PasswordMarker)},
        {PropertiesKeys::WithBots, net::Value(v.withBots)},
    };
    for (const char* key : PropertiesKeys::CreationKeys) {
        o.lobbyProperties.emplace_back(key);
        o.fixedProperties.emplace_back(key);
    }
    return o;
}

}  // namespace

std::string RoomCreation::ProposedRoomName(const RoomCreationLists& lists, core::Random& random) {
    return core::Format(lists.roomNamePrefix, random.Range(10, 999));
}

RoomRequest RoomCreation::FromForm(const CreateRoomForm& form) {
    // In BR the countdown takes the round time's place: roundTime 600 with countdown 30 publishes
    // 30 under TimeRoom.
    RoomValues v{form.mode == GameMode::BR ? form.battleRoyaleCountdown : form.roundTime,
                 form.mode,
                 form.map,
                 form.perRound ? RoundStyle::Rounds : RoundStyle::OneMacht,
                 form.autoTeam,
                 form.killGoal,
                 form.friendlyFire,
                 form.maxPing,
                 form.password,
                 BotsAllowed(form.mode) && form.withBots,
                 form.maxPlayers};
    RoomRequest r{form.roomName, Options(v)};
    // Set only for form rooms; quick-match rooms keep the option's default.
    r.options.publishUserId = true;
    return r;
}

RoomRequest RoomCreation::QuickMatch(const std::string& nickname, const std::vector<SceneInfo>& maps,
                                     const std::vector<GameMode>& modes, const RoomCreationLists& lists,
                                     int selectedPingLimit, core::Random& random) {
    std::string name = core::Format("[PUBLIC] {0}{1}", FirstCharacters(nickname, 2), random.Range(0, 9999));
    // The order of draws is part of the result: swapping two of them gives another room for the
    // same seed. The number fallbacks equal the first entries of the default lists.
    SceneInfo map = Draw(maps, random, SceneInfo{});
    int maxPlayers = Draw(lists.maxPlayers, random, 6);
    int roundTime = Draw(lists.roundTimes, random, 600);
    int killGoal = Draw(lists.killGoals, random, 50);
    GameMode mode = Draw(modes, random, GameMode::TDM);
    RoomValues v{mode == GameMode::BR ? lists.battleRoyaleCountdown : roundTime,
                 mode,
                 map,
                 RoundStyle::OneMacht,
                 false,
                 killGoal,
                 false,
                 selectedPingLimit,
                 "",
                 BotsAllowed(mode),
                 maxPlayers};
    return RoomRequest{std::move(name), Options(v)};
}

std::vector<GameMode> RoomCreation::HostableModes(const kx_GameData& data) {
    std::vector<GameMode> modes;
    for (const GameModesEnabled& m : data.m_GameModesAvailables) {
        if (m.isEnabled) modes.push_back(m.m_GameMode);
    }
    // A record with nothing enabled offers all seven modes, so the result is never empty.
    if (modes.empty()) modes.assign(std::begin(kAllModes), std::end(kAllModes));
    return modes;
}

bool RoomCreation::CreateFromForm(const CreateRoomForm& form) {
    RoomRequest r = FromForm(form);
    return net::Network::CreateRoom(r.name, r.options);
}

bool RoomCreation::OnNoRoomsToJoin(int selectedPingLimit, const RoomCreationLists& lists) {
    core::LogMessage("No games to join found on matchmaking, creating one.");
    const kx_GameData* data = kx_GameData::Instance();
    // Checked before any draw, so an attempt without the record leaves the world's random stream
    // where it was.
    if (!data) {
        core::LogError("The quick-match room needs the game settings record");
        return false;
    }
    RoomRequest r = QuickMatch(net::Network::NickName(), data->AllScenes, HostableModes(*data), lists,
                               selectedPingLimit, eng::World::Current().Random());
    return net::Network::CreateRoom(r.name, r.options);
}
