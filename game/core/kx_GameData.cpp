/*
 * Loads the settings record once per world, merges staff accounts into it and answers lookups on
 * weapons, names and coins. Instance and AsyncLoadData are two ways to the same record: both pass
 * the asset through Loaded, and the shared state keeps Instance from starting a second load while
 * the asynchronous one runs. Name handling is a sequence: CheckPlayerName reports a staff name,
 * then CheckPasswordUse proves it and records the account in CurrentTeamUser. The registration at
 * the end decides which members content can fill.
 */
#include "game/core/kx_GameData.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/Assets.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/Settings.h"
#include "platform/engine/WorldLocal.h"

namespace {

// Class-level state of the record, one per world.
struct GameDataState {
    // Kept for the life of the world once loaded: callers hold pointers into it, so unloading the
    // asset does not free it.
    std::shared_ptr<kx_GameData> m_Data;
    // Set by AsyncLoadData alone; a record loaded through Instance leaves it false.
    bool isDataCached = false;
    // Alive while an asynchronous load runs: the task's frame owns it, so a task that is stopped
    // (its owner destroyed or deactivated) ends the caching as surely as one that finishes.
    std::weak_ptr<void> caching;
    // Empty until SetClanNameSource is called, and RolePrefix then returns an empty text.
    std::function<std::optional<std::string>()> clanNameSource;
};
const eng::WorldLocal<GameDataState> s_state;

constexpr const char* kAssetName = "GameData";

// Staff accounts live in configuration: $KX_STAFF_FILE, else staff.json in the profile's data
// directory, else config/staff.json beside the content folder. None of them is an error.
void LoadStaff(kx_GameData& data) {
    // The candidates are tried in order of priority and the first existing file ends the search,
    // even if LoadStaffConfig then rejects it. Files are not combined.
    eng::World& world = eng::World::Current();
    std::vector<std::filesystem::path> candidates;
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KX_STAFF_FILE"); env && *env) candidates.emplace_back(env);
    if (!eng::DataDirectory(world).empty()) candidates.push_back(eng::DataDirectory(world) / "staff.json");
    candidates.push_back(eng::ContentRoot(world).parent_path() / "config" / "staff.json");
    for (const auto& path : candidates) {
        // With an error code, exists returns false on failure instead of throwing, so a path that
        // cannot be examined is skipped.
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            data.LoadStaffConfig(path.string());
            return;
        }
    }
}

// A failed load arrives as null and passes through unchanged, with no staff file looked for.
std::shared_ptr<kx_GameData> Loaded(std::shared_ptr<kx_GameData> data) {
    if (data) LoadStaff(*data);
    return data;
}

}  // namespace

kx_GameData* kx_GameData::Instance() {
    GameDataState& state = s_state.Get();
    // A failed load leaves m_Data null, so the next call tries again. Callers must expect null
    // both then and while an asynchronous load is running.
    if (!state.m_Data && state.caching.expired()) {
        state.m_Data = Loaded(eng::Assets::Load<kx_GameData>(kAssetName));
    }
    return state.m_Data.get();
}

eng::Task kx_GameData::AsyncLoadData() {
    GameDataState& state = s_state.Get();
    if (state.m_Data) {
        state.isDataCached = true;
        co_return;
    }
    // Only the lifetime of this object matters; its value is not read. The state holds a weak
    // reference, so destroying the task's frame is enough to make isCaching false.
    auto caching = std::make_shared<bool>(true);
    state.caching = caching;
    auto pending = eng::Assets::LoadAsync<kx_GameData>(kAssetName);
    while (!pending.done()) co_await eng::NextFrame();
    // The state is fetched again because frames have passed since the first lookup.
    GameDataState& after = s_state.Get();
    // The staff merge finishes before the record is stored, so Instance does not hand out a
    // half-prepared one.
    after.m_Data = Loaded(pending.asset());
    after.caching.reset();
    // Set even if the asset came back null: it says that the load has ended, not that a record
    // exists.
    after.isDataCached = true;
}

