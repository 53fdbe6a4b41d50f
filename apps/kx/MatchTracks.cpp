/*
 * Turns sampled positions into the lines and kill marks of a match picture. Sample is called
 * repeatedly during play and appends the world's current time and a position to the track of that
 * name; Draw then reads the finished tracks once the kill record exists. Tracks are keyed by
 * object name, so the names in the kill record must match the object names for a kill to find its
 * places.
 */
#include "apps/kx/MatchTracks.h"

#include "apps/kx/MatchPicture.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/match/MatchRecord.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_SpawnPoint.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/net/engine/NetworkView.h"

namespace kxapp {
namespace {

// One-team modes have no team colours: each body gets a colour of its own.
const core::Color kPalette[] = {{0.85f, 0.35f, 0.1f, 1}, {0.55f, 0.2f, 0.75f, 1}, {0.1f, 0.6f, 0.65f, 1},
                                {0.75f, 0.65f, 0.1f, 1}, {0.9f, 0.2f, 0.5f, 1},   {0.35f, 0.45f, 0.15f, 1}};

// Delta and Recon take their team colour; other teams take a palette entry, wrapping after six, so
// index 7 gives entry 1.
core::Color ColorOf(Team team, size_t index) {
    if (team == Team::Delta || team == Team::Recon) return PlayerProperties::GetTeamColor(team);
    return kPalette[index % std::size(kPalette)];
}

}  // namespace

void MatchTracks::Sample(eng::World& world) {
    eng::WorldScope scope(world);
    const double now = world.Time().time;
    auto add = [&](const std::string& name, Team team, eng::Vector3 position) {
        // A name seen before keeps its track and its first colour, even if the team changes later.
        // The size already counts the new track, so the first one gets index 1.
        auto [it, fresh] = m_tracks.try_emplace(name);
        if (fresh) it->second.color = ColorOf(team, m_tracks.size());
        it->second.points.emplace_back(now, position);
    };
    for (kx_PlayerDamageManager* body : world.FindObjectsOfType<kx_PlayerDamageManager>()) {
        // A dead body adds no points, so its track resumes at the respawn place.
        if (body->dead) continue;
        const net::NetworkView* view = body->gameObject().GetComponent<net::NetworkView>();
        const net::Player* owner = view ? view->Owner() : nullptr;
        add(body->gameObject().name(), PlayerProperties::GetPlayerTeam(owner), body->transform().position());
    }
    for (kx_AIShooterAgent* bot : world.FindObjectsOfType<kx_AIShooterAgent>())
        add(bot->gameObject().name(), bot->AITeam, bot->transform().position());
}

// Gives the last sample not later than the time: with samples at 1, 2 and 3 s, 2.5 gives the one
// at 2 s. A time before the first sample gives the first. The early break relies on samples being
// in time order.
const eng::Vector3* MatchTracks::PlaceAt(const std::string& name, double time) const {
    auto it = m_tracks.find(name);
    if (it == m_tracks.end() || it->second.points.empty()) return nullptr;
    const eng::Vector3* last = &it->second.points.front().second;
    for (const auto& [t, p] : it->second.points) {
        if (t > time) break;
        last = &p;
    }
    return last;
}

void MatchTracks::Draw(eng::World& world, const MatchRecord& record, MatchPicture& picture) const {
    {
        eng::WorldScope scope(world);
        for (kx_SpawnPoint* spawn : world.FindObjectsOfType<kx_SpawnPoint>(true))
            picture.AddSpawn(spawn->transform().position(), ColorOf(spawn->m_Team, 0));
    }
    for (const auto& [name, track] : m_tracks) {
        PictureTrack line{name, track.color, {}};
        line.points.reserve(track.points.size());
        // A respawn jumps: a gap of more than 5 m between samples starts a new line.
        for (const auto& [t, p] : track.points) {
            if (!line.points.empty() && eng::Vector3::Distance(line.points.back(), p) > 5) {
                picture.AddTrack(line);
                line.points.clear();
            }
            line.points.push_back(p);
        }
        picture.AddTrack(std::move(line));
    }
    for (const MatchKillRecord& kill : record.kills) {
        const eng::Vector3* victim = PlaceAt(kill.victim, kill.time);
        const eng::Vector3* killer = PlaceAt(kill.killer, kill.time);
        // Without a victim's place there is nothing to draw. An unknown killer still gets a mark,
        // in red, starting and ending at the victim.
        if (!victim) continue;
        auto it = m_tracks.find(kill.killer);
        core::Color color = it != m_tracks.end() ? it->second.color : core::Color::red;
        picture.AddKill({killer ? *killer : *victim, *victim, color});
    }
}

}  // namespace kxapp
