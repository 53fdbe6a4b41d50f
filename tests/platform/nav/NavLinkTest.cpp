// Off-mesh links (a ladder up to a deck, a one-way drop from a ledge) placed in a scene file and
// added by code, and path ends far off the mesh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshLink.h"
#include "platform/nav/NavWorld.h"
#include "platform/nav/Register.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace nav;
using eng::Vector3;

namespace {

// A floor; a deck 4 m up with a ladder on its west face; a ledge 3 m up that one may only drop from.
constexpr const char* kYard = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Deck", "position": [10, 2, 0], "components": [{"type": "BoxCollider", "size": [10, 4, 10]}]},
  {"name": "Ladder", "position": [4, 0, 0],
   "components": [{"type": "NavMeshLink", "startTransform": "Ladder/Bottom", "endTransform": "Ladder/Top", "width": 1}],
   "children": [{"name": "Bottom"}, {"name": "Top", "position": [2, 4, 0]}]},
  {"name": "Ledge", "position": [-10, 1.5, 0], "components": [{"type": "BoxCollider", "size": [6, 3, 6]}]},
  {"name": "Drop", "position": [-7, 0, 0],
   "components": [{"type": "NavMeshLink", "startPoint": [-1.5, 3, 0], "endPoint": [1.5, 0, 0], "bidirectional": false}]}
]})";

// Each point lies on the top face of its box: the floor is centred at -0.5 and 1 high, so its top
// is 0, the deck's is 2 + 2 = 4 and the ledge's 1.5 + 1.5 = 3.
const Vector3 kGround{0, 0, -10};
const Vector3 kDeck{10, 4, 0};
const Vector3 kLedge{-10, 3, 0};

// The test's name is part of the path, so tests running side by side do not share files, and what
// keeps the two directories of one test apart. Leftovers of an earlier run are removed, but the
// directory is not created here.
std::filesystem::path TempDir(const char* what) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() / (std::string("kx-navlink-") + what + info->name());
    std::filesystem::remove_all(dir);
    return dir;
}

class NavLinkTest : public ::testing::Test {
protected:
    // The order matters: the scene file must be on disk before it is loaded, and NavWorld must
    // exist before the load, because the bake is set off by loading. HasMesh then confirms that
    // there is something to query.
    void SetUp() override {
        std::filesystem::create_directories(content / "scenes");
        std::ofstream(content / "scenes" / "LinkYard.json") << kYard;
        eng::WorldScope s(world);
        kxtest::UseSceneFiles(world, {"LinkYard"});
        NavWorld::Of(world);
        ASSERT_TRUE(world.LoadSceneNow("LinkYard"));
        ASSERT_TRUE(NavWorld::Of(world).HasMesh());
    }
    void TearDown() override {
        std::filesystem::remove_all(content);
        std::filesystem::remove_all(dataDir);
    }
    static eng::WorldOptions Options(std::filesystem::path content, std::filesystem::path data) {
        auto options = kxtest::ArenaOptions("links", &RegisterNavComponents, std::move(content));
        options.dataDir = std::move(data);
        return options;
    }
    NavMeshPathStatus Status(Vector3 from, Vector3 to) {
        NavMeshPath path;
        // A query that finds no path at all is folded into PathInvalid, so callers can compare one
        // value.
        if (!NavMesh::CalculatePath(from, to, kAllAreas, path)) return NavMeshPathStatus::PathInvalid;
        return path.status;
    }
    // Both paths are declared before world because its initialiser reads them, and members are
    // initialised in the order of declaration.
    std::filesystem::path content = TempDir("content");
    std::filesystem::path dataDir = TempDir("data");
    eng::World world{Options(content, dataDir)};
    eng::WorldScope scope{world};
};

// offMeshLinks runs parallel to corners. A set flag at index i means that the leg from corner i to
// corner i + 1 goes over a link.
bool UsesLink(const NavMeshPath& path) {
    for (bool link : path.offMeshLinks)
        if (link) return true;
    return false;
}

}  // namespace

TEST_F(NavLinkTest, PathsTakeTheLadderBothWaysAndTheDropOneWay) {
    struct Case {
        const char* name;
        Vector3 from, to;
        NavMeshPathStatus status;
        bool viaLink;
    };
    // The last case still makes CalculatePath return true: with no way up, the result is a partial
    // path that leads as near as it can and crosses no link. Success alone therefore does not mean
    // that the target can be reached.
    const Case cases[] = {
        {"up the ladder", kGround, kDeck, NavMeshPathStatus::PathComplete, true},
        {"down the ladder", kDeck, kGround, NavMeshPathStatus::PathComplete, true},
        {"down the drop", kLedge, kGround, NavMeshPathStatus::PathComplete, true},
        {"no way up the drop", kGround, kLedge, NavMeshPathStatus::PathPartial, false},
    };
    for (const Case& c : cases) {
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::CalculatePath(c.from, c.to, kAllAreas, path)) << c.name;
        EXPECT_EQ(path.status, c.status) << c.name;
        EXPECT_EQ(UsesLink(path), c.viaLink) << c.name;
        ASSERT_EQ(path.offMeshLinks.size(), path.corners.size()) << c.name;
        if (c.status == NavMeshPathStatus::PathComplete) {
            EXPECT_NEAR(path.corners.back().y, c.to.y, 0.3f) << c.name;
        }
    }
    // The ladder's corners are its two ends.
    NavMeshPath up;
    ASSERT_TRUE(NavMesh::CalculatePath(kGround, kDeck, kAllAreas, up));
    // Writing i + 1 < size instead of i < size - 1 keeps the unsigned arithmetic from wrapping if
    // there were no corners. The ladder stands at (4, 0, 0) and its Top child is offset by (2, 4,
    // 0), so a climb goes from (4, 0, 0) to (6, 4, 0), 1 m inside the deck's west face at x = 5.
    for (size_t i = 0; i + 1 < up.corners.size(); ++i) {
        if (!up.offMeshLinks[i]) continue;
        EXPECT_NEAR(Vector3::Distance(up.corners[i], {4, 0, 0}), 0, 0.5f);
        EXPECT_NEAR(Vector3::Distance(up.corners[i + 1], {6, 4, 0}), 0, 0.5f);
    }
}