bool kx_GameData::isDataCached() {
    return s_state->isDataCached;
}
bool kx_GameData::isCaching() {
    return !s_state->caching.expired();
}

const kx_GunInfo* kx_GameData::GetWeapon(int ID) const {
    if (AllWeapons.empty()) {
        core::LogError("The weapon catalogue is empty; no weapon for id " + std::to_string(ID));
        return nullptr;
    }
    // The -1 that GetWeaponID returns for an unknown name also lands here and yields the first
    // weapon, so callers that care must test the id beforehand.
    if (ID < 0 || ID >= static_cast<int>(AllWeapons.size())) return &AllWeapons.front();
    return &AllWeapons[static_cast<size_t>(ID)];
}

// The match is exact and case-sensitive, and the first of several equal names wins. The result is
// a position in AllWeapons, so reordering the catalogue changes the ids.
int kx_GameData::GetWeaponID(const std::string& gunName) const {
    for (size_t i = 0; i < AllWeapons.size(); ++i)
        if (AllWeapons[i].Name == gunName) return static_cast<int>(i);
    return -1;
}

// Keeps catalogue order, so a position in this list is also a valid id for GetWeapon.
std::vector<std::string> kx_GameData::AllWeaponStringList() const {
    std::vector<std::string> names;
    names.reserve(AllWeapons.size());
    for (const auto& w : AllWeapons) names.push_back(w.Name);
    return names;
}

// Staff names are tested first, so one that contains a bracket still returns 1. Only a free name
// clears CurrentTeamUser; results 1 and 2 leave an earlier proven account in place.
int kx_GameData::CheckPlayerName(const std::string& pName) {
    for (const auto& staff : GameTeam)
        if (staff.UserName == pName) return 1;
    if (pName.find('[') != std::string::npos || pName.find('{') != std::string::npos) return 2;
    CurrentTeamUser.reset();
    return 0;
}

