#pragma once
// A top-down picture of a match: the map's solid geometry as the physics has it (footprints shaded
// by height), the spawns, each player's and bot's path in its team colour, and each kill as a
// line from killer to victim with a cross on the victim. Written as PNG with Cairo.
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/physics/StaticGeometry.h"

namespace kxapp {

struct PictureTrack {
    std::string name;
    core::Color color;
    std::vector<eng::Vector3> points;
};

struct PictureKill {
    eng::Vector3 killer;
    eng::Vector3 victim;
    core::Color color;  // the killer's team
};

class MatchPicture {
public:
    // `pixels`: the longer side of the picture; the map's extent (plus `margin` metres) fills it.
    MatchPicture(phys::TriangleSoup geometry, int pixels = 1024, float margin = 2);

    void AddSpawn(eng::Vector3 position, core::Color color);
    void AddTrack(PictureTrack track);
    void AddKill(PictureKill kill);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Where a world point lands in the picture (x right = +X, y down = -Z).
    eng::Vector2 ToPixel(eng::Vector3 p) const;

    // False with a reason when the file cannot be written.
    bool WritePng(const std::string& path, std::string& error) const;

    // Colours of the picture, so that readers (and tests) can tell its parts apart.
    static const core::Color kGround;
    static const core::Color kLow;   // solid geometry a step high
    static const core::Color kHigh;  // 4 m and more

private:
    phys::TriangleSoup m_geometry;
    float m_minX = 0, m_maxZ = 0, m_scale = 1;
    int m_width = 1, m_height = 1;
    std::vector<std::pair<eng::Vector3, core::Color>> m_spawns;
    std::vector<PictureTrack> m_tracks;
    std::vector<PictureKill> m_kills;
};

}  // namespace kxapp
