/*
 * Keeps one scoreboard row per team player and bot, and orders the rows by score. A repeating
 * timer drives UpdateScoreboard, which refreshes or creates player rows, hands over to
 * UpdateBotScoreboard, writes the spectator count and finally sorts. The methods share
 * cachePlayerScoreboard, whose order is the order of creation and settles ties in the sort.
 */
#include "game/match/kx_Scoreboard.h"

#include <algorithm>

#include "game/core/kx_Localization.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_PlayerScoreboardUI.h"
#include "platform/core/Format.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"

namespace {
constexpr double kEvery = 1.0;
}

kx_Scoreboard* kx_Scoreboard::Instance() {
    return eng::World::Current().FindObjectOfType<kx_Scoreboard>(true);
}

void kx_Scoreboard::Awake() {
    // This timer runs from the start, whether or not the panel is visible. It lasts until OnUpdate
    // sees the first change of visibility, and carries on throughout if no Panel is set.
    InvokeRepeating("UpdateScoreboard", kEvery, kEvery, [this] { UpdateScoreboard(); });
}

void kx_Scoreboard::OnUpdate() {
    // Showing the board rebuilds it at once and then every second; hiding it stops the rebuilds.
    bool shown = Panel.Get() && Panel->activeInHierarchy();
    if (shown == m_panelShown) return;
    m_panelShown = shown;
    // Cancelled on both changes: on hiding this ends the rebuilds, and on showing it drops the
    // older timer before a new one is set, so the next rebuild comes a full second after this one.
    CancelInvoke("UpdateScoreboard");
    if (shown) {
        UpdateScoreboard();
        InvokeRepeating("UpdateScoreboard", kEvery, kEvery, [this] { UpdateScoreboard(); });
    }
}

// One-team modes put all rows in a single list whatever the team; otherwise a team other than
// Delta lands in the second panel.
eng::Transform* kx_Scoreboard::PanelFor(Team team) {
    if (isOneTeamMode()) return TeamFFAPanel.Get();
    return team == Team::Delta ? Team1Panel.Get() : Team2Panel.Get();
}

kx_PlayerScoreboardUI* kx_Scoreboard::GetPlayerScoreboardUI(int32_t actor) const {
    // Bot rows are skipped because they are created with actor number 0 and are identified by name
    // instead.
    for (const auto& ref : cachePlayerScoreboard)
        if (kx_PlayerScoreboardUI* row = ref.Get(); row && !row->Bot && row->cachePlayer == actor) return row;
    return nullptr;
}

kx_PlayerScoreboardUI* kx_Scoreboard::GetBotScoreboardUI(const std::string& name) const {
    for (const auto& ref : cachePlayerScoreboard)
        if (kx_PlayerScoreboardUI* row = ref.Get(); row && row->Bot && row->Bot->Name == name) return row;
    return nullptr;
}

// Players without a team count as spectators and get no row. The count starts from zero on each
// pass, so it does not build up over time.
void kx_Scoreboard::UpdateScoreboard() {
    if (!net::Network::InRoom()) return;
    spectators = 0;
    for (const net::Player& player : net::Network::Players()) {
        Team team = PlayerProperties::GetPlayerTeam(&player);
        if (team == Team::None) {
            ++spectators;
            continue;
        }
        if (kx_PlayerScoreboardUI* row = GetPlayerScoreboardUI(player.actor)) {
            // The loop walks the room's players and not the cached rows, so a row can be erased
            // here. A player who still has a team gets a fresh row on the next pass.
            if (!row->Refresh()) RemoveUIPlayer(*row);
            continue;
        }
        eng::GameObject* made = eng::Instantiate(PlayerScoreboardTemplate, PanelFor(team));
        kx_PlayerScoreboardUI* row = made ? made->GetComponent<kx_PlayerScoreboardUI>() : nullptr;
        if (!row) {
            eng::Debug::LogError("The scoreboard row template has no kx_PlayerScoreboardUI.");
            if (made) eng::World::Current().Destroy(*made);
            // A template without the row component would fail for the next player too, so the
            // whole pass stops, and the bots, spectator text and sorting are skipped with it.
            return;
        }
        row->Init(player.actor, *this, nullptr);
        cachePlayerScoreboard.emplace_back(row);
    }
    UpdateBotScoreboard();
    if (eng::Text* text = SpectatorsCountText.Get())
        text->text = core::Format(kx_Localization::Instance()->GetTextPlural(122), spectators);
    SortScoreboard();
}

