/*
 * Casts rays and spheres into the TestArena scene and compares the answers with the known places
 * of its colliders, including triggers, layers, overlaps, moved or resized colliders and
 * non-finite arguments. The Physics calls name no world; the fixture's scope selects the one they
 * query. Next to the fixed cases, a seeded random test compares casts against the whole world with
 * a plain loop over its colliders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Random.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace phys;
using eng::Vector3;

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::UseSceneFiles(world, {"TestArena"});
        ASSERT_TRUE(world.LoadSceneNow("TestArena"));
    }
    eng::World world{kxtest::ArenaOptions("queries")};
    eng::WorldScope scope{world};
};

// Compares component by component, so the two points may lie up to about 1.7 times the tolerance
// apart.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 2e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST_F(QueryTest, RaycastReportsPointNormalDistanceAndObject) {
    struct Case {
        const char* what;
        Vector3 origin, direction;
        QueryTriggerInteraction triggers;
        const char* object;  // null: no hit
        Vector3 point, normal;
        float distance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Distances follow from the faces. The water patch tops out at 0.01, so a ray from 5 travels
    // 4.99. From z = -30 the trigger's face at -37.75 is 7.75 away and the tower's at -39 is 9
    // away, so ignoring triggers changes the nearest object. A ray that starts inside a collider
    // does not report it, yet the floor is hit from below, at y = -1 with its normal pointing
    // down.
    const Case cases[] = {
        {"floor from above",
         {0, 10, 0},
         {0, -1, 0},
         QueryTriggerInteraction::UseGlobal,
         "Floor",
         {0, 0, 0},
         {0, 1, 0},
         10},
        {"tagged patch",
         {-20, 5, -20},
         {0, -1, 0},
         QueryTriggerInteraction::UseGlobal,
         "WaterPatch",
         {-20, 0.01f, -20},
         {0, 1, 0},
         4.99f},
        {"wall beside the door",
         {-5, 1, 10},
         {0, 0, 1},
         QueryTriggerInteraction::UseGlobal,
         "WallLeft",
         {-5, 1, 19.75f},
         {0, 0, -1},
         9.75f},
        {"through the doorway",
         {0, 1, 10},
         {0, 0, 1},
         QueryTriggerInteraction::UseGlobal,
         nullptr,
         {},
         {},
         0},
        {"trigger when asked",
         {20, 1, -30},
         {0, 0, -1},
         QueryTriggerInteraction::Collide,
         "BottomTrigger",
         {20, 1, -37.75f},
         {0, 0, 1},
         7.75f},
        {"past the trigger when ignored",
         {20, 1, -30},
         {0, 0, -1},
         QueryTriggerInteraction::Ignore,
         "Tower",
         {20, 1, -39},
         {0, 0, 1},
         9},
        {"starting inside the tower",
         {20, 4, -40},
         {0, 0, 1},
         QueryTriggerInteraction::Ignore,
         nullptr,
         {},
         {},
         0},
        {"starting inside the floor",
         {0, -0.5f, 0},
         {0, 1, 0},
         QueryTriggerInteraction::Ignore,
         nullptr,
         {},
         {},
         0},
        {"floor from below",
         {0, -2, 0},
         {0, 1, 0},
         QueryTriggerInteraction::Ignore,
         "Floor",
         {0, -1, 0},
         {0, -1, 0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        // Expected misses are cut off at 20 so that something farther away cannot turn them into
        // hits. Expected hits use an infinite range, which the call has to accept.
        bool found = Physics::Raycast(c.origin, c.direction, hit, c.object ? inf : 20.0f,
                                      kDefaultRaycastLayers, c.triggers);
        // The name is read only after a hit, since otherwise there is no object to ask.
        ASSERT_EQ(found, c.object != nullptr) << (found ? hit.gameObject()->name() : "");
        if (!found) continue;
        EXPECT_EQ(hit.gameObject()->name(), c.object);
        ExpectNear(hit.point, c.point);
        ExpectNear(hit.normal, c.normal);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
    }
}

TEST_F(QueryTest, HitLeadsToTagRootAndComponents) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-20, 5, -5}, {0, -1, 0}, hit));
    EXPECT_TRUE(hit.collider->CompareTag("Metal"));
    // The root is the topmost parent, not the patch that was struck.
    EXPECT_EQ(hit.root()->gameObject().name(), "FloorPatches");
    EXPECT_EQ(hit.GetComponent<BoxCollider>(), hit.collider);
    // A scene collider without a body yields null here, so callers must check before using it.
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST_F(QueryTest, LayerMaskSkipsOtherLayers) {
    // Layer 8 is the bit 1 << 8, or 256. The complement admits every layer but this one, so the
    // same ray misses with one mask and hits with the other.
    world.Find("DoorWall/WallLeft")->SetLayer(8);
    EXPECT_FALSE(Physics::Raycast({-5, 1, 10}, {0, 0, 1}, 20.0f, ~(1 << 8)));
    EXPECT_TRUE(Physics::Raycast({-5, 1, 10}, {0, 0, 1}, 20.0f, 1 << 8));
    EXPECT_TRUE(Physics::Linecast({-5, 1, 10}, {-5, 1, 30}));
    EXPECT_FALSE(Physics::Linecast({-5, 1, 10}, {-5, 1, 30}, ~(1 << 8)));
    // Linecast takes an end point instead of a direction and range; stopping at z = 19 is 0.75
    // short of the wall's face at 19.75.
    EXPECT_FALSE(Physics::Linecast({-5, 1, 10}, {-5, 1, 19}));  // ends before the wall
}

TEST_F(QueryTest, LayerMaskFromNamesOfThisWorld) {
    auto& log = world.CaptureLog();
    PhysicsWorld::Of(world).SetLayerName(8, "Walls");
    // Layer 0 gives 1 and layer 8 gives 256, so the combined mask is 257.
    EXPECT_EQ(LayerMask::GetMask("Default", "Walls"), (1 << 0) | (1 << 8));
    EXPECT_EQ(LayerMask::NameToLayer("Walls"), 8);
    // An unknown name adds no bit. The resulting mask of 0 selects no layer, and the warning is
    // what tells the caller why.
    EXPECT_EQ(LayerMask::GetMask("Nothing"), 0);
    EXPECT_TRUE(log.Contains(core::LogLevel::Warning, "Nothing"));
}

TEST_F(QueryTest, RaycastAllListsEachColliderNearestFirst) {
    // The ray goes on through the roof. From y = 10 the roof's top at 3.3 is 6.7 away and the
    // floor 10 away, which fixes the order.
    auto hits = Physics::RaycastAll({-35, 10, 35}, {0, -1, 0});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject()->name(), "Roof");
    EXPECT_NEAR(hits[0].distance, 10 - 3.3f, 2e-3f);
    EXPECT_EQ(hits[1].gameObject()->name(), "Floor");
    EXPECT_NEAR(hits[1].distance, 10, 2e-3f);
}

TEST_F(QueryTest, SphereCastHitsWithTheSphereSurfaceAndSkipsWhatItStartsIn) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 5, 0}, 0.5f, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "Floor");
    // The distance is how far the centre travels until the surface touches: from y = 5 with radius
    // 0.5 that is 4.5, while the hit point lies on the floor itself.
    EXPECT_NEAR(hit.distance, 4.5f, 5e-3f);
    ExpectNear(hit.point, {0, 0, 0}, 5e-3f);
    ExpectNear(hit.normal, {0, 1, 0}, 5e-3f);
    // Overlapping the floor at the start: the floor is not reported.
    EXPECT_FALSE(Physics::SphereCast({0, 0.3f, 0}, 0.5f, {0, -1, 0}, hit, 10));
    // Against the wall, with triggers ignored or hit.
    ASSERT_TRUE(Physics::SphereCast({20, 1, -30}, 0.25f, {0, 0, -1}, hit, 20, kAllLayers,
                                    QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.gameObject()->name(), "Tower");
    EXPECT_NEAR(hit.distance, 9 - 0.25f, 5e-3f);
    ASSERT_TRUE(Physics::SphereCast({20, 1, -30}, 0.25f, {0, 0, -1}, hit, 20, kAllLayers,
                                    QueryTriggerInteraction::Collide));
    // The trigger's face at z = -37.75 comes before the tower's at -39, so asking for triggers
    // changes the answer.
    EXPECT_EQ(hit.gameObject()->name(), "BottomTrigger");
}

TEST_F(QueryTest, OverlapSphereFindsCollidersTouchingIt) {
    // Sorts the names so that the comparisons do not depend on the order in which the overlap
    // returns colliders.
    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->gameObject().name());
        std::sort(out.begin(), out.end());
        return out;
    };
    // At height 1.5 a sphere of radius 1 ends 0.5 above the floor and touches the wall alone.
    // Lowered to 0.5 it reaches down to -0.5 and meets the floor as well.
    EXPECT_EQ(names(Physics::OverlapSphere({-35, 1.5f, 30}, 1)), (std::vector<std::string>{"SouthWall"}));
    EXPECT_EQ(names(Physics::OverlapSphere({-35, 0.5f, 30}, 1)),
              (std::vector<std::string>{"Floor", "SouthWall"}));
    // The sphere spans z from -38.9 to -38.1, just clear of the tower's face at -39, so the
    // trigger is the sole match.
    EXPECT_EQ(names(Physics::OverlapSphere({20, 1, -38.5f}, 0.4f)),
              (std::vector<std::string>{"BottomTrigger"}));
    EXPECT_TRUE(
        Physics::OverlapSphere({20, 1, -38.5f}, 0.4f, kAllLayers, QueryTriggerInteraction::Ignore).empty());
    EXPECT_TRUE(Physics::OverlapSphere({0, 5, 0}, 1).empty());
}

TEST_F(QueryTest, MovedColliderIsFoundAtItsNewPlace) {
    // No step runs between the move and the ray, so the query itself has to see the new transform.
    // A centre at 0.25 puts the top of the step at 0.5.
    world.Find("Steps/HighStep")->transform().SetPosition({0, 0.25f, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "HighStep");
    EXPECT_NEAR(hit.point.y, 0.5f, 2e-3f);
}

TEST_F(QueryTest, NonFiniteArgumentsAreRejectedWithAnError) {
    auto& log = world.CaptureLog();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({nan, 1, 0}, {0, -1, 0}, hit));
    EXPECT_FALSE(Physics::SphereCast({0, 5, 0}, nan, {0, -1, 0}, hit));
    // An infinite radius is refused like NaN, although an infinite ray range is allowed.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, std::numeric_limits<float>::infinity()).empty());
    // One error for each refused call, and none from anything else.
    EXPECT_EQ(log.Count(core::LogLevel::Error), 3u);
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));  // the world still answers
}

TEST_F(QueryTest, ResizedColliderIsFoundAtItsNewExtent) {
    eng::GameObject& o = world.CreateGameObject("Crate");
    o.transform().SetPosition({0, 1, -10});
    auto& box = o.AddComponent<BoxCollider>();
    box.size = {6, 1, 1};  // edited after the collider joined the world
    RaycastHit hit;
    // The ray at x = 2.5 lies within the new half width of 3, and the box tops out at 1 + 0.5 =
    // 1.5. As no step has run, the query must pick up the edited size by itself.
    ASSERT_TRUE(Physics::Raycast({2.5f, 5, -10}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &box);
    EXPECT_NEAR(hit.point.y, 1.5f, 2e-3f);
}

TEST_F(QueryTest, WorldRaycastAgreesWithTestingEveryCollider) {
    // A fixed seed repeats the same boxes and rays on every run, so the index printed on failure
    // leads back to the same ray.
    core::Random random(11);
    for (int i = 0; i < 60; ++i) {
        eng::GameObject& o = world.CreateGameObject("Scatter");
        o.transform().SetPosition(
            {random.Range(-40.0f, 40.0f), random.Range(0.5f, 5.0f), random.Range(-40.0f, 40.0f)});
        o.transform().SetRotation(eng::Quaternion::Euler(0, random.Range(0.0f, 360.0f), 0));
        o.AddComponent<BoxCollider>().size = {random.Range(0.5f, 3.0f), random.Range(0.5f, 3.0f),
                                              random.Range(0.5f, 3.0f)};
    }
    // Taken after the boxes are added, so the list holds them together with the scene's own
    // colliders.
    auto colliders = world.FindObjectsOfType<Collider>();
    for (int i = 0; i < 200; ++i) {
        Vector3 origin{random.Range(-45.0f, 45.0f), random.Range(0.5f, 4.0f), random.Range(-45.0f, 45.0f)};
        Vector3 dir = random.onUnitSphere();
        RaycastHit hit, best;
        bool found = Physics::Raycast(origin, dir, hit, 60, kAllLayers, QueryTriggerInteraction::Ignore);
        bool any = false;
        // Starting at the ray's range lets the loop keep a hit only if it is nearer than the best
        // so far.
        best.distance = 60;
        for (Collider* c : colliders) {
            RaycastHit h;
            // Triggers are skipped to match the Ignore setting of the world query; the two sides
            // must use the same filter and range for the comparison to mean anything.
            if (!c->isTrigger && c->Raycast(origin, dir, h, 60) && h.distance < best.distance)
                best = h, any = true;
        }
        ASSERT_EQ(found, any) << i << " " << (any ? best.gameObject()->name() : "") << " " << best.distance;
        if (found) {
            // Distances are compared rather than objects, because overlapping boxes can be hit at
            // the same distance and either is then a correct answer.
            EXPECT_NEAR(hit.distance, best.distance, 2e-3f)
                << i << " " << hit.gameObject()->name() << " vs " << best.gameObject()->name();
        }
    }
}

TEST_F(QueryTest, ColliderRaycastReportsNothingJustPastAThinWideBox) {
    // Rays that pass a thin, wide box just beyond its edge, where an approximate cast reports a hit.
    struct Case {
        const char* object;
        Vector3 origin, direction;
    };
    // The second ray comes down to the patch's top at 0.01 after (2.3053 - 0.01) / 0.7728 = 2.97
    // units, at x of about -24.55. That is far within the range of 60, so the edge of the box
    // alone decides the miss.
    const Case cases[] = {
        {"BoxRoom/Roof", {-40.127f, 2.7834f, 34.0575f}, {-0.6637f, 0.1240f, 0.7377f}},
        {"FloorPatches/WaterPatch", {-22.6649f, 2.3053f, -22.6505f}, {-0.6346f, -0.7728f, 0.0102f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        auto* box = world.Find(c.object)->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        RaycastHit hit;
        EXPECT_FALSE(box->Raycast(c.origin, c.direction, hit, 60)) << hit.distance;
    }
}
