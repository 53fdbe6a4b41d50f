#pragma once
// The player's preferences in the local settings store: keys, first-run defaults from the settings
// record, and how they take effect. The lobby's options window edits a copy and writes it on save;
// the in-match pause menu writes each key as it changes.
#include <string>

struct DefaultSettingsData;

struct LocalPlayerSettings {
    static constexpr const char* QualityKey = "quelt.settings.quality";
    static constexpr const char* AnisoKey = "quelt.settings.aniso";
    static constexpr const char* VolumeKey = "quelt.settings.volume";
    static constexpr const char* BackVolumeKey = "quelt.settings.backvolume";
    static constexpr const char* SensitivityKey = "quelt.settings.sensitivity";
    static constexpr const char* SensitivityAimKey = "quelt.settings.sensitivity.aim";
    static constexpr const char* WeaponFovKey = "quelt.weapon.fov";
    static constexpr const char* FrameRateKey = "quelt.settings.framerate";
    static constexpr const char* InvertVerticalKey = "quelt.settings.imv";
    static constexpr const char* InvertHorizontalKey = "quelt.settings.imh";
    static constexpr const char* MuteVoiceKey = "quelt.settings.mutevoicechat";
    static constexpr const char* PushToTalkKey = "quelt.settings.pushtotalk";
    static constexpr const char* MotionBlurKey = "quelt.settings.motionb";
    static constexpr const char* RegionKey = "quelt.lobby.region";
    static constexpr const char* UserNameKey = "quelt.game.username";

    int quality = 3;
    int aniso = 2;  // 0 off, 1 on, anything else forced on
    float volume = 1;
    float backVolume = 1;
    float sensitivity = 5;
    float sensitivityAim = 2;
    int weaponFov = 60;
    bool showFrameRate = false;
    bool invertVertical = false;
    bool invertHorizontal = false;
    bool muteVoiceChat = false;
    bool pushToTalk = false;
    bool motionBlur = true;

    // Every key from the store, absent ones from the defaults (the background volume from the
    // lobby's maximum).
    static LocalPlayerSettings Load(const DefaultSettingsData& defaults, float maxBackgroundVolume);
    // What the lobby's save writes: the values, then the voice, frame-rate and inversion flags.
    void Save() const;
    // Quality and filtering.
    void ApplyGraphics() const;
    // Master volume.
    void ApplyVolume() const;
};
