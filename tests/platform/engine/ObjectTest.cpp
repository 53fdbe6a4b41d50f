/*
 * These tests cover the life of objects in a World: hierarchy and lookup, when Awake runs,
 * references after destruction, scene loading, and systems joining in the middle of a frame.
 * Static calls and the two global handles act on the world of the current WorldScope, so each test
 * opens a scope before it uses them. Several operations are only requested by a call and carried
 * out by the next Step, which is why steps stand between an action and its check.
 */
#include <gtest/gtest.h>

#include "platform/engine/FunctionSceneSource.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/WorldLocal.h"

using namespace eng;

namespace {

struct Marker : Behaviour {
    int awakes = 0;
    Ref<GameObject> partner;
    void Awake() override { ++awakes; }
};

struct Counter {
    int value = 0;
};
const WorldLocal<Counter> g_counter;  // a key; the state lives in each world
// Finds a Marker in the current world and caches it. Get returns null when that world has none.
const SceneInstance<Marker> g_marker;

}  // namespace

TEST(Objects, TransformHierarchyAndFind) {
    World world({.echoToConsole = false});
    WorldScope scope(world);
    GameObject& root = world.CreateGameObject("Root");
    GameObject& arm = world.CreateGameObject("Arm");
    GameObject& hand = world.CreateGameObject("Hand");
    // All three objects are still at the origin when they are linked, so their local offsets are
    // zero. The root's later move and turn then carry the arm and the hand along.
    arm.transform().SetParent(&root.transform());
    hand.transform().SetParent(&arm.transform());
    root.transform().SetPosition({10, 0, 0});
    root.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    arm.transform().SetLocalPosition({0, 0, 1});  // forward of a root turned right: +X
    // The arm's local (0, 0, 1), turned by 90 degrees, becomes (1, 0, 0). Added to the root's (10,
    // 0, 0) it gives 11 on X, and the hand has no offset of its own.
    EXPECT_TRUE(ApproxEqual(hand.transform().position(), Vector3{11, 0, 0}, 1e-4f));
    EXPECT_EQ(world.Find("Root/Arm/Hand"), &hand);
    EXPECT_EQ(root.transform().Find("Arm/Hand"), &hand.transform());
    EXPECT_FALSE(root.transform().SetParent(&hand.transform()));  // a cycle is refused
    // The second argument keeps the world position while the parent is removed. Detaching also
    // takes the hand out of the subtree that is destroyed below.
    hand.transform().SetParent(nullptr, true);
    EXPECT_TRUE(ApproxEqual(hand.transform().position(), Vector3{11, 0, 0}, 1e-4f));
    world.DestroyImmediate(root);
    EXPECT_EQ(world.Find("Arm"), nullptr);
    EXPECT_NE(world.Find("Hand"), nullptr);
}

// Objects built inside a ConstructionScope wake when the scope closes, so an Awake may look up
// objects created after its own. Without the scope, Seeker would wake inside AddComponent, before
// Partner exists.
TEST(Objects, ConstructionScopeWakesTogether) {
    World world({.echoToConsole = false});
    WorldScope scope(world);
    struct Seeker : Behaviour {
        bool sawPartner = false;
        void Awake() override { sawPartner = world().Find("Partner") != nullptr; }
    };
    Seeker* seeker;
    {
        World::ConstructionScope build(world);
        seeker = &world.CreateGameObject("Seeker").AddComponent<Seeker>();
        world.CreateGameObject("Partner").AddComponent<Marker>();
        EXPECT_FALSE(seeker->HasAwoken());
    }
    // The check stands after the inner block because it is the end of that block that runs Awake.
    EXPECT_TRUE(seeker->sawPartner);
}

// The same global handles are used under two worlds. World b must see a fresh counter and no
// marker, and returning to world a must bring its 5 back.
TEST(Objects, WorldsDoNotShareClassLevelState) {
    World a({.name = "a", .echoToConsole = false});
    World b({.name = "b", .echoToConsole = false});
    {
        WorldScope s(a);
        g_counter->value = 5;
        a.CreateGameObject("in-a").AddComponent<Marker>();
        EXPECT_EQ(g_marker.Get()->name(), "in-a");
    }
    {
        WorldScope s(b);
        EXPECT_EQ(g_counter->value, 0);
        EXPECT_EQ(g_marker.Get(), nullptr);
    }
    WorldScope s(a);
    EXPECT_EQ(g_counter->value, 5);
}