void kx_Scoreboard::UpdateBotScoreboard() {
    std::vector<RosterBot> bots;
    if (!BotRoster::Get(bots)) return;
    for (const RosterBot& bot : bots) {
        // Bot rows are created in the first pass that obtains a roster; later passes only update
        // those that exist. A row taken away by RemoveUIBot therefore does not come back.
        if (botRowsMade) {
            if (kx_PlayerScoreboardUI* row = GetBotScoreboardUI(bot.Name)) row->InitBot(bot);
            continue;
        }
        eng::GameObject* made = eng::Instantiate(PlayerScoreboardTemplate, PanelFor(bot.m_Team));
        kx_PlayerScoreboardUI* row = made ? made->GetComponent<kx_PlayerScoreboardUI>() : nullptr;
        if (!row) continue;
        row->Init(0, *this, &bot);
        cachePlayerScoreboard.emplace_back(row);
    }
    botRowsMade = true;
}

void kx_Scoreboard::SortPanel(std::vector<kx_PlayerScoreboardUI*> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const kx_PlayerScoreboardUI* a, const kx_PlayerScoreboardUI* b) {
                         return a->GetScore() < b->GetScore();
                     });
    // Ascending k-th goes to n - 1 - k: the best at the top, and of equal scores the later row above.
    const int n = static_cast<int>(rows.size());
    // Take rows A, B, C with scores 5, 9, 5. The stable sort gives A, C, B, which get the indices
    // 2, 1, 0, so the panel reads B, C, A from the top.
    for (int k = 0; k < n; ++k) rows[k]->transform().SetSiblingIndex(n - 1 - k);
}

// In team modes each panel is numbered separately, because sibling indices count within one
// parent; a row of neither team keeps its place.
void kx_Scoreboard::SortScoreboard() {
    std::vector<kx_PlayerScoreboardUI*> all, delta, recon;
    for (const auto& ref : cachePlayerScoreboard) {
        kx_PlayerScoreboardUI* row = ref.Get();
        if (!row) break;  // the order is rebuilt only up to a row that went away
        all.push_back(row);
        if (row->GetTeam() == Team::Delta) delta.push_back(row);
        if (row->GetTeam() == Team::Recon) recon.push_back(row);
    }
    if (isOneTeamMode()) {
        SortPanel(all);
    } else {
        SortPanel(delta);
        SortPanel(recon);
    }
}

void kx_Scoreboard::RemoveUIPlayer(kx_PlayerScoreboardUI& row) {
    // The entry is dropped while the reference still resolves to this row, and the object is
    // destroyed afterwards, so the cache keeps no dead entry that would cut SortScoreboard short.
    std::erase_if(cachePlayerScoreboard,
                  [&](const eng::Ref<kx_PlayerScoreboardUI>& r) { return r.Get() == &row; });
    eng::World::Current().Destroy(row.gameObject());
}

void kx_Scoreboard::RemoveUIBot(const std::string& name) {
    if (kx_PlayerScoreboardUI* row = GetBotScoreboardUI(name)) RemoveUIPlayer(*row);
}

void kx_Scoreboard::OpenScoreboardPopUp(bool active, int32_t actor) {
    PopUpPlayer = actor;
    if (eng::GameObject* popUp = ScoreBoardPopUp.Get()) popUp->SetActive(active);
}

// UpdateScoreboard only visits players still in the room, so without this the row of someone who
// left would stay on the board.
void kx_Scoreboard::OnPlayerLeftRoom(const net::Player& player) {
    if (kx_PlayerScoreboardUI* row = GetPlayerScoreboardUI(player.actor)) RemoveUIPlayer(*row);
}

// The strings are registered as separate text, so renaming a C++ member does not rename its key.
void RegisterScoreboardComponents(eng::ComponentRegistry& reg) {
    reg.Component<kx_PlayerScoreboardUI>("kx_PlayerScoreboardUI")
        .Field("NameText", &kx_PlayerScoreboardUI::NameText)
        .Field("KillsText", &kx_PlayerScoreboardUI::KillsText)
        .Field("DeathsText", &kx_PlayerScoreboardUI::DeathsText)
        .Field("ScoreText", &kx_PlayerScoreboardUI::ScoreText)
        .Field("KickButton", &kx_PlayerScoreboardUI::KickButton)
        .Field("LevelIcon", &kx_PlayerScoreboardUI::LevelIcon)
        .Field("BackgroundImage", &kx_PlayerScoreboardUI::BackgroundImage);
    reg.Component<kx_Scoreboard>("kx_Scoreboard")
        .Field("Team1Panel", &kx_Scoreboard::Team1Panel)
        .Field("Team2Panel", &kx_Scoreboard::Team2Panel)
        .Field("TeamFFAPanel", &kx_Scoreboard::TeamFFAPanel)
        .Field("PlayerScoreboardTemplate", &kx_Scoreboard::PlayerScoreboardTemplate)
        .Field("SpectatorsCountText", &kx_Scoreboard::SpectatorsCountText)
        .Field("ScoreBoardPopUp", &kx_Scoreboard::ScoreBoardPopUp)
        .Field("Panel", &kx_Scoreboard::Panel);
}
