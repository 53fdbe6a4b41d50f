#pragma once
// The match HUD's scoreboard: every player who joined a team and the bots, in one list in
// one-team modes or two team panels, each ordered by score, rebuilt once a second while it is
// in use. Rows are kept by actor number (bots by name), so two players' names never mix.
#include <string>
#include <vector>

#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/net/engine/NetworkCallbacks.h"

namespace eng {
class GameObject;
class Text;
class Transform;
}  // namespace eng
class kx_PlayerScoreboardUI;

class kx_Scoreboard : public kx_NetworkHelper, public net::NetworkCallbacks {
public:
    eng::Ref<eng::Transform> Team1Panel, Team2Panel, TeamFFAPanel;
    eng::TemplateRef PlayerScoreboardTemplate;
    eng::Ref<eng::Text> SpectatorsCountText;
    eng::Ref<eng::GameObject> ScoreBoardPopUp;
    eng::Ref<eng::GameObject> Panel;  // the scoreboard the player opens; rebuilt at once when shown
    int32_t PopUpPlayer = 0;
    std::vector<eng::Ref<kx_PlayerScoreboardUI>> cachePlayerScoreboard;
    bool botRowsMade = false;
    int spectators = 0;

    static kx_Scoreboard* Instance();

    void Awake() override;
    void OnUpdate() override;

    void UpdateScoreboard();
    void UpdateBotScoreboard();
    void SortScoreboard();
    kx_PlayerScoreboardUI* GetPlayerScoreboardUI(int32_t actor) const;
    kx_PlayerScoreboardUI* GetBotScoreboardUI(const std::string& name) const;
    void RemoveUIPlayer(kx_PlayerScoreboardUI& row);
    void RemoveUIBot(const std::string& name);
    void OpenScoreboardPopUp(bool active, int32_t actor);
    void OnPlayerLeftRoom(const net::Player& player) override;

private:
    eng::Transform* PanelFor(Team team);
    void SortPanel(std::vector<kx_PlayerScoreboardUI*> rows);
    bool m_panelShown = false;
};

void RegisterScoreboardComponents(eng::ComponentRegistry& registry);
