/*
 * Checks how an object pool pre-creates inactive copies of a template, hands them out in a ring
 * and replaces a copy that was destroyed. The tests get their pool from MakePool, and all but the
 * last then ask it for objects by registered key. World, scope and log belong to the fixture and
 * are set up afresh for each test.
 */
#include <gtest/gtest.h>

#include "game/core/kx_ObjectPooling.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "tests/platform/engine/ContentFixture.h"

using namespace eng;

namespace {

class Pool : public kxtest::TempContent {
protected:
    void SetUp() override {
        TempContent::SetUp();
        Write("templates/Bullet.json", R"({"name": "Bullet", "children": [{"name": "Trail"}]})");
        RegisterObjectPoolTypes(*registry);
        world = std::make_unique<World>(Options(registry, "pool"));
        scope = std::make_unique<WorldScope>(*world);
        // Borrowed from the world, so the pointer is no longer valid once TearDown resets it.
        log = &world->CaptureLog();
    }
    void TearDown() override {
        // The scope was built on the world, so it has to go first.
        scope.reset();
        world.reset();
        TempContent::TearDown();
    }
    // The entries are key, template and copy count. The construction scope ends on return, so
    // callers receive a pool that has already processed its list.
    kx_ObjectPooling& MakePool(std::vector<PreRegister> onStart) {
        GameObject& o = world->CreateGameObject("ObjectPooling");
        World::ConstructionScope build(*world);  // fields set before Awake, as a scene load does
        auto& pool = o.AddComponent<kx_ObjectPooling>();
        pool.RegistreOnStart = std::move(onStart);
        return pool;
    }
    std::shared_ptr<ComponentRegistry> registry = std::make_shared<ComponentRegistry>();
    std::unique_ptr<World> world;
    std::unique_ptr<WorldScope> scope;
    core::CaptureLogSink* log = nullptr;
};

}  // namespace

TEST_F(Pool, HandsOutRoundRobinAndTakesTheOldestAgain) {
    auto& pool = MakePool({{"bullet", TemplateRef("Bullet"), 3}});
    ASSERT_EQ(pool.PoolObjectList.size(), 1u);
    ASSERT_EQ(pool.transform().childCount(), 3);
    for (Transform* child : pool.transform().children()) EXPECT_FALSE(child->gameObject().activeSelf());

    std::vector<GameObject*> got;
    // Three copies serve four requests: i = 0, 1 and 2 take one each, and i = 3 wraps round to the
    // first, moving it to x = 3.
    for (int i = 0; i < 4; ++i)
        got.push_back(pool.Instantiate("bullet", Vector3{float(i), 0, 0}, Quaternion::identity));
    EXPECT_NE(got[0], got[1]);
    EXPECT_NE(got[1], got[2]);
    EXPECT_EQ(got[3], got[0]);  // still active, moved anyway
    EXPECT_TRUE(got[3]->activeSelf());
    EXPECT_EQ(got[3]->transform().position(), (Vector3{3, 0, 0}));
    EXPECT_EQ(pool.HandOuts(), 4u);
}

TEST_F(Pool, UnregisteredNamesAndBadRegistrations) {
    auto& pool = MakePool({{"bullet", TemplateRef("Bullet"), 2},
                           {"ghost", TemplateRef(""), 4},
                           {"none", TemplateRef("Bullet"), 0}});
    EXPECT_EQ(pool.PoolObjectList.size(), 1u);
    EXPECT_TRUE(log->Contains(core::LogLevel::Warning, "ghost"));
    EXPECT_TRUE(log->Contains(core::LogLevel::Warning, "none"));

    // Lookup goes by the registered key "bullet", not by the template's name, and case matters.
    EXPECT_EQ(pool.Instantiate("Bullet", Vector3::zero, Quaternion::identity), nullptr);
    EXPECT_EQ(log->Texts(core::LogLevel::Error).back(), "Object Bullet has not been register for pooling.");
    EXPECT_EQ(pool.Instantiate("none", Vector3::zero, Quaternion::identity), nullptr);
    EXPECT_EQ(pool.transform().childCount(), 2);
}

TEST_F(Pool, ACopyDestroyedElsewhereIsRecreatedAtItsTurn) {
    auto& pool = MakePool({{"bullet", TemplateRef("Bullet"), 2}});
    GameObject* first = pool.Instantiate("bullet", Vector3::zero, Quaternion::identity);
    // Uses up the second copy's turn, so the next request falls on the slot of the destroyed one.
    pool.Instantiate("bullet", Vector3::zero, Quaternion::identity);
    world->DestroyImmediate(*first);
    EXPECT_EQ(pool.transform().childCount(), 1);
    GameObject* again = pool.Instantiate("bullet", Vector3{0, 5, 0}, Quaternion::identity);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->activeSelf());
    EXPECT_EQ(&again->transform().parent()->gameObject(), &pool.gameObject());
    EXPECT_EQ(pool.transform().childCount(), 2);
    // The new copy takes over the old slot; appending it would give 3.
    EXPECT_EQ(pool.PoolObjectList[0].PoolList.size(), 2u);
}

TEST_F(Pool, InstanceIsTheScenePool) {
    auto& pool = MakePool({});
    EXPECT_EQ(kx_ObjectPooling::Instance(), &pool);
}
