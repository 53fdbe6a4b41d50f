/*
 * Loads the shared arena scene into a world, lets the load bake a navigation mesh, and then
 * queries that mesh directly or has an agent walk on it. Direct queries answer at once, while an
 * agent moves only as the test steps the world in frames of 1/64 s. Each test has its own data
 * directory, where the baked mesh is cached. The cache test opens further worlds on that same
 * directory to see when the file is reused and when it is rebuilt.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/engine/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavWorld.h"
#include "platform/nav/Register.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace nav;
using eng::Vector3;

namespace {

const Vector3 kOutside{-35, 0, 20};  // south of the box room
const Vector3 kInside{-35, 0, 35};   // its door faces north

std::filesystem::path TempDataDir() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() / (std::string("kx-nav-") + info->name());
    // Starting without a directory guarantees that the fixture's own bake finds no cache, which
    // the cache test relies on.
    std::filesystem::remove_all(dir);
    return dir;
}

eng::WorldOptions NavOptions(const std::filesystem::path& dataDir) {
    auto options = kxtest::ArenaOptions("nav", &RegisterNavComponents);
    options.dataDir = dataDir;
    return options;
}

class NavTest : public ::testing::Test {
protected:
    void SetUp() override { Load(world); }
    void TearDown() override { std::filesystem::remove_all(dataDir); }
    // Static and given the world as an argument, so that the cache test can load the same scene
    // into worlds other than the fixture's.
    static void Load(eng::World& w) {
        eng::WorldScope s(w);
        kxtest::UseSceneFiles(w, {"TestArena"});
        NavWorld::Of(w);  // present before the load, so that the load bakes
        ASSERT_TRUE(w.LoadSceneNow("TestArena"));
        ASSERT_TRUE(NavWorld::Of(w).HasMesh());
    }
    NavMeshAgent& Agent(Vector3 at) {
        eng::GameObject& o = world.CreateGameObject("Bot");
        o.transform().SetPosition(at);
        return o.AddComponent<NavMeshAgent>();
    }
    // Must be declared before world, whose options are built from it.
    std::filesystem::path dataDir = TempDataDir();
    eng::World world{NavOptions(dataDir)};
    eng::WorldScope scope{world};
};

}  // namespace

TEST_F(NavTest, PathIntoTheBoxRoomGoesThroughItsDoorway) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(kOutside, kInside, kAllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // A straight line would have two corners, the start and the end. A third shows that the path
    // bends.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.back().x, kInside.x, 0.3f);
    EXPECT_NEAR(path.corners.back().z, kInside.z, 0.3f);
    bool throughDoor = false;
    // The doorway is taken as a window about 2 m wide and deep around (-35, 40), and one corner of
    // the path must fall inside it.
    for (Vector3 c : path.corners)
        if (c.x > -36.1f && c.x < -33.9f && c.z > 39 && c.z < 41) throughDoor = true;
    EXPECT_TRUE(throughDoor);
    // The straight distance is only 15 m, from z = 20 to z = 35, so a length above 30 rules out a
    // shortcut through the wall.
    EXPECT_GT(path.Length(), 30.0f);  // around the room, not through its wall
}

TEST_F(NavTest, AgentWalksInRemainingDistanceShrinksAndItArrives) {
    NavMeshAgent& agent = Agent(kOutside);
    ASSERT_TRUE(agent.SetDestination(kInside));
    // The path is already there when SetDestination returns, without a world step.
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.hasPath());
    float last = agent.remainingDistance();
    int seconds = 0;
    // Each round is 60 steps of 1/64 s, a little under one second, and there are at most 40
    // rounds. The distance must shrink from round to round, except in the round of arrival, where
    // there may be nothing left to shrink.
    while (!agent.arrived() && seconds < 40) {
        for (int i = 0; i < 60; ++i) world.Step(1.0 / 64);
        float now = agent.remainingDistance();
        if (!agent.arrived()) {
            EXPECT_LT(now, last);
        }
        last = now;
        ++seconds;
    }
    EXPECT_TRUE(agent.arrived());
    EXPECT_LT(Vector3::Distance(agent.transform().position(), kInside), 0.3f);
    EXPECT_NEAR(agent.velocity().magnitude(), 0, 1e-4f);
}

TEST_F(NavTest, AgentStopsAtItsStoppingDistance) {
    NavMeshAgent& agent = Agent({0, 0, -30});
    agent.stoppingDistance = 2;
    agent.updateRotation = false;
    ASSERT_TRUE(agent.SetDestination({0, 0, -10}));
    // 720 steps make 11.25 simulated seconds, in which the agent has to cover 18 m: the 20 m to
    // the target less the stopping distance of 2.
    for (int i = 0; i < 60 * 12; ++i) world.Step(1.0 / 64);
    EXPECT_TRUE(agent.arrived());
    EXPECT_NEAR(Vector3::Distance(agent.transform().position(), {0, 0, -10}), 2, 0.1f);
    EXPECT_EQ(agent.transform().rotation(), eng::Quaternion::identity);  // left to game code
    agent.Stop();
    // A stopped agent still accepts a destination, but it must not set off. Its z stays near -12,
    // which is the earlier target's -10 less the stopping distance.
    ASSERT_TRUE(agent.SetDestination({0, 0, 0}));
    for (int i = 0; i < 64; ++i) world.Step(1.0 / 64);
    EXPECT_NEAR(agent.transform().position().z, -12, 0.1f);  // stopped agents stay put
}

TEST_F(NavTest, SamplePositionSnapsOffMeshPoints) {
    struct Case {
        const char* what;
        Vector3 source;
        float maxDistance;
        bool found;
        Vector3 near;
        float tolerance;
    };
    // The first and third cases use the same point 3 m above the floor, so only the search
    // distance, 4 against 1, decides between found and not found. The wall case has a wide
    // tolerance because either side of the wall is a valid answer.
    const Case cases[] = {
        {"above the floor", {0, 3, -30}, 4, true, {0, 0, -30}, 0.25f},
        {"inside a wall", {-5, 0.5f, 20}, 3, true, {-5, 0, 20}, 1.3f},
        {"too far above", {0, 3, -30}, 1, false, {}, 0},
        {"outside the map", {300, 0, 0}, 5, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshHit hit;
        ASSERT_EQ(NavMesh::SamplePosition(c.source, hit, c.maxDistance), c.found);
        if (!c.found) continue;
        EXPECT_LT(Vector3::Distance(hit.position, c.near), c.tolerance);
        // hit.distance is measured from the point asked about to the point found, so it tells how
        // far the position was moved.
        EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, c.source), 1e-3f);
    }
    // A point in the wall is pushed out of it by at least the agent's radius.
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({-5, 0.5f, 20}, hit, 3));
    EXPECT_GT(std::abs(hit.position.z - 20), 0.7f);
}

TEST_F(NavTest, RandomPointNearStaysWithinTheRadiusOnTheMesh) {
    // The points are random, so one sample would prove little. Each must lie within the radius and
    // also within 0.1 of the mesh.
    for (int i = 0; i < 20; ++i) {
        Vector3 p;
        ASSERT_TRUE(NavMesh::RandomPointNear({0, 0, -30}, 8, p));
        EXPECT_LE(Vector3::Distance(p, {0, 0, -30}), 8.0f);
        NavMeshHit hit;
        EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.1f));
    }
}

TEST_F(NavTest, CacheIsReusedAndRebuiltWhenStaleOrCorrupt) {
    const auto file = NavWorld::Of(world).CacheFile();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The fixture's load found an empty directory, so this mesh was baked afresh and then written
    // to the file.
    EXPECT_FALSE(NavWorld::Of(world).LastBakeFromCache());
    {
        eng::World again(NavOptions(dataDir));
        Load(again);
        EXPECT_TRUE(NavWorld::Of(again).LastBakeFromCache());
    }
    {
        // Opening with in as well as out keeps the existing content. Only eight bytes from offset
        // 200 on are overwritten, so the damage has to be noticed from the data, not from a
        // missing or emptied file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200);
        f.write("garbage!", 8);
    }
    {
        eng::World corrupt(NavOptions(dataDir));
        // Capturing has to begin before the load, because the warning is written while the scene
        // loads.
        auto& log = corrupt.CaptureLog();
        Load(corrupt);
        EXPECT_FALSE(NavWorld::Of(corrupt).LastBakeFromCache());
        EXPECT_TRUE(log.Contains(core::LogLevel::Warning, "corrupt"));
    }
    {
        eng::World fixed(NavOptions(dataDir));
        Load(fixed);
        EXPECT_TRUE(NavWorld::Of(fixed).LastBakeFromCache());  // the rebuild was written back
        // Load's own scope ended when it returned, so this block opens another before it changes
        // the scene and bakes.
        eng::WorldScope s(fixed);
        // Moving a step changes the geometry, so the intact cache file no longer fits the scene.
        // That is an ordinary event, logged as a message, while a damaged file is logged as a
        // warning. Both lead to a fresh bake.
        fixed.Find("Steps/HighStep")->transform().SetPosition({0, 0.25f, -30});
        auto& log = fixed.CaptureLog();
        ASSERT_TRUE(NavWorld::Of(fixed).Bake());
        EXPECT_FALSE(NavWorld::Of(fixed).LastBakeFromCache());
        EXPECT_TRUE(log.Contains(core::LogLevel::Message, "stale"));
    }
}

TEST_F(NavTest, NonFiniteDestinationIsRejected) {
    NavMeshAgent& agent = Agent(kOutside);
    auto& log = world.CaptureLog();
    // NaN makes every ordered comparison false, so it could slip through range checks. It is
    // refused up front with an error in the log, and the agent is left without a path.
    EXPECT_FALSE(agent.SetDestination({std::numeric_limits<float>::quiet_NaN(), 0, 0}));
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "not finite"));
    EXPECT_FALSE(agent.hasPath());
}
