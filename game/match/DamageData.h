#pragma once
// One damage request and the kinds of kills, shared by everything that hurts a body (guns,
// bullets, explosions, areas, the zone, falls) and everything that shows a kill.
#include <optional>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Registry.h"
#include "platform/net/Value.h"

// Integer values are fixed: they travel in "SyncDamage". There is no 2.
enum class DamageCause { Player = 0, Bot = 1, Explosion = 3, FallDamage = 4, Self = 5, Map = 6, Fire = 7 };

// Member names as texts use them ("FallDamage", "Self", ...).
const char* ToString(DamageCause cause);

struct DamageData {
    float Damage = 10;
    std::string From;  // name of the damaging player or bot
    DamageCause Cause = DamageCause::Player;
    eng::Vector3 Direction{0, 0, 0};  // where the damage came from
    bool isHeadShot = false;
    int GunID = 0;                        // weapon id (index into the catalogue) or a special id below
    std::optional<net::PlayerRef> Actor;  // the damaging player, when a player did it
};

// Special weapon ids of damage requests and kill-feed entries.
struct SpecialGunID {
    static constexpr int HeadshotEntry = 6;
    static constexpr int SuicideOrBotEntry = 5;
    static constexpr int TeamJoinEntry = 777;
    static constexpr int FallDamage = 103;
};

// Kill-streak kinds.
enum class KillType {
    Firts = 0,
    Double = 1,
    Multi = 2,
    Rambo = 3,
    Fantastic = 4,
    Unbelievable = 5,
    Boss = 6,
    HeatShot = 7
};
const char* ToString(KillType type);

// One kill-streak entry.
struct kx_KillInfo {
    std::string KillName = "Firts";
    KillType m_Type = KillType::Firts;
    eng::AssetId KillLogo;
    eng::AssetId KillClip;
    float TimeToShow = 5;
    bool AlredyShow = false;
};

// What the local kill event carries.
struct LocalKillInfo {
    std::string Killed;  // the victim's body name
    std::string Weapon;
    bool HeadShot = false;
    int Score = 0;
};

void RegisterDamageTypes(eng::ComponentRegistry& registry);
