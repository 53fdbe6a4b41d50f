#pragma once
// A bot's thrown grenade: it flies on its rigid body and goes off when its fuse runs out. The
// thrower's copy (on the master) deals blast damage by distance to bots and bodies around it,
// sparing the thrower's team in team modes; a replayed copy on another peer only shows the throw.
#include <string>

#include "game/core/GameTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Registry.h"

struct AIShotData;
class kx_AIShooterAgent;

class kx_AIGrenade : public eng::Behaviour {
public:
    float Fuse = 2.5f;            // seconds from the throw to the blast
    float explosionDamage = 100;  // at the centre, falling off linearly
    float explosionRadius = 6;
    bool isNetwork = true;  // until set up by the thrower's own weapon
    int AIViewID = 0;
    Team AITeam = Team::None;
    std::string BotName;
    std::string WeaponName = "Grenade";

    void SetUp(const AIShotData& shot, const kx_AIShooterAgent& thrower, int viewID);
    // Damage at `distance` from the blast.
    int DamageAt(float distance) const;
    bool HasExploded() const { return m_exploded; }
    // Bots this grenade's blast damaged (for reports and tests).
    int Victims() const { return m_victims; }

    void Start() override;

private:
    void Explode();
    bool m_exploded = false;
    int m_victims = 0;
};

void RegisterAIGrenadeTypes(eng::ComponentRegistry& registry);
