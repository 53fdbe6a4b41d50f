/*
 * Keeps the options controls and the in-memory settings in step, in both directions. Awake
 * subscribes handlers that copy a changed control into values; LoadSettings replaces values,
 * applies them, then FillControls copies them back into the controls. Volume and graphics changes
 * are applied from the handlers at once, while sensitivity, field of view and the toggles only
 * change values. An unbound control is skipped, so a scene may leave some out.
 */
#include "game/lobby/kx_LobbyOptions.h"

#include <cmath>

#include "game/core/kx_GameData.h"
#include "platform/engine/Application.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Selectable.h"

void kx_LobbyOptions::Awake() {
    if (auto* d = QualityDropdown.Get()) {
        // The entries are rebuilt from the engine's quality names, so the index the dropdown
        // reports is a position in that list and can be stored as the quality.
        d->ClearOptions();
        d->AddOptions(eng::QualitySettings::names());
        d->onValueChanged.Subscribe(this, [this](int v) {
            values.quality = v;
            values.ApplyGraphics();
        });
    }
    if (auto* d = AnisoDropdown.Get())
        d->onValueChanged.Subscribe(this, [this](int v) {
            values.aniso = v;
            values.ApplyGraphics();
        });
    // The handler is taken as auto because each slider passes a different lambda type.
    auto slider = [this](const eng::Ref<eng::Slider>& ref, auto apply) {
        if (auto* s = ref.Get()) s->onValueChanged.Subscribe(this, apply);
    };
    slider(VolumeSlider, [this](float v) {
        values.volume = v;
        ApplyVolumes();
    });
    slider(BackgroundVolumeSlider, [this](float v) {
        values.backVolume = v;
        ApplyVolumes();
    });
    slider(SensitivitySlider, [this](float v) { values.sensitivity = v; });
    slider(SensitivityAimSlider, [this](float v) { values.sensitivityAim = v; });
    // The slider gives a float but the setting is whole, so it is rounded down: 59.9 is stored as
    // 59.
    slider(FovSlider, [this](float v) { values.weaponFov = static_cast<int>(std::floor(v)); });
    // The pointer to member selects which bool a toggle writes. It is captured by value because
    // the handler outlives this call.
    auto toggle = [this](const eng::Ref<eng::Toggle>& ref, bool LocalPlayerSettings::*field) {
        if (auto* t = ref.Get())
            t->onValueChanged.Subscribe(this, [this, field](bool on) { values.*field = on; });
    };
    toggle(FrameRateToggle, &LocalPlayerSettings::showFrameRate);
    toggle(IMVToggle, &LocalPlayerSettings::invertVertical);
    toggle(IMHToggle, &LocalPlayerSettings::invertHorizontal);
    toggle(MuteVoiceToggle, &LocalPlayerSettings::muteVoiceChat);
    toggle(PushToTalkToggle, &LocalPlayerSettings::pushToTalk);
}

void kx_LobbyOptions::LoadSettings() {
    kx_GameData* data = kx_GameData::Instance();
    // Without a game data object the defaults come from an empty DefaultSettingsData. Edits not
    // yet saved are overwritten, which is what lets ResetSettings simply call this.
    values =
        LocalPlayerSettings::Load(data ? data->DefaultSettings : DefaultSettingsData{}, MaxBackgroundVolume);
    ApplyVolumes();
    FillControls();
    values.ApplyGraphics();
    loaded = true;
}

void kx_LobbyOptions::Save() {
    values.Save();
}

void kx_LobbyOptions::ApplyVolumes() {
    values.ApplyVolume();
    // The music source has its own level, so it is set beside the general volume whenever either
    // one changes.
    if (auto* music = BackgroundMusic.Get()) music->SetVolume(values.backVolume);
}

// Uses the setters that do not notify, so filling the window does not run the handlers from Awake
// and write values or apply graphics once per control.
void kx_LobbyOptions::FillControls() {
    if (auto* d = QualityDropdown.Get()) d->SetValueWithoutNotify(values.quality);
    if (auto* d = AnisoDropdown.Get()) d->SetValueWithoutNotify(values.aniso);
    if (auto* s = VolumeSlider.Get()) s->SetValueWithoutNotify(values.volume);
    if (auto* s = BackgroundVolumeSlider.Get()) s->SetValueWithoutNotify(values.backVolume);
    if (auto* s = SensitivitySlider.Get()) s->SetValueWithoutNotify(values.sensitivity);
    if (auto* s = SensitivityAimSlider.Get()) s->SetValueWithoutNotify(values.sensitivityAim);
    if (auto* s = FovSlider.Get()) s->SetValueWithoutNotify(static_cast<float>(values.weaponFov));
    if (auto* t = FrameRateToggle.Get()) t->SetIsOnWithoutNotify(values.showFrameRate);
    if (auto* t = IMVToggle.Get()) t->SetIsOnWithoutNotify(values.invertVertical);
    if (auto* t = IMHToggle.Get()) t->SetIsOnWithoutNotify(values.invertHorizontal);
    if (auto* t = MuteVoiceToggle.Get()) t->SetIsOnWithoutNotify(values.muteVoiceChat);
    if (auto* t = PushToTalkToggle.Get()) t->SetIsOnWithoutNotify(values.pushToTalk);
}
