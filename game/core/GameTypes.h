#pragma once
// Enumerations shared by every subsystem of the game. Integer values are fixed: peers, stored
// settings and the backend use them.

enum class Team { None = 0, Delta = 1, Recon = 2, All = 3 };

enum class GameMode { TDM = 0, FFA = 1, CTF = 2, CP = 3, GR = 4, DM = 5, BR = 6 };

enum class RoundStyle { Rounds = 0, OneMacht = 1 };

enum class PlayerClass { Assault = 0, Recon = 1, Support = 2, Engineer = 3 };

// Member names exactly as peers and content write them ("TDM", "Delta", ...).
const char* ToString(Team team);
const char* ToString(GameMode mode);
const char* ToString(RoundStyle style);
const char* ToString(PlayerClass playerClass);

namespace eng {
class ComponentRegistry;
}
void RegisterGameTypes(eng::ComponentRegistry& registry);
