/*
 * Draws a match seen from above into a Cairo image and saves it as PNG. The constructor derives
 * the mapping from world to pixels from the bounds of the geometry, and the Add calls then just
 * collect spawns, tracks and kills. WritePng does all the drawing, from the bottom layer up:
 * ground, solid faces, spawns, tracks, kills. Every layer goes through ToPixel, so a kill's cross
 * lies on the victim's place on the map.
 */
#include "apps/kx/MatchPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace kxapp {

const core::Color MatchPicture::kGround{0.86f, 0.84f, 0.78f, 1};
const core::Color MatchPicture::kLow{0.55f, 0.55f, 0.57f, 1};
const core::Color MatchPicture::kHigh{0.18f, 0.18f, 0.22f, 1};

namespace {

constexpr float kGroundLevel = 0.05f;  // top faces at or below this are the floor
// The mean height at which a face reaches the full kHigh colour; anything taller looks the same.
constexpr float kTallest = 4.0f;

struct Face {
    eng::Vector3 a, b, c;
    float height;  // the highest corner: what covers what
    float shade;   // the mean height: a ramp darkens as it rises
};

void SetColor(cairo_t* cr, const core::Color& c, float alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}

}  // namespace

// The bounds use x and z alone, since y is height. With x from -30 to 30, z from -10 to 10, a
// margin of 2 and 1024 pixels, the sides are 64 and 24 m, the scale is 1024 / 64 = 16 and the
// picture is 1024 by 384.
MatchPicture::MatchPicture(phys::TriangleSoup geometry, int pixels, float margin)
    : m_geometry(std::move(geometry)) {
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (const eng::Vector3& v : m_geometry.vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
    }
    // Without vertices the bounds would still be the inverted float limits, so a 2 m square about
    // the origin is used.
    if (m_geometry.vertices.empty()) minX = minZ = -1, maxX = maxZ = 1;
    minX -= margin, maxX += margin, minZ -= margin, maxZ += margin;
    float extent = std::max(maxX - minX, maxZ - minZ);
    m_scale = static_cast<float>(std::max(pixels, 16)) / extent;
    m_width = std::max(1, static_cast<int>(std::lround((maxX - minX) * m_scale)));
    m_height = std::max(1, static_cast<int>(std::lround((maxZ - minZ) * m_scale)));
    m_minX = minX;
    m_maxZ = maxZ;
}

void MatchPicture::AddSpawn(eng::Vector3 position, core::Color color) {
    m_spawns.emplace_back(position, color);
}

void MatchPicture::AddTrack(PictureTrack track) {
    m_tracks.push_back(std::move(track));
}

void MatchPicture::AddKill(PictureKill kill) {
    m_kills.push_back(kill);
}

// Image rows grow downwards, so z is measured from the top edge. With m_minX = -32, m_maxZ = 12
// and a scale of 16, the world's origin lands at (512, 192). Points outside the bounds are not
// clamped.
eng::Vector2 MatchPicture::ToPixel(eng::Vector3 p) const {
    return {(p.x - m_minX) * m_scale, (m_maxZ - p.z) * m_scale};
}

bool MatchPicture::WritePng(const std::string& path, std::string& error) const {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "the picture could not be made: " +
                std::string(cairo_status_to_string(cairo_surface_status(surface.get())));
        return false;
    }
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), &cairo_destroy);
    cairo_t* cr = context.get();
    SetColor(cr, kGround);
    cairo_paint(cr);

    // Solid geometry: the faces that look up and stand above the floor, lower ones first, so
    // that a taller part covers what it stands on.
    std::vector<Face> faces;
    const auto& v = m_geometry.vertices;
    for (size_t i = 0; i + 2 < m_geometry.indices.size(); i += 3) {
        eng::Vector3 a = v[m_geometry.indices[i]], b = v[m_geometry.indices[i + 1]],
                     c = v[m_geometry.indices[i + 2]];
        eng::Vector3 n = eng::Vector3::Cross(b - a, c - a);
        float length = n.magnitude();
        // |n.y| / length is the cosine of the tilt, so 0.5 keeps slopes of up to 60 degrees. The
        // sign is dropped, so a triangle counts whichever way it is wound. The length test comes
        // first because it guards the division.
        if (length < 1e-6f || std::abs(n.y) / length < 0.5f) continue;  // walls' sides, slivers
        float height = std::max({a.y, b.y, c.y});
        if (height <= kGroundLevel) continue;
        faces.push_back({a, b, c, height, (a.y + b.y + c.y) / 3});
    }
    // Stable, so that faces of equal height keep their order in the geometry.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face& x, const Face& y) { return x.height < y.height; });
    // Smoothed edges would let the ground show through along the seams between neighbouring
    // triangles.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (const Face& f : faces) {
        float t = std::clamp(f.shade / kTallest, 0.0f, 1.0f);
        SetColor(cr, core::Color::Lerp(kLow, kHigh, t));
        eng::Vector2 pa = ToPixel(f.a), pb = ToPixel(f.b), pc = ToPixel(f.c);
        cairo_move_to(cr, pa.x, pa.y);
        cairo_line_to(cr, pb.x, pb.y);
        cairo_line_to(cr, pc.x, pc.y);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

    // A picture 1024 wide gives 2, so its tracks are 4 pixels thick; up to 512 wide it stays 1.
    const double unit = std::max(1.0, m_width / 512.0);  // line widths grow with the picture
    for (const auto& [position, color] : m_spawns) {
        eng::Vector2 p = ToPixel(position);
        SetColor(cr, color, 0.8f);
        cairo_move_to(cr, p.x, p.y - 5 * unit);
        cairo_line_to(cr, p.x + 4 * unit, p.y + 3 * unit);
        cairo_line_to(cr, p.x - 4 * unit, p.y + 3 * unit);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const PictureTrack& track : m_tracks) {
        if (track.points.empty()) continue;
        SetColor(cr, track.color, 0.9f);
        cairo_set_line_width(cr, 2 * unit);
        eng::Vector2 first = ToPixel(track.points.front());
        cairo_move_to(cr, first.x, first.y);
        // The first point comes twice, so a track of a single point is a line of no length, which
        // the round cap turns into a dot.
        for (const eng::Vector3& point : track.points) {
            eng::Vector2 p = ToPixel(point);
            cairo_line_to(cr, p.x, p.y);
        }
        cairo_stroke(cr);
    }
    for (const PictureKill& kill : m_kills) {
        eng::Vector2 from = ToPixel(kill.killer), to = ToPixel(kill.victim);
        SetColor(cr, kill.color, 0.7f);
        cairo_set_line_width(cr, 1 * unit);
        cairo_move_to(cr, from.x, from.y);
        cairo_line_to(cr, to.x, to.y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.8, 0.05, 0.05);
        cairo_set_line_width(cr, 2 * unit);
        double r = 4 * unit;
        cairo_move_to(cr, to.x - r, to.y - r);
        cairo_line_to(cr, to.x + r, to.y + r);
        cairo_move_to(cr, to.x + r, to.y - r);
        cairo_line_to(cr, to.x - r, to.y + r);
        cairo_stroke(cr);
    }
    cairo_surface_flush(surface.get());
    cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "the picture could not be written to " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace kxapp
