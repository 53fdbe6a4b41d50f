#pragma once
// Where every body of a match went, as one peer saw it: sampled during the match, then drawn on
// the match picture with the spawns and the kills.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Color.h"
#include "platform/engine/Math.h"

namespace eng {
class World;
}
struct MatchRecord;

namespace kxapp {

class MatchPicture;

class MatchTracks {
public:
    // Records the position of every player body and bot of `world` at the world's time.
    void Sample(eng::World& world);
    // Paths in team colours, the map's spawns, and each kill from the killer's place to the victim's.
    void Draw(eng::World& world, const MatchRecord& record, MatchPicture& picture) const;
    size_t TrackCount() const { return m_tracks.size(); }

private:
    struct Track {
        core::Color color;
        std::vector<std::pair<double, eng::Vector3>> points;
    };
    const eng::Vector3* PlaceAt(const std::string& name, double time) const;
    std::map<std::string, Track> m_tracks;
};

}  // namespace kxapp
