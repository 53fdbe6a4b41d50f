/*
 * Feeds unusable triangle meshes to the collider, first through scene files and then from code,
 * and checks that the logged error names the object at fault. A failed scene load leaves no
 * "Level" object behind, while an object made in code lives on without a proxy until it has a
 * valid mesh and is enabled again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace phys;

namespace {

// A scene with one mesh collider whose "mesh" field is given.
std::filesystem::path WriteMeshScene(const std::string& mesh) {
    auto root = std::filesystem::temp_directory_path() /
                ("kx-physics-mesh-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + std::to_string(reinterpret_cast<uintptr_t>(&mesh)));
    std::filesystem::create_directories(root / "scenes");
    // The mesh text goes in unquoted, so it must be a JSON value itself. The temporary stream
    // closes at the end of the statement, so the file is complete when the path is returned.
    std::ofstream(root / "scenes" / "Mesh.json")
        << R"({"objects": [{"name": "Level", "children": [{"name": "BadFloor", "components": [)"
        << R"({"type": "MeshCollider", "mesh": )" << mesh << "}]}]}]}";
    return root;
}

}  // namespace

TEST(MeshTest, BadMeshDataFailsTheSceneLoadNamingTheObject) {
    struct Case {
        const char* what;
        const char* mesh;
        const char* reason;
    };
    // The number 1e39 is valid JSON but beyond the float maximum of about 3.4e38. The degenerate
    // triangle has its three corners on the x axis and so no area. Index 3 is one past the last of
    // three vertices.
    const Case cases[] = {
        {"empty", R"({"vertices": [], "triangles": []})", "empty"},
        {"non-finite", R"({"vertices": [[0,0,0],[1e39,0,0],[0,0,1]], "triangles": [0,1,2]})", "not finite"},
        {"degenerate", R"({"vertices": [[0,0,0],[1,0,0],[2,0,0]], "triangles": [0,1,2]})", "degenerate"},
        {"index out of range", R"({"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0,1,3]})",
         "vertex 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = WriteMeshScene(c.mesh);
        eng::World world(kxtest::ArenaOptions("mesh", {}, root));
        eng::WorldScope scope(world);
        auto& log = world.CaptureLog();
        kxtest::UseSceneFiles(world, {"Mesh"});
        world.LoadSceneNow("Mesh");
        auto errors = log.Texts(core::LogLevel::Error);
        // Fatal on failure, because back() on an empty list is undefined.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("BadFloor"), std::string::npos) << errors.back();
        EXPECT_NE(errors.back().find(c.reason), std::string::npos) << errors.back();
        EXPECT_EQ(world.Find("Level"), nullptr);
        std::filesystem::remove_all(root);
    }
}

TEST(MeshTest, BadMeshMadeInCodeStaysOutOfTheWorldWithAnError) {
    eng::World world(kxtest::ArenaOptions("mesh"));
    eng::WorldScope scope(world);
    auto& log = world.CaptureLog();
    eng::GameObject& o = world.CreateGameObject("Patch");
    auto& mesh = o.AddComponent<MeshCollider>();  // enabled with no data
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "'Patch'"));
    EXPECT_EQ(mesh.Proxy(), nullptr);
    // This winding gives an upward normal, (0,0,1) x (1,0,0) = (0,1,0), facing the ray below. The
    // ray meets the triangle inside, since 0.2 + 0.2 is less than 1.
    mesh.SetMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2});
    mesh.SetEnabled(false);
    mesh.SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
}
