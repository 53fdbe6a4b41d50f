#pragma once
// The keys of the room and player custom properties that the peers of a match share, and the
// local settings-store keys of the lobby and the match. Peers, the lobby and stored settings use
// these exact strings.
#include <array>
#include <cstdint>
#include <string>

struct PropertiesKeys {
    // --- room: written once by the creator (the first eleven are also published to the lobby)
    static constexpr const char* TimeRoom = "TimeRoom";
    static constexpr const char* GameModeKey = "GameMode";
    static constexpr const char* LevelName = "LevelName";
    static constexpr const char* GamePerRounds = "GamePerRounds";
    static constexpr const char* AutoTeam = "AutoTeam";
    static constexpr const char* CustomSceneName = "CustomSceneName";
    static constexpr const char* RoomMaxKills = "RoomMaxKills";
    static constexpr const char* RoomFrienlyFire = "RoomFrienlyFire";
    static constexpr const char* MaxPing = "MaxPing";
    static constexpr const char* RoomPassworld = "RoomPassworld";
    static constexpr const char* WithBots = "withbots";
    // --- room: changed during the match
    static constexpr const char* Team1Score = "Team1Score";
    static constexpr const char* Team2Score = "Team2Score";
    static constexpr const char* RoomTime = "RoomTime";

    // The creation keys in table order: published to the lobby, and fixed after creation.
    static constexpr std::array<const char*, 11> CreationKeys = {
        TimeRoom,     GameModeKey,     LevelName, GamePerRounds, AutoTeam, CustomSceneName,
        RoomMaxKills, RoomFrienlyFire, MaxPing,   RoomPassworld, WithBots};

    // What "RoomPassworld" publishes for a protected room. The password itself stays with the
    // room service, which checks it on join; lobby clients only learn that there is one.
    static constexpr const char* PasswordMarker = "*";

    // --- player
    static constexpr const char* TeamKey = "Team";
    static constexpr const char* Kills = "Kills";
    static constexpr const char* Deaths = "Deaths";
    static constexpr const char* Score = "Score";
    static constexpr const char* UserRole = "UserRole";
    static constexpr const char* TotalScore = "TotalScore";

    // The custom room event that makes its target leave the room.
    static constexpr uint8_t KickPlayerEvent = 101;

    // --- local settings store
    static constexpr const char* QualityLevel = "quelt.settings.quality";
    static constexpr const char* Anisotropic = "quelt.settings.aniso";
    static constexpr const char* Volume = "quelt.settings.volume";
    static constexpr const char* BackgroundVolume = "quelt.settings.backvolume";
    static constexpr const char* Sensitivity = "quelt.settings.sensitivity";
    static constexpr const char* SensitivityAim = "quelt.settings.sensitivity.aim";
    static constexpr const char* WeaponFov = "quelt.weapon.fov";
    static constexpr const char* FrameRate = "quelt.settings.framerate";
    static constexpr const char* InvertVertical = "quelt.settings.imv";
    static constexpr const char* InvertHorizontal = "quelt.settings.imh";
    static constexpr const char* MuteVoiceChat = "quelt.settings.mutevoicechat";
    static constexpr const char* PushToTalk = "quelt.settings.pushtotalk";
    static constexpr const char* MotionBlur = "quelt.settings.motionb";
    static constexpr const char* Region = "quelt.lobby.region";
    static constexpr const char* PlayerName = "quelt.game.username";
    static constexpr const char* Kick = "Kick";

    // The application's product name, which prefixes per-application settings keys.
    static constexpr const char* ProductName = "kx";
    // "{0}.playerclass" with the product name: the saved player class.
    static std::string PlayerClassKey();
};
