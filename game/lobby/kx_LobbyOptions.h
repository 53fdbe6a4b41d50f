#pragma once
// The lobby's options window: its controls edit an in-memory copy of the player's preferences
// (quality and filtering take effect at once), Save writes them all, ResetSettings reloads them.
#include "game/core/LocalPlayerSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace eng {
class Dropdown;
class Slider;
class Toggle;
class AudioSource;
}  // namespace eng

class kx_LobbyOptions : public eng::Behaviour {
public:
    eng::Ref<eng::Dropdown> QualityDropdown, AnisoDropdown;
    eng::Ref<eng::Slider> VolumeSlider, BackgroundVolumeSlider, SensitivitySlider, SensitivityAimSlider,
        FovSlider;
    eng::Ref<eng::Toggle> FrameRateToggle, IMVToggle, IMHToggle, MuteVoiceToggle, PushToTalkToggle;
    eng::Ref<eng::AudioSource> BackgroundMusic;
    float MaxBackgroundVolume = 0.6f;

    LocalPlayerSettings values;  // what the controls show; stored only by Save
    bool loaded = false;

    void Awake() override;
    // Reads every key (absent ones from the settings record's defaults), applies volumes, quality
    // and filtering, and fills the controls.
    void LoadSettings();
    void Save();
    void ResetSettings() { LoadSettings(); }

private:
    void FillControls();
    void ApplyVolumes();
};
