#pragma once
// One row of the scoreboard: a player's or a bot's name, kills, deaths, score and level icon,
// with the master's kick button on other players' rows.
#include <cstdint>
#include <optional>

#include "game/core/GameTypes.h"
#include "game/match/BotRoster.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace eng {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace eng
class kx_Scoreboard;

class kx_PlayerScoreboardUI : public eng::Behaviour {
public:
    eng::Ref<eng::Text> NameText, KillsText, DeathsText, ScoreText;
    eng::Ref<eng::Button> KickButton;
    eng::Ref<eng::Image> LevelIcon, BackgroundImage;
    int32_t cachePlayer = 0;  // actor; 0 for a bot row
    eng::Ref<kx_Scoreboard> UIReference;
    Team InitTeam = Team::None;
    std::optional<RosterBot> Bot;

    void Awake() override;
    void Init(int32_t actor, kx_Scoreboard& board, const RosterBot* bot);
    // Rewrites a player row; false when the row must go (the player left or changed team).
    bool Refresh();
    void InitBot(const RosterBot& bot);
    void Kick();
    void OnClick();
    int GetScore() const;
    Team GetTeam() const;
};
