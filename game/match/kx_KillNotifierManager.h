#pragma once
// Kill-streak banners on the killer's peer: each kill inside TimeToReset seconds of the last one
// advances the streak and queues its banner; the banners show one at a time, TimeToShow seconds
// each, with Delay seconds between them.
#include <deque>
#include <string>
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "game/match/DamageData.h"
#include "platform/engine/Ref.h"

namespace eng {
class AudioSource;
class GameObject;
class Image;
class Text;
}  // namespace eng

// The "KillNotifierData" asset.
struct kx_KillNotifierData {
    std::vector<kx_KillInfo> KillsStreaks;  // in streak order; HeatShotID names the headshot entry
    float TimeToReset = 7;
    float TimeToShow = 3;
    float Delay = 1;
    int HeatShotID = 8;
    bool OverrideOnNewStreak = true;
};

// The banner.
class kx_KillNotifier : public eng::Behaviour {
public:
    eng::Ref<eng::Image> KillLogo;
    eng::Ref<eng::Text> KillText;
    eng::Ref<eng::GameObject> Content;

    void Show(const kx_KillInfo& info);
    void Hide();
    bool Showing() const;
};

class kx_KillNotifierManager : public kx_GameBehaviour {
public:
    eng::Ref<kx_KillNotifier> Notifier;
    std::deque<kx_KillInfo> Kills;
    int Current = 0;
    bool Avaible = true;
    int Streak = -1;
    float CacheTFL = 7;
    float timeToReset = 7;
    eng::Ref<eng::AudioSource> ASource;
    std::vector<std::string> shownBanners;  // names of the banners shown so far (for reports)

    static kx_KillNotifierManager* GetManager();

    void Awake() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void NewKill(bool heatshot);
    void StreakCountDown();
    const kx_KillNotifierData* Data() const { return m_data.get(); }

private:
    void Closet(bool immediately);
    std::shared_ptr<kx_KillNotifierData> m_data;
};

void RegisterKillNotifierTypes(eng::ComponentRegistry& registry);
