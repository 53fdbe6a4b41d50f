/*
 * Moves the player's preferences between the key-value store, a plain struct and the engine. Load
 * builds an independent copy in which a missing key takes its default, so edits to that copy stay
 * private until Save writes them back. Saving and applying are separate steps: ApplyGraphics and
 * ApplyVolume push the current members to the engine without touching the store, and Save changes
 * nothing in the engine.
 */
#include "game/core/LocalPlayerSettings.h"

#include <algorithm>
#include <cmath>

#include "game/core/kx_GameData.h"
#include "platform/engine/Application.h"
#include "platform/engine/Settings.h"
#include "platform/engine/presentation/AudioSource.h"

namespace {

// Flags are stored as integers and only 1 reads as true, so a stored 0 or 2 gives false whatever
// the fallback is.
bool Flag(const char* key, bool fallback) {
    return eng::Prefs::GetInt(key, fallback ? 1 : 0) == 1;
}

}  // namespace

LocalPlayerSettings LocalPlayerSettings::Load(const DefaultSettingsData& d, float maxBackgroundVolume) {
    LocalPlayerSettings s;
    s.quality = eng::Prefs::GetInt(QualityKey, d.DefaultQualityLevel);
    s.aniso = eng::Prefs::GetInt(AnisoKey, d.DefaultAnisoTropic);
    s.volume = eng::Prefs::GetFloat(VolumeKey, d.DefaultVolume);
    s.backVolume = eng::Prefs::GetFloat(BackVolumeKey, maxBackgroundVolume);
    s.sensitivity = eng::Prefs::GetFloat(SensitivityKey, d.DefaultSensitivity);
    s.sensitivityAim = eng::Prefs::GetFloat(SensitivityAimKey, d.DefaultSensitivityAim);
    s.weaponFov = eng::Prefs::GetInt(WeaponFovKey, d.DefaultWeaponFoV);
    s.showFrameRate = Flag(FrameRateKey, d.DefaultShowFrameRate);
    s.invertVertical = Flag(InvertVerticalKey, false);
    s.invertHorizontal = Flag(InvertHorizontalKey, false);
    s.muteVoiceChat = Flag(MuteVoiceKey, false);
    s.pushToTalk = Flag(PushToTalkKey, false);
    s.motionBlur = Flag(MotionBlurKey, d.DefaultMotionBlur);
    return s;
}

void LocalPlayerSettings::Save() const {
    eng::Prefs::SetInt(QualityKey, quality);
    eng::Prefs::SetInt(AnisoKey, aniso);
    eng::Prefs::SetFloat(VolumeKey, volume);
    eng::Prefs::SetFloat(BackVolumeKey, backVolume);
    eng::Prefs::SetFloat(SensitivityKey, sensitivity);
    eng::Prefs::SetFloat(SensitivityAimKey, sensitivityAim);
    eng::Prefs::SetInt(WeaponFovKey, weaponFov);
    eng::Prefs::SetInt(MuteVoiceKey, muteVoiceChat ? 1 : 0);
    eng::Prefs::SetInt(PushToTalkKey, pushToTalk ? 1 : 0);
    eng::Prefs::SetInt(FrameRateKey, showFrameRate ? 1 : 0);
    eng::Prefs::SetInt(InvertVerticalKey, invertVertical ? 1 : 0);
    eng::Prefs::SetInt(InvertHorizontalKey, invertHorizontal ? 1 : 0);
    eng::Prefs::Save();
}

void LocalPlayerSettings::ApplyGraphics() const {
    int levels = static_cast<int>(eng::QualitySettings::names().size());
    // A stored level may exceed what this build offers: with 4 levels, a stored 7 becomes 3 and a
    // stored -1 becomes 0.
    eng::QualitySettings::SetQualityLevel(std::clamp(quality, 0, levels - 1));
    eng::QualitySettings::SetAnisotropicFiltering(aniso == 0   ? eng::AnisotropicFiltering::Disable
                                                  : aniso == 1 ? eng::AnisotropicFiltering::Enable
                                                               : eng::AnisotropicFiltering::ForceEnable);
}

void LocalPlayerSettings::ApplyVolume() const {
    // NaN or infinity plays at full volume; a finite value is passed on unclamped.
    eng::AudioListener::SetVolume(std::isfinite(volume) ? volume : 1.0f);
}