bool SecretEquals(const std::string& a, const std::string& b) {
    // Runs over the longer input whatever the contents, so timing says nothing about where they differ.
    const size_t n = std::max(a.size(), b.size());
    // Unequal lengths count as a difference from the start. Without this, a text and the same text
    // followed by a zero byte would compare equal, because the shorter one is padded with zeros
    // below.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences are accumulated with OR, so a later matching byte cannot cancel an earlier
        // mismatch.
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

bool kx_GameData::CheckPasswordUse(const std::string& PName, const std::string& Pass) {
    for (const auto& staff : GameTeam) {
        // An account without a configured password can never be proven.
        if (staff.UserName == PName && !staff.Password.empty() && SecretEquals(staff.Password, Pass)) {
            // This is a copy, so later changes to GameTeam do not reach it. A failed check leaves
            // the previous value as it was.
            CurrentTeamUser = staff;
            return true;
        }
    }
    return false;
}

void kx_GameData::SetClanNameSource(std::function<std::optional<std::string>()> source) {
    s_state->clanNameSource = std::move(source);
}

std::string kx_GameData::RolePrefix() {
    // The source is asked on every call, even when the tag is cached, so the prefix disappears as
    // soon as the source reports no clan.
    auto& source = s_state->clanNameSource;
    if (!source) return {};
    std::optional<std::string> clan = source();
    if (!clan) return {};
    // A clan called Wolves gives " [Wolves]". Once stored, the tag stays even if the source later
    // returns another name, until ClearRolePrefix empties it.
    if (_role.empty()) _role = core::Format(" [{0}]", *clan);
    return _role;
}

// Works in two passes: the whole list is parsed into a temporary first, and GameTeam is touched
// only after every entry has passed. One bad entry therefore rejects the file without a partial
// merge.
bool kx_GameData::LoadStaffConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        core::LogError("Staff configuration '" + path + "' could not be read");
        return false;
    }
    // The false argument turns off parse exceptions; malformed text gives a discarded value, which
    // the next test catches.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("staff") || !doc["staff"].is_array()) {
        core::LogError("Staff configuration '" + path + "' is not a JSON object with a \"staff\" list");
        return false;
    }
    std::vector<GameTeamInfo> parsed;
    for (const auto& entry : doc["staff"]) {
        // The contains test must come before the index, since reading a missing key from a const
        // JSON object is undefined.
        if (!entry.is_object() || !entry.contains("UserName") || !entry["UserName"].is_string()) {
            core::LogError("Staff configuration '" + path + "': every entry needs a \"UserName\" text");
            return false;
        }
        GameTeamInfo info;
        info.UserName = entry["UserName"].get<std::string>();
        if (entry.contains("Password") && entry["Password"].is_string())
            info.Password = entry["Password"].get<std::string>();
        // Only the exact text "Admin" grants that role; any other text gives Moderator, as does a
        // missing or non-text value through the member's default.
        if (entry.contains("Role") && entry["Role"].is_string())
            info.m_Role = entry["Role"].get<std::string>() == "Admin" ? Role::Admin : Role::Moderator;
        if (entry.contains("Color") && entry["Color"].is_string()) {
            core::Color c;
            // A colour that does not parse leaves the default white and does not reject the entry.
            if (core::FromHtml(entry["Color"].get<std::string>(), c)) info.m_Color = c;
        }
        parsed.push_back(std::move(info));
    }
    for (auto& info : parsed) {
        // The search runs against the growing list, so a name that occurs twice in the file ends
        // up as one account with the later entry's values.
        auto it = std::find_if(GameTeam.begin(), GameTeam.end(),
                               [&](const GameTeamInfo& g) { return g.UserName == info.UserName; });
        if (it == GameTeam.end()) {
            GameTeam.push_back(std::move(info));
        } else {
            // All three values are replaced, including those the file omits: an entry without a
            // password empties the stored one, and CheckPasswordUse then refuses that account.
            it->Password = info.Password;
            it->m_Role = info.m_Role;
            it->m_Color = info.m_Color;
        }
    }
    // Counts the entries in the file, both added and updated.
    core::LogMessage("Staff configuration loaded: " + std::to_string(parsed.size()) + " accounts");
    return true;
}

// ---------------------------------------------------------------- coins

std::string VirtualCoin::CoinKey(const std::string& userName) {
    // The key joins the given user with the name currently in the settings store: for user "ann"
    // and stored name "bob" it is "ann.bob.quelt.coins". The same user under another stored name
    // therefore has a separate balance.
    std::string suffix = core::Format("{0}.quelt.coins", eng::Prefs::GetString("quelt.game.username", ""));
    return core::Format("{0}.{1}", userName, suffix);
}

void VirtualCoin::LoadCoins(const std::string& userName) {
    // A user with no stored balance starts from InitialCoins; nothing is written until SetCoins
    // runs.
    UserCoins = eng::Prefs::GetInt(CoinKey(userName), InitialCoins);
}

// The argument is an amount to add, not a new total. The balance is read again first, so whatever
// UserCoins held, perhaps for another user, is discarded. With nothing stored and InitialCoins at
// 1000, passing -250 stores 750.
void VirtualCoin::SetCoins(int coins, const std::string& userName) {
    LoadCoins(userName);
    UserCoins += coins;
    eng::Prefs::SetInt(CoinKey(userName), UserCoins);
}

// ---------------------------------------------------------------- content types

