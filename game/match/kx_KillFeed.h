#pragma once
// The kill feed of a map scene: every kill, team join and departure becomes a line on every
// peer (one remote call per line), with the names in team colours; the killer's own peer also
// shows the local kill confirmation with its score.
#include <deque>
#include <string>
#include <vector>

#include "game/match/DamageData.h"
#include "game/match/kx_NetworkHelper.h"
#include "platform/core/Color.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class Transform;
}
class kx_LocalKillUI;

// One line of the kill feed.
struct KillFeed {
    std::string Killer;
    std::string Killed;
    std::string HowKill;
    bool HeatShot = false;
    int GunID = 0;
    core::Color KillerColor = core::Color::white;
    core::Color KilledColor = core::Color::white;
    float TimeToShow = 10;
};

enum class LocalKillDisplay { Individual = 0, Multiple = 1 };

class kx_KillFeed : public kx_NetworkHelper, public net::RpcReceiver, public net::NetworkCallbacks {
public:
    LocalKillDisplay m_LocalKillDisplay = LocalKillDisplay::Individual;
    float IndividualShowTime = 3;
    core::Color SelfColor = core::Color::green;
    std::vector<int> LocaleTextIDs = {28, 17};  // empty-killer replacement, join notice
    std::vector<std::string> LocaleStrings;
    std::deque<LocalKillInfo> localKillsQueque;
    // Where lines go and what they are made from.
    eng::Ref<eng::Transform> FeedPanel;
    eng::TemplateRef FeedLineTemplate;
    // The local kill display: one panel (Individual) or entries made in a list (Multiple).
    eng::Ref<kx_LocalKillUI> LocalKillPanel;
    eng::Ref<eng::Transform> LocalKillList;
    eng::TemplateRef LocalKillTemplate;
    std::vector<KillFeed> shown;  // every line this peer showed, oldest first (for reports)

    static kx_KillFeed* Instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;

    void OnKillFeed(const std::string& killer, const std::string& killed, const std::string& how,
                    const std::string& team, int gunID, int headshot);
    void AddNewKillFeed(const std::string& t_Killer, const std::string& t_Killed,
                        const std::string& t_HowKill, const std::string& m_team, int t_GunID, int isHeatShot);
    void OnPlayerLeftRoom(const net::Player& player) override;
    void NewLocalKill(const LocalKillInfo& localKill);
    void LocalDisplayDone();

private:
    void Show(KillFeed feed);
    void ShowLocal(const LocalKillInfo& kill);
    void AddLocalEntry(const std::string& name, const std::string& value);
};

void RegisterKillFeedComponents(eng::ComponentRegistry& registry);
