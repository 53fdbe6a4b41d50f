// The shipped maps, loaded as the game loads them (build list, full registry): they load, their
// markers are where the match and the bots look for them, and the navmesh connects them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/kx/GameContent.h"
#include "game/core/kx_GameData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshLink.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Types.h"

using eng::Vector3;

namespace {

std::filesystem::path UniqueDir(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("kx-maps-" + name + "-" + std::to_string(::getpid()));
}

struct MapCase {
    const char* scene;
    size_t teamSpawns;
    size_t commonSpawns;
    size_t covers;
    Vector3 from;  // two far-apart ground points that a path must join
    Vector3 to;
    float minPathLength;
};

// Declared before the tests so that their names show the scene.
void PrintTo(const MapCase& map, std::ostream* os) {
    *os << map.scene;
}

const MapCase kMaps[] = {
    {"Harbor", 6, 8, 12, {-26, 0, -15}, {26, 0, 15}, 55},
    {"Foundry", 6, 16, 12, {-95, 0, -30}, {95, 0, 30}, 190},
};

// A world as the game makes it, for the shipped scenes.
eng::WorldOptions MapWorldOptions(const std::filesystem::path& dataDir) {
    eng::WorldOptions options;
    options.name = "maps";
    options.contentRoot = KX_SOURCE_DIR "/content";
    options.registry = kxapp::MakeGameRegistry();
    options.dataDir = dataDir;
    options.echoToConsole = false;
    return options;
}

// The build list's scenes, physics and navigation, present before a load so that the load bakes.
void PrepareMapWorld(eng::World& world) {
    eng::WorldScope s(world);
    world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
    phys::PhysicsWorld::Of(world);
    nav::NavWorld::Of(world);
}

class MapsTest : public ::testing::TestWithParam<MapCase> {
protected:
    void SetUp() override {
        eng::WorldScope s(world);
        PrepareMapWorld(world);
        ASSERT_TRUE(world.LoadSceneNow(GetParam().scene));
        ASSERT_TRUE(nav::NavWorld::Of(world).HasMesh());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    std::vector<eng::GameObject*> Children(const std::string& path) {
        std::vector<eng::GameObject*> out;
        eng::GameObject* parent = world.Find(path);
        if (!parent) return out;
        for (eng::Transform* child : parent->transform().children()) out.push_back(&child->gameObject());
        return out;
    }

    static eng::WorldOptions Options(const std::filesystem::path& dataDir) {
        return MapWorldOptions(dataDir);
    }

    // One per test process: ctest runs the cases at once, each bakes and caches its navmesh.
    std::filesystem::path dataDir = UniqueDir(GetParam().scene);
    eng::World world{Options(dataDir)};
    eng::WorldScope scope{world};
};

}  // namespace

TEST_P(MapsTest, SpawnsAndCoverPointsStandClearOnTheNavmesh) {
    const MapCase& map = GetParam();
    std::vector<eng::GameObject*> team1 = Children("SpawnPoints/Team1");
    std::vector<eng::GameObject*> team2 = Children("SpawnPoints/Team2");
    std::vector<eng::GameObject*> common = Children("SpawnPoints/Common");
    std::vector<eng::GameObject*> covers = Children("CoverPoints");
    EXPECT_GE(team1.size(), map.teamSpawns);
    EXPECT_GE(team2.size(), map.teamSpawns);
    EXPECT_GE(common.size(), map.commonSpawns);
    EXPECT_GE(covers.size(), map.covers);

    std::vector<eng::GameObject*> all = team1;
    all.insert(all.end(), team2.begin(), team2.end());
    all.insert(all.end(), common.begin(), common.end());
    all.insert(all.end(), covers.begin(), covers.end());
    for (eng::GameObject* marker : all) {
        Vector3 p = marker->transform().position();
        // A standing body (0.4 m wide, 2 m tall) fits here: nothing solid within its capsule.
        for (float h : {0.5f, 1.0f, 1.5f})
            EXPECT_FALSE(phys::Physics::CheckSphere(p + Vector3{0, h, 0}, 0.4f, phys::kAllLayers,
                                                    phys::QueryTriggerInteraction::Ignore))
                << marker->name() << " is blocked at height " << h;
        nav::NavMeshHit hit;
        ASSERT_TRUE(nav::NavMesh::SamplePosition(p, hit, 1.0f)) << marker->name() << " is off the navmesh";
        EXPECT_LT((hit.position - p).magnitude(), 0.5f) << marker->name();
    }
}

TEST_P(MapsTest, APathCrossesTheMap) {
    const MapCase& map = GetParam();
    nav::NavMeshPath path;
    ASSERT_TRUE(nav::NavMesh::CalculatePath(map.from, map.to, nav::kAllAreas, path));
    EXPECT_EQ(path.status, nav::NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners.back().x, map.to.x, 0.5f);
    EXPECT_NEAR(path.corners.back().z, map.to.z, 0.5f);
    EXPECT_GE(path.Length(), map.minPathLength);
}

TEST_P(MapsTest, TheMapIsAGameDataSceneInTheBuildList) {
    bool listed = false;
    for (const auto& scene : kx_GameData::Instance()->AllScenes)
        if (scene.RealSceneName == GetParam().scene) listed = true;
    EXPECT_TRUE(listed);
}

INSTANTIATE_TEST_SUITE_P(Shipped, MapsTest, ::testing::ValuesIn(kMaps),
                         [](const auto& info) { return std::string(info.param.scene); });

// The deck of Harbor is reached on foot by its ramp, and its ladder stands against the deck.
TEST(HarborTest, TheDeckIsReachedByTheRampAndTheLadderStandsAgainstIt) {
    auto dataDir = UniqueDir("harbor-deck");
    eng::World world{MapWorldOptions(dataDir)};
    eng::WorldScope scope{world};
    PrepareMapWorld(world);
    ASSERT_TRUE(world.LoadSceneNow("Harbor"));

    eng::GameObject* top = world.Find("Places/Bases/BaseC");
    ASSERT_NE(top, nullptr);
    nav::NavMeshPath path;
    ASSERT_TRUE(nav::NavMesh::CalculatePath({-26, 0, 9}, top->transform().position(), nav::kAllAreas, path));
    EXPECT_EQ(path.status, nav::NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners.back().y, top->transform().position().y, 0.4f);
    // Somewhere along the path the walker is halfway up the ramp.
    bool viaRamp = false;
    for (size_t i = 1; i < path.corners.size(); ++i)
        for (float t = 0; t <= 1; t += 0.01f) {
            Vector3 c = Vector3::Lerp(path.corners[i - 1], path.corners[i], t);
            if (c.x > 1 && c.x < 5 && c.z > 10 && c.z < 14 && c.y > 1 && c.y < 3) viaRamp = true;
        }
    EXPECT_TRUE(viaRamp);

    eng::GameObject* bottom = world.Find("Ladder/Points/Bottom");
    eng::GameObject* upper = world.Find("Ladder/Points/Top");
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(upper, nullptr);
    Vector3 b = bottom->transform().position();
    Vector3 t = upper->transform().position();
    EXPECT_NEAR(b.y, 1.0f, 0.05f);  // a climbing body's centre, 1 m above its feet
    EXPECT_GT(t.y, 3.6f);
    EXPECT_LT(b.z, 8.0f);  // in front of the deck's south face
    EXPECT_GT(t.z, 8.0f);  // on the deck
    // The wall between them: a ray from the bottom point toward the deck hits its face.
    phys::RaycastHit hit;
    ASSERT_TRUE(phys::Physics::Raycast(b + Vector3{0, 1, 0}, {0, 0, 1}, hit, 2.0f));
    EXPECT_NEAR(hit.point.z, 8.0f, 0.05f);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

// Bots climb Harbor's ladder: the scene's navigation link joins its foot and the deck, so a path
// from the foot to the deck goes up the ladder instead of round by the ramp.
TEST(HarborTest, TheLadderIsANavigationLinkFromItsFootToTheDeck) {
    auto dataDir = UniqueDir("harbor-ladder");
    eng::World world{MapWorldOptions(dataDir)};
    eng::WorldScope scope{world};
    auto& log = world.CaptureLog();
    PrepareMapWorld(world);
    ASSERT_TRUE(world.LoadSceneNow("Harbor"));
    EXPECT_EQ(log.Count(core::LogLevel::Warning), 0u);
    ASSERT_EQ(nav::NavWorld::Of(world).Links().size(), 1u);

    const Vector3 foot = world.Find("Ladder/Points/Bottom")->transform().position();
    const Vector3 top = world.Find("Ladder/Points/Top")->transform().position();
    nav::NavMeshPath path;
    ASSERT_TRUE(nav::NavMesh::CalculatePath(foot + Vector3{0, 0, -1.5f}, top + Vector3{0, 0, 1.5f},
                                            nav::kAllAreas, path));
    EXPECT_EQ(path.status, nav::NavMeshPathStatus::PathComplete);
    bool climbs = false;
    for (size_t i = 0; i + 1 < path.corners.size(); ++i)
        if (path.offMeshLinks[i] && path.corners[i + 1].y > path.corners[i].y + 3) climbs = true;
    EXPECT_TRUE(climbs);
    EXPECT_LT(path.Length(), 10.0f);  // up the ladder, not round by the ramp
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}