TEST_F(NavLinkTest, DisablingALinkOrAddingOneByCodeRebakes) {
    auto* ladder = world.Find("Ladder")->GetComponent<NavMeshLink>();
    ASSERT_NE(ladder, nullptr);
    // The world is not stepped between the change and the query, so switching a link off or on has
    // to be visible to the very next path request.
    ladder->SetEnabled(false);
    EXPECT_EQ(Status(kGround, kDeck), NavMeshPathStatus::PathPartial);
    ladder->SetEnabled(true);
    EXPECT_EQ(Status(kGround, kDeck), NavMeshPathStatus::PathComplete);

    // A rope up the ledge's south face, from code.
    NavWorld& nav = NavWorld::Of(world);
    // The ledge's south face is at z = -3. The rope starts on the floor 0.8 m in front of it and
    // ends on top, 1 m in from the edge, so both ends have walkable mesh nearby.
    const int rope =
        nav.AddLink({.start = {-10, 0, -3.8f}, .end = {-10, 3, -2}, .bidirectional = true, .width = 1});
    // The ladder and the drop from the scene, plus the rope.
    EXPECT_EQ(nav.Links().size(), 3u);
    EXPECT_EQ(Status(kGround, kLedge), NavMeshPathStatus::PathComplete);
    // The id is good for one removal. The second call reports false and changes nothing.
    EXPECT_TRUE(nav.RemoveLink(rope));
    EXPECT_FALSE(nav.RemoveLink(rope));
    EXPECT_EQ(Status(kGround, kLedge), NavMeshPathStatus::PathPartial);
}

TEST_F(NavLinkTest, AnAgentClimbsTheLadderOntoTheDeck) {
    eng::GameObject& bot = world.CreateGameObject("Bot");
    bot.transform().SetPosition(kGround);
    auto& agent = bot.AddComponent<NavMeshAgent>();
    ASSERT_TRUE(agent.SetDestination(kDeck));
    bool climbed = false;
    // At most 30 simulated seconds of 64 frames each. The bound makes an agent that gets stuck
    // fail the test instead of hanging it.
    for (int frame = 0; frame < 64 * 30 && !agent.arrived(); ++frame) {
        world.Step(1.0 / 64);
        // Sampled every frame, since the agent is on the link for only part of the walk. The link
        // runs from x = 4 to x = 6, and the checks allow half a metre beyond either end.
        if (agent.isOnOffMeshLink()) {
            climbed = true;
            // Between the ladder's ends, not snapped to the floor or the deck.
            EXPECT_GE(bot.transform().position().x, 3.5f);
            EXPECT_LE(bot.transform().position().x, 6.5f);
        }
    }
    EXPECT_TRUE(agent.arrived());
    EXPECT_TRUE(climbed);
    EXPECT_NEAR(bot.transform().position().y, 4, 0.3f);
}

TEST_F(NavLinkTest, TargetsFarOffTheMeshGetAPathToTheNearestPlace) {
    struct Case {
        const char* name;
        Vector3 target;
        Vector3 nearest;  // where the path must end
    };
    // The floor is 40 wide, so its edge is at x = 20. The mesh stops a little short of that, which
    // is why the expected end is 19.5.
    const Case cases[] = {
        {"high above the deck", {10, 14, 0}, {10, 4, 0}},
        {"beyond the floor's edge", {30, 0, -10}, {19.5f, 0, -10}},
        {"deep below the floor", {0, -9, -10}, {0, 0, -10}},
    };
    for (const Case& c : cases) {
        NavMeshPath path;
        // The start is at z = -8, 2 m from the nearest place of the last case. With a tolerance of
        // 0.6, a path that merely stayed at its start would fail.
        ASSERT_TRUE(NavMesh::CalculatePath(kGround + Vector3{0, 0, 2}, c.target, kAllAreas, path)) << c.name;
        EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial) << c.name;
        EXPECT_LT(Vector3::Distance(path.corners.back(), c.nearest), 0.6f) << c.name;
    }
    // A far start works the same way: a body high in the air starts from the floor under it.
    NavMeshPath fromAir;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 20, -10}, kGround + Vector3{0, 0, 4}, kAllAreas, fromAir));
    // Complete, although the start is 20 m above the mesh: a displaced start is moved onto the
    // mesh without making the path partial, whereas a displaced target does make it so.
    EXPECT_EQ(fromAir.status, NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(fromAir.corners.front().y, 0, 0.3f);
}