void RegisterGameDataTypes(eng::ComponentRegistry& reg) {
    // The texts are the names registered for the values, so renaming one also affects content that
    // uses it.
    reg.Enum<AmmunitionType>("AmmunitionType",
                             {{"Clips", AmmunitionType::Clips}, {"Bullets", AmmunitionType::Bullets}});
    reg.Enum<GunType>("GunType", {{"Shotgun", GunType::Shotgun},
                                  {"Machinegun", GunType::Machinegun},
                                  {"Sniper", GunType::Sniper},
                                  {"Pistol", GunType::Pistol},
                                  {"Burst", GunType::Burst},
                                  {"Grenade", GunType::Grenade},
                                  {"Knife", GunType::Knife}});
    reg.Enum<Role>("Role", {{"Admin", Role::Admin}, {"Moderator", Role::Moderator}});
    reg.Struct<ScoreRewards>("ScoreRewards")
        .Field("ScorePerKill", &ScoreRewards::ScorePerKill)
        .Field("ScorePerHeadShot", &ScoreRewards::ScorePerHeadShot)
        .Field("ScoreForWinMatch", &ScoreRewards::ScoreForWinMatch)
        .Field("ScorePerTimePlayed", &ScoreRewards::ScorePerTimePlayed);
    // UserCoins is left out because it comes from the settings store at run time.
    reg.Struct<VirtualCoin>("VirtualCoin")
        .Field("InitialCoins", &VirtualCoin::InitialCoins)
        .Field("CoinScoreValue", &VirtualCoin::CoinScoreValue);
    reg.Struct<SceneInfo>("SceneInfo")
        .Field("ShowName", &SceneInfo::ShowName)
        .Field("m_Scene", &SceneInfo::m_Scene)
        .Field("RealSceneName", &SceneInfo::RealSceneName)
        .Field("Preview", &SceneInfo::Preview);
    // These values are the fallbacks LocalPlayerSettings::Load uses for absent keys.
    reg.Struct<DefaultSettingsData>("DefaultSettingsData")
        .Field("DefaultSensitivity", &DefaultSettingsData::DefaultSensitivity)
        .Field("DefaultSensitivityAim", &DefaultSettingsData::DefaultSensitivityAim)
        .Field("DefaultQualityLevel", &DefaultSettingsData::DefaultQualityLevel)
        .Field("DefaultAnisoTropic", &DefaultSettingsData::DefaultAnisoTropic)
        .Field("DefaultVolume", &DefaultSettingsData::DefaultVolume)
        .Field("DefaultWeaponFoV", &DefaultSettingsData::DefaultWeaponFoV)
        .Field("DefaultShowFrameRate", &DefaultSettingsData::DefaultShowFrameRate)
        .Field("DefaultMotionBlur", &DefaultSettingsData::DefaultMotionBlur);
    reg.Struct<GameModesEnabled>("GameModesEnabled")
        .Field("ModeName", &GameModesEnabled::ModeName)
        .Field("m_GameMode", &GameModesEnabled::m_GameMode)
        .Field("isEnabled", &GameModesEnabled::isEnabled);
    // Staff passwords are never read from content: only user name, role and colour.
    reg.Struct<GameTeamInfo>("GameTeamInfo")
        .Field("UserName", &GameTeamInfo::UserName)
        .Field("m_Role", &GameTeamInfo::m_Role)
        .Field("m_Color", &GameTeamInfo::m_Color);
    reg.Struct<kx_GunInfo>("kx_GunInfo")
        .Field("Name", &kx_GunInfo::Name)
        .Field("Type", &kx_GunInfo::Type)
        .Field("Damage", &kx_GunInfo::Damage)
        .Field("FireRate", &kx_GunInfo::FireRate)
        .Field("ReloadTime", &kx_GunInfo::ReloadTime)
        .Field("Range", &kx_GunInfo::Range)
        .Field("Accuracy", &kx_GunInfo::Accuracy)
        .Field("Weight", &kx_GunInfo::Weight)
        .Field("Price", &kx_GunInfo::Price)
        .Field("LevelUnlock", &kx_GunInfo::LevelUnlock)
        .Field("PickUpTemplate", &kx_GunInfo::PickUpTemplate)
        .Field("GunIcon", &kx_GunInfo::GunIcon);
    reg.Struct<LevelInfo>("LevelInfo")
        .Field("Name", &LevelInfo::Name)
        .Field("ScoreNeeded", &LevelInfo::ScoreNeeded)
        .Field("Icon", &LevelInfo::Icon);
    // CurrentTeamUser, isChating and _role are not registered, as they hold run-time state. A new
    // setting needs a line here as well as a member, or it keeps its initializer whatever the
    // content says.
    reg.Asset<kx_GameData>("kx_GameData")
        .Field("UseLobbyChat", &kx_GameData::UseLobbyChat)
        .Field("UseVoiceChat", &kx_GameData::UseVoiceChat)
        .Field("BulletTracer", &kx_GameData::BulletTracer)
        .Field("DropGunOnDeath", &kx_GameData::DropGunOnDeath)
        .Field("SelfGrenadeDamage", &kx_GameData::SelfGrenadeDamage)
        .Field("CanFireWhileRunning", &kx_GameData::CanFireWhileRunning)
        .Field("HealthRegeneration", &kx_GameData::HealthRegeneration)
        .Field("ShowTeamMateHealthBar", &kx_GameData::ShowTeamMateHealthBar)
        .Field("CanChangeTeam", &kx_GameData::CanChangeTeam)
        .Field("KillCamFollowEnemys", &kx_GameData::KillCamFollowEnemys)
        .Field("ShowBlood", &kx_GameData::ShowBlood)
        .Field("DetectAFK", &kx_GameData::DetectAFK)
        .Field("MasterCanKickPlayers", &kx_GameData::MasterCanKickPlayers)
        .Field("ArriveKitsCauseDamage", &kx_GameData::ArriveKitsCauseDamage)
        .Field("CalculateNetworkFootSteps", &kx_GameData::CalculateNetworkFootSteps)
        .Field("Lock60FPS", &kx_GameData::Lock60FPS)
        .Field("ShowNetworkStats", &kx_GameData::ShowNetworkStats)
        .Field("RememberPlayerName", &kx_GameData::RememberPlayerName)
        .Field("ShowWeaponLoadout", &kx_GameData::ShowWeaponLoadout)
        .Field("AutoWeaponFire", &kx_GameData::AutoWeaponFire)
        .Field("LockWeaponsByLevel", &kx_GameData::LockWeaponsByLevel)
        .Field("AmmoType", &kx_GameData::AmmoType)
        .Field("ScoreReward", &kx_GameData::ScoreReward)
        .Field("VirtualCoins", &kx_GameData::VirtualCoins)
        .Field("GameVersion", &kx_GameData::GameVersion)
        .Field("AFKTimeLimit", &kx_GameData::AFKTimeLimit)
        .Field("PlayerRespawnTime", &kx_GameData::PlayerRespawnTime)
        .Field("MaxChangeTeamTimes", &kx_GameData::MaxChangeTeamTimes)
        .Field("MainMenuScene", &kx_GameData::MainMenuScene)
        .Field("OnDisconnectScene", &kx_GameData::OnDisconnectScene)
        .Field("AllScenes", &kx_GameData::AllScenes)
        .Field("AllWeapons", &kx_GameData::AllWeapons)
        .Field("DefaultSettings", &kx_GameData::DefaultSettings)
        .Field("m_GameModesAvailables", &kx_GameData::m_GameModesAvailables)
        .Field("Team1Name", &kx_GameData::Team1Name)
        .Field("Team1Color", &kx_GameData::Team1Color)
        .Field("Team2Name", &kx_GameData::Team2Name)
        .Field("Team2Color", &kx_GameData::Team2Color)
        .Field("Player1", &kx_GameData::Player1)
        .Field("Player2", &kx_GameData::Player2)
        .Field("BotTeam1", &kx_GameData::BotTeam1)
        .Field("BotTeam2", &kx_GameData::BotTeam2)
        .Field("GameTeam", &kx_GameData::GameTeam);
}