TEST(Objects, SceneLoadKeepsPersistentObjectsAndReFindsInstances) {
    World world({.echoToConsole = false});
    WorldScope scope(world);
    auto& log = world.CaptureLog();
    auto source = std::make_shared<FunctionSceneSource>();
    for (const char* name : {"One", "Two"}) {
        // The name is captured as a pointer to a string literal, which lives for the whole
        // program, so the builder can run long after this loop has ended.
        source->Add(name, [name](World& w, std::string&) {
            w.CreateGameObject(std::string("marker-") + name).AddComponent<Marker>();
            return true;
        });
    }
    world.SetSceneSource(source);
    // LoadSceneNow builds the scene before it returns, whereas LoadScene below only accepts or
    // refuses the request and leaves the switch to the next Step.
    ASSERT_TRUE(world.LoadSceneNow("One"));
    GameObject& keeper = world.CreateGameObject("Keeper");
    world.DontDestroyOnLoad(keeper);
    Ref<GameObject> keeperRef(&keeper);
    // This first Get also fills the cache. The last line of the test then proves that a cached
    // marker destroyed with its scene is looked up again.
    EXPECT_EQ(g_marker.Get()->name(), "marker-One");

    EXPECT_FALSE(world.LoadScene("Nowhere"));
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "Nowhere"));
    world.Step(0.02);
    EXPECT_EQ(world.ActiveSceneName(), "One");  // unknown scene: the current one keeps running

    // Scene indexes follow the order in which the source got them, so 1 is "Two".
    EXPECT_TRUE(world.LoadScene(1));
    world.Step(0.02);
    EXPECT_EQ(world.ActiveSceneName(), "Two");
    EXPECT_EQ(world.ActiveSceneIndex(), 1);
    EXPECT_TRUE(keeperRef);
    EXPECT_EQ(world.Find("marker-One"), nullptr);
    EXPECT_EQ(g_marker.Get()->name(), "marker-Two");  // the cached instance found the new one
}

TEST(Objects, RefsEmptyAfterDestroyAndComponentDestroy) {
    World world({.echoToConsole = false});
    WorldScope scope(world);
    GameObject& o = world.CreateGameObject("o");
    Marker& m = o.AddComponent<Marker>();
    Ref<Marker> mref(&m);
    // A Ref to the base type made from a Ref to the derived one follows the same component, so
    // both must turn empty together.
    Ref<Behaviour> asBase = mref;
    // Destroying a component takes effect in the Step and leaves its GameObject alive, along with
    // the Transform.
    world.Destroy(m);
    world.Step(0.01);
    EXPECT_FALSE(mref);
    EXPECT_FALSE(asBase);
    EXPECT_EQ(o.GetComponent<Marker>(), nullptr);
    EXPECT_NE(o.GetComponent<Transform>(), nullptr);
}

TEST(Objects, AFailedBuildIsReportedAndASystemMayJoinDuringAHook) {
    World world({.echoToConsole = false});
    WorldScope scope(world);
    auto& log = world.CaptureLog();
    auto source = std::make_shared<FunctionSceneSource>();
    // A builder reports failure by returning false and puts the reason into its string argument.
    // That text must reach the error log.
    source->Add("Broken", [](World&, std::string& error) {
        error = "Broken: cannot be built";
        return false;
    });
    world.SetSceneSource(source);
    EXPECT_FALSE(world.LoadSceneNow("Broken"));
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "cannot be built"));

    struct Late : WorldSystem {
        int frames = 0;
        void OnEndOfFrame() override { ++frames; }
    };
    struct Joiner : WorldSystem {
        World* w = nullptr;
        void OnLatchInput() override {
            for (int i = 0; i < 8; ++i) w->GetOrAddSystem<Late>();  // may grow the list mid-loop
        }
    };
    // The world pointer must be set before the first Step, because OnLatchInput uses it without a
    // check.
    world.AddSystem<Joiner>().w = &world;
    world.Step(0.01);
    world.Step(0.01);
    ASSERT_NE(world.GetSystem<Late>(), nullptr);
    // Late joins while input is latched in the first frame and takes part in the end of that same
    // frame, so two steps give 2. The repeated GetOrAddSystem calls return the one system and do
    // not add more.
    EXPECT_EQ(world.GetSystem<Late>()->frames, 2);
}
