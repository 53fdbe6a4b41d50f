/*
 * Gives the shared game enums their text names, both for code through ToString and for content
 * through the registry. The two sets are written out separately but agree for every value. A new
 * value or a renamed one therefore has to be entered in both places.
 */
#include "game/core/GameTypes.h"

#include "platform/engine/Registry.h"

const char* ToString(Team team) {
    switch (team) {
        case Team::None:
            return "None";
        case Team::Delta:
            return "Delta";
        case Team::Recon:
            return "Recon";
        case Team::All:
            return "All";
    }
    // Reached only by a number outside the enum, for example one cast from an integer; such a
    // value reads as no team.
    return "None";
}

const char* ToString(GameMode mode) {
    switch (mode) {
        case GameMode::TDM:
            return "TDM";
        case GameMode::FFA:
            return "FFA";
        case GameMode::CTF:
            return "CTF";
        case GameMode::CP:
            return "CP";
        case GameMode::GR:
            return "GR";
        case GameMode::DM:
            return "DM";
        case GameMode::BR:
            return "BR";
    }
    // A value outside the enum is reported as FFA, so this name alone doesn't prove that the mode
    // was valid.
    return "FFA";
}

const char* ToString(RoundStyle style) {
    // Every value other than Rounds gives "OneMacht", so a third style would need its own case.
    // The spelling matches the registered name.
    return style == RoundStyle::Rounds ? "Rounds" : "OneMacht";
}

const char* ToString(PlayerClass playerClass) {
    switch (playerClass) {
        case PlayerClass::Assault:
            return "Assault";
        case PlayerClass::Recon:
            return "Recon";
        case PlayerClass::Support:
            return "Support";
        case PlayerClass::Engineer:
            return "Engineer";
    }
    return "Assault";
}

// "Recon" is both a team and a player class; the two don't clash because each enum is registered
// under its own type name.
void RegisterGameTypes(eng::ComponentRegistry& registry) {
    registry.Enum<Team>(
        "Team", {{"None", Team::None}, {"Delta", Team::Delta}, {"Recon", Team::Recon}, {"All", Team::All}});
    registry.Enum<GameMode>("GameMode", {{"TDM", GameMode::TDM},
                                         {"FFA", GameMode::FFA},
                                         {"CTF", GameMode::CTF},
                                         {"CP", GameMode::CP},
                                         {"GR", GameMode::GR},
                                         {"DM", GameMode::DM},
                                         {"BR", GameMode::BR}});
    registry.Enum<RoundStyle>("RoundStyle",
                              {{"Rounds", RoundStyle::Rounds}, {"OneMacht", RoundStyle::OneMacht}});
    registry.Enum<PlayerClass>("PlayerClass", {{"Assault", PlayerClass::Assault},
                                               {"Recon", PlayerClass::Recon},
                                               {"Support", PlayerClass::Support},
                                               {"Engineer", PlayerClass::Engineer}});
}
