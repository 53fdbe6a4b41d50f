/*
 * Counts the local player's kill streak and shows a banner for each step. A kill event reaches
 * NewKill, which advances Streak and queues a copy of the matching entry in Kills; OnUpdate then
 * shows the current entry, runs down its time and closes it. Two clocks run independently: a
 * one-second repeating call ends the streak, while frame time ends a banner. Avaible holds back
 * the next banner during the pause after one closes.
 */
#include "game/match/kx_KillNotifierManager.h"

#include <algorithm>

#include "game/match/kx_EventHandler.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/ui/Graphic.h"

void kx_KillNotifier::Show(const kx_KillInfo& info) {
    if (eng::Image* logo = KillLogo.Get()) logo->sprite = info.KillLogo.id;
    // A missing icon only logs a warning; the banner still shows with its text.
    if (info.KillLogo.empty()) eng::Debug::LogWarning("Kill streak icon is empty for: " + info.KillName);
    if (eng::Text* text = KillText.Get()) text->text = info.KillName;
    if (eng::GameObject* content = Content.Get()) content->SetActive(true);
}

void kx_KillNotifier::Hide() {
    if (eng::GameObject* content = Content.Get()) content->SetActive(false);
}

bool kx_KillNotifier::Showing() const {
    return Content.Get() && Content->activeSelf();
}

kx_KillNotifierManager* kx_KillNotifierManager::GetManager() {
    return eng::World::Current().FindObjectOfType<kx_KillNotifierManager>();
}

void kx_KillNotifierManager::Awake() {
    m_data = eng::Assets::Load<kx_KillNotifierData>("KillNotifierData");
    // Without the asset the defaults apply, so m_data is set before any kill arrives. The default
    // streak list is empty, which makes NewKill stop at its warning.
    if (!m_data) m_data = std::make_shared<kx_KillNotifierData>();
    timeToReset = CacheTFL = m_data->TimeToReset;
    kx_EventHandler::OnKill().Subscribe(this, [this](const LocalKillInfo& kill) { NewKill(kill.HeadShot); });
}

void kx_KillNotifierManager::OnDestroy() {
    kx_EventHandler::OnKill().UnsubscribeOwner(this);
}

void kx_KillNotifierManager::NewKill(bool heatshot) {
    const kx_KillNotifierData& data = *m_data;
    const int entries = static_cast<int>(data.KillsStreaks.size());
    // The clamp below needs at least two entries, and the headshot index must lie inside the list.
    if (entries < 2 || data.HeatShotID < 0 || data.HeatShotID >= entries) {
        eng::Debug::LogWarning("The kill streak list is too short for a banner.");
        return;
    }
    // The first kill starts the countdown; later ones only refill it. The ticks keep their rhythm:
    // with 7 seconds, a kill at 0 and another at 3.5 end the streak at the tick at 10, not at
    // 10.5.
    if (Streak < 0)
        InvokeRepeating("StreakCountDown", 1, 1, [this] { StreakCountDown(); });
    else
        timeToReset = CacheTFL;
    // The last entry is kept out of the streak. With 9 entries the index stops at 7, so the eighth
    // kill and all later ones in the streak use the same banner. A headshot advances the streak
    // too, though it shows its own entry.
    Streak = std::min(Streak + 1, entries - 2);
    const kx_KillInfo& source = data.KillsStreaks[heatshot ? data.HeatShotID : Streak];
    // A copy, because OnUpdate changes its time and shown mark, and the asset must stay as loaded.
    kx_KillInfo entry;
    entry.KillName = source.KillName;
    entry.m_Type = source.m_Type;
    entry.KillLogo = source.KillLogo;
    entry.KillClip = source.KillClip;
    entry.TimeToShow = data.TimeToShow;
    // Removes the current banner without starting a new pause, so the new one can show on the next
    // update unless an earlier pause is still running.
    if (data.OverrideOnNewStreak && !Kills.empty()) Closet(true);
    Kills.push_back(entry);
}

void kx_KillNotifierManager::StreakCountDown() {
    timeToReset -= 1;
    if (timeToReset > 0) return;
    CancelInvoke("StreakCountDown");
    Streak = -1;
    timeToReset = CacheTFL;
}

// Removes the current entry; unless immediately is set, it also blocks the next banner for Delay
// seconds.
void kx_KillNotifierManager::Closet(bool immediately) {
    if (kx_KillNotifier* banner = Notifier.Get()) banner->Hide();
    if (Current >= 0 && Current < static_cast<int>(Kills.size())) Kills.erase(Kills.begin() + Current);
    if (immediately) return;
    Avaible = false;
    Invoke("Avaible", m_data->Delay, [this] { Avaible = true; });
}

void kx_KillNotifierManager::OnUpdate() {
    kx_KillNotifier* banner = Notifier.Get();
    if (!banner) return;
    if (Kills.empty()) {
        Current = 0;
        return;
    }
    // Kills is not empty here, so size minus one can't wrap around.
    kx_KillInfo& entry = Kills[std::min<size_t>(Current, Kills.size() - 1)];
    // An entry passes through here twice over: first it waits for Avaible and is shown, then on
    // later frames its time runs down until Closet erases it. The reference is dead after that,
    // hence the return.
    if (!entry.AlredyShow) {
        if (!Avaible) return;
        entry.AlredyShow = true;
        banner->Show(entry);
        shownBanners.push_back(entry.KillName);
        if (eng::AudioSource* sound = ASource.Get(); sound && !entry.KillClip.empty()) sound->Play();
        return;
    }
    if (entry.TimeToShow <= 0) {
        Closet(false);
        return;
    }
    entry.TimeToShow -= static_cast<float>(eng::Time::deltaTime());
}

void RegisterKillNotifierTypes(eng::ComponentRegistry& reg) {
    reg.Asset<kx_KillNotifierData>("kx_KillNotifierData")
        .Field("KillsStreaks", &kx_KillNotifierData::KillsStreaks)
        .Field("TimeToReset", &kx_KillNotifierData::TimeToReset)
        .Field("TimeToShow", &kx_KillNotifierData::TimeToShow)
        .Field("Delay", &kx_KillNotifierData::Delay)
        .Field("HeatShotID", &kx_KillNotifierData::HeatShotID)
        .Field("OverrideOnNewStreak", &kx_KillNotifierData::OverrideOnNewStreak);
    reg.Component<kx_KillNotifier>("kx_KillNotifier")
        .Field("KillLogo", &kx_KillNotifier::KillLogo)
        .Field("KillText", &kx_KillNotifier::KillText)
        .Field("Content", &kx_KillNotifier::Content);
    reg.Component<kx_KillNotifierManager>("kx_KillNotifierManager")
        .Field("Notifier", &kx_KillNotifierManager::Notifier)
        .Field("ASource", &kx_KillNotifierManager::ASource);
}
