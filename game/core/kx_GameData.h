#pragma once
// The one settings record of the game: feature switches, rewards, scenes, the weapon catalogue,
// default player settings, hostable modes, teams, models and staff accounts. Loaded from the
// "GameData" asset once per world; staff passwords come from configuration, never from content.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/core/GameTypes.h"
#include "platform/core/Color.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Task.h"

enum class AmmunitionType { Clips = 0, Bullets = 1 };
enum class GunType { Shotgun = 0, Machinegun = 1, Sniper = 2, Pistol = 3, Burst = 4, Grenade = 5, Knife = 6 };
enum class Role { Admin = 0, Moderator = 1 };

struct ScoreRewards {
    int ScorePerKill = 50;
    int ScorePerHeadShot = 25;  // on top of the kill score
    int ScoreForWinMatch = 100;
    int ScorePerTimePlayed = 3;
};

struct VirtualCoin {
    int InitialCoins = 1000;
    int CoinScoreValue = 1000;  // score points that make one coin
    int UserCoins = 0;          // last read from or written to the settings store

    void LoadCoins(const std::string& userName);
    void SetCoins(int coins, const std::string& userName);
    static std::string CoinKey(const std::string& userName);
};

struct SceneInfo {
    std::string ShowName;
    std::string m_Scene;  // authoring reference only
    std::string RealSceneName;
    eng::AssetId Preview;
};

struct DefaultSettingsData {
    float DefaultSensitivity = 5;
    float DefaultSensitivityAim = 2;
    int DefaultQualityLevel = 3;
    int DefaultAnisoTropic = 2;
    float DefaultVolume = 1;
    int DefaultWeaponFoV = 60;
    bool DefaultShowFrameRate = false;
    bool DefaultMotionBlur = true;
};

struct GameModesEnabled {
    std::string ModeName;
    GameMode m_GameMode = GameMode::TDM;
    bool isEnabled = true;
};

struct GameTeamInfo {
    std::string UserName;
    Role m_Role = Role::Moderator;
    std::string Password;  // from the staff configuration file only
    core::Color m_Color = core::Color::white;
};

struct kx_GunInfo {
    std::string Name;
    GunType Type = GunType::Machinegun;
    int Damage = 0;
    float FireRate = 0.1f;
    float ReloadTime = 2.5f;
    int Range = 0;
    int Accuracy = 0;
    int Weight = 0;
    int Price = 0;
    int LevelUnlock = 0;
    eng::TemplateRef PickUpTemplate;
    eng::AssetId GunIcon;
};

struct LevelInfo {
    std::string Name = "Level";
    int ScoreNeeded = 0;
    eng::AssetId Icon;
};

class kx_GameData {
public:
    bool UseLobbyChat = true;
    bool UseVoiceChat = true;
    bool BulletTracer = false;
    bool DropGunOnDeath = true;
    bool SelfGrenadeDamage = true;
    bool CanFireWhileRunning = true;
    bool HealthRegeneration = true;
    bool ShowTeamMateHealthBar = true;
    bool CanChangeTeam = false;
    bool KillCamFollowEnemys = true;
    bool ShowBlood = true;
    bool DetectAFK = false;
    bool MasterCanKickPlayers = true;
    bool ArriveKitsCauseDamage = true;
    bool CalculateNetworkFootSteps = false;
    bool Lock60FPS = true;
    bool ShowNetworkStats = false;
    bool RememberPlayerName = true;
    bool ShowWeaponLoadout = true;
    bool AutoWeaponFire = false;
    bool LockWeaponsByLevel = true;
    AmmunitionType AmmoType = AmmunitionType::Bullets;
    ScoreRewards ScoreReward;
    VirtualCoin VirtualCoins;
    std::string GameVersion = "1.0";
    float AFKTimeLimit = 60;
    float PlayerRespawnTime = 5;
    int MaxChangeTeamTimes = 3;
    std::string MainMenuScene = "MainMenu";
    std::string OnDisconnectScene = "MainMenu";
    std::vector<SceneInfo> AllScenes;
    std::vector<kx_GunInfo> AllWeapons;
    DefaultSettingsData DefaultSettings;
    std::vector<GameModesEnabled> m_GameModesAvailables;
    std::string Team1Name = "Delta";
    core::Color Team1Color = core::Color::blue;
    std::string Team2Name = "Recon";
    core::Color Team2Color = core::Color::green;
    eng::TemplateRef Player1, Player2;
    eng::TemplateRef BotTeam1, BotTeam2;
    std::vector<GameTeamInfo> GameTeam;
    std::optional<GameTeamInfo> CurrentTeamUser;
    bool isChating = false;
    std::string _role;

    // The loaded record of the current world: loads "GameData" at once unless an asynchronous load
    // is running, in which case whatever is loaded so far (possibly nothing) is returned.
    static kx_GameData* Instance();
    // Start-up load on later frames; marks the data cached when done.
    static eng::Task AsyncLoadData();
    static bool isDataCached();
    static bool isCaching();

    // The entry at ID, or the first entry for an id out of range; nullptr (with an error line) when
    // the catalogue is empty.
    const kx_GunInfo* GetWeapon(int ID) const;
    int GetWeaponID(const std::string& gunName) const;
    std::vector<std::string> AllWeaponStringList() const;
    // 1: a staff name (ask for its password); 2: imitates a role or clan tag; 0: free to use.
    int CheckPlayerName(const std::string& pName);
    bool CheckPasswordUse(const std::string& PName, const std::string& Pass);
    // " [clan]" for a signed-in clan member, cached once computed; empty otherwise.
    std::string RolePrefix();
    // Drops the cached clan tag (another user signed in).
    void ClearRolePrefix() { _role.clear(); }

    // The account layer tells the record about the signed-in user's clan: the clan's name when the
    // user is signed in and has a clan, nothing otherwise. Set per world.
    static void SetClanNameSource(std::function<std::optional<std::string>()> source);

    // Reads staff accounts (user name, role, password, colour) from a JSON configuration file and
    // merges them into GameTeam by user name. False with an error line when the file is unreadable.
    bool LoadStaffConfig(const std::string& path);
};

void RegisterGameDataTypes(eng::ComponentRegistry& registry);

// Constant-time comparison of two secrets (no early exit on the first difference).
bool SecretEquals(const std::string& a, const std::string& b);
