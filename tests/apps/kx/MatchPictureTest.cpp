// The picture of a match on Harbor: its size, walls where the map has them, paths in team colours.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "apps/kx/GameContent.h"
#include "apps/kx/MatchPicture.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

struct Pixel {
    int r, g, b;
};

// Reads a written picture back through cairo and owns the surface. A failed load still yields a
// surface object, one in an error state, so ok() must be checked before pixels are read.
class Png {
public:
    explicit Png(const std::string& path)
        : m_surface(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy) {}
    bool ok() const { return cairo_surface_status(m_surface.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(m_surface.get()); }
    int height() const { return cairo_image_surface_get_height(m_surface.get()); }
    // Rows lie stride bytes apart, which may be more than width times 4. Each pixel is taken as a
    // native 32-bit word with red in bits 16 to 23, so 0x00102030 gives 16, 32, 48. Coordinates
    // are truncated and must lie inside the image.
    Pixel at(eng::Vector2 p) const {
        const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
        int stride = cairo_image_surface_get_stride(m_surface.get());
        const uint32_t value = *reinterpret_cast<const uint32_t*>(data + static_cast<int>(p.y) * stride +
                                                                  static_cast<int>(p.x) * 4);
        return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF)};
    }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> m_surface;
};

// From 0 for white to 765 for black.
int Dark(Pixel p) {
    return 255 * 3 - (p.r + p.g + p.b);
}

}  // namespace

TEST(MatchPictureTest, WallsStandWhereTheMapHasThemAndPathsCarryTheirTeamColours) {
    eng::WorldOptions options;
    options.name = "picture";
    options.contentRoot = KX_SOURCE_DIR "/content";
    options.registry = kxapp::MakeGameRegistry();
    options.echoToConsole = false;
    eng::World world(options);
    eng::WorldScope scope(world);
    world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
    phys::PhysicsWorld& physics = phys::PhysicsWorld::Of(world);
    ASSERT_TRUE(world.LoadSceneNow("Harbor"));

    kxapp::MatchPicture picture(physics.CollectStaticGeometry(), 640);
    EXPECT_EQ(picture.Width(), 640);  // the ground is square
    EXPECT_EQ(picture.Height(), 640);
    const core::Color blue{0.1f, 0.3f, 1.0f, 1}, green{0.1f, 0.8f, 0.2f, 1};
    // Ann ends at (-10, 0, 0) and Bob at (26, 0, 0), the two ends of the kill line. The ground
    // sampled below at x = -20, z = 0 is clear of that line and of both tracks.
    picture.AddTrack({"Ann", blue, {{-26, 0, -15}, {-10, 0, -15}, {-10, 0, 0}}});
    picture.AddTrack({"Bob", green, {{26, 0, 15}, {26, 0, 0}}});
    picture.AddKill({{-10, 0, 0}, {26, 0, 0}, blue});
    // The process id keeps test processes running at the same time from sharing a file.
    auto path =
        std::filesystem::temp_directory_path() / ("kx-picture-test-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(picture.WritePng(path.string(), error)) << error;

    Png png(path.string());
    // Fatal, because the samples below would otherwise read from a surface without pixels.
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), 640);
    EXPECT_EQ(png.height(), 640);
    // The deck (3.6 m) is darker than a low wall (1.2 m), which is darker than open ground.
    Pixel deck = png.at(picture.ToPixel({15, 0, 16}));
    Pixel lowWall = png.at(picture.ToPixel({-12, 0, -5}));
    Pixel ground = png.at(picture.ToPixel({-20, 0, 0}));
    Pixel perimeter = png.at(picture.ToPixel({0, 0, 30.4f}));
    EXPECT_GT(Dark(deck), Dark(lowWall));
    EXPECT_GT(Dark(lowWall), Dark(ground) + 100);
    EXPECT_GT(Dark(perimeter), Dark(ground) + 100);
    // Paths: bluest along Ann's, greenest along Bob's.
    Pixel ann = png.at(picture.ToPixel({-18, 0, -15}));
    Pixel bob = png.at(picture.ToPixel({26, 0, 8}));
    // At full opacity Ann's colour has about 26 red against 255 blue, and Bob's about 26 red
    // against 204 green. A margin of 80 leaves room for blending with what lies beneath.
    EXPECT_GT(ann.b, ann.r + 80);
    EXPECT_GT(bob.g, bob.r + 80);
    // Setting the variable to any value keeps the file for viewing.
    if (!std::getenv("KX_KEEP_PICTURE")) std::filesystem::remove(path);

    // A directory that does not exist must give false and a readable reason.
    EXPECT_FALSE(picture.WritePng("/nonexistent-dir/picture.png", error));
    EXPECT_NE(error.find("could not be written"), std::string::npos);
}
