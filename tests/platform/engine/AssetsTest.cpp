/*
 * Exercises typed data assets read from JSON in a temporary content root: one cached copy per
 * world, unloading, loading over several frames, error lines and the choice of the content root.
 * MakeRegistry describes how JSON keys map to the structs below, and the fixture writes the
 * Weapons file before each test. Worlds built from Options share that registry and content root
 * but not their loaded assets. Calls that name no world act on the one made current by a
 * WorldScope, so that scope must be alive around them.
 */
#include <gtest/gtest.h>

#include "platform/engine/Assets.h"
#include "platform/engine/Component.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/GameObject.h"
#include "tests/platform/engine/ContentFixture.h"

using namespace eng;

namespace {

// The numeric values matter as well as the names: the catalogue gives the Rifle's team as 1, which
// must read back as Blue.
enum class Team { Red, Blue };

struct WeaponInfo {
    std::string name;
    int damage = 0;
    Team team = Team::Red;
};

struct Catalogue {
    int version = 0;
    std::vector<WeaponInfo> weapons;
    std::map<std::string, float> prices;
    core::AnimationCurve falloff;
    TemplateRef spawn;
};

// Team and WeaponInfo are registered alongside Catalogue because its weapons field is made of
// them. The strings are the keys and names used in the JSON, so renaming one means changing the
// content text too.
std::shared_ptr<ComponentRegistry> MakeRegistry() {
    auto reg = std::make_shared<ComponentRegistry>();
    reg->Enum<Team>("Team", {{"Red", Team::Red}, {"Blue", Team::Blue}});
    reg->Struct<WeaponInfo>("WeaponInfo")
        .Field("name", &WeaponInfo::name)
        .Field("damage", &WeaponInfo::damage)
        .Field("team", &WeaponInfo::team);
    reg->Asset<Catalogue>("Catalogue")
        .Field("version", &Catalogue::version)
        .Field("weapons", &Catalogue::weapons)
        .Field("prices", &Catalogue::prices)
        .Field("falloff", &Catalogue::falloff)
        .Field("spawn", &Catalogue::spawn);
    return reg;
}

// The Pistol has no team and the catalogue no spawn: fields may be left out and the load still
// succeeds.
constexpr const char* kCatalogue = R"({
  "version": 3,
  "weapons": [{"name": "Pistol", "damage": 20}, {"name": "Rifle", "damage": 35, "team": 1}],
  "prices": {"Pistol": 100.5},
  "falloff": {"keys": [[0, 1], [50, 0.25]], "postWrapMode": "Clamp"}
})";

class AssetsFixture : public kxtest::TempContent {
protected:
    // The base SetUp must run first, as it creates the assets directory that Write puts the file
    // into.
    void SetUp() override {
        TempContent::SetUp();
        Write("assets/Weapons.json", kCatalogue);
    }
    std::shared_ptr<ComponentRegistry> registry = MakeRegistry();
};

}  // namespace

TEST_F(AssetsFixture, LoadedOncePerWorldAndSeparatelyPerWorld) {
    // Both worlds share one registry and one content root, so separate copies can come only from
    // separate caches.
    World a(Options(registry, "a")), b(Options(registry, "b"));
    auto first = Assets::Load<Catalogue>(a, "Weapons");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->version, 3);
    ASSERT_EQ(first->weapons.size(), 2u);
    EXPECT_EQ(first->weapons[1].team, Team::Blue);
    // 100.5 has an exact float value, so a plain comparison is enough.
    EXPECT_EQ(first->prices.at("Pistol"), 100.5f);
    EXPECT_FLOAT_EQ(first->falloff.Evaluate(50), 0.25f);
    EXPECT_EQ(Assets::Load<Catalogue>(a, "Weapons"), first);
    EXPECT_EQ(Assets::FileReads(a), 1);

    first->weapons[0].damage = 999;  // a run-time change stays in its world
    auto other = Assets::Load<Catalogue>(b, "Weapons");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->weapons[0].damage, 20);

    // From here on, the calls without a world argument act on a.
    WorldScope scope(a);
    std::vector<std::string> unloaded;
    Assets::Unloaded().Subscribe([&](const std::string& n) { unloaded.push_back(n); });
    EXPECT_TRUE(Assets::IsLoaded("Weapons"));
    Assets::Unload("Weapons");
    EXPECT_FALSE(Assets::IsLoaded("Weapons"));
    EXPECT_EQ(unloaded, std::vector<std::string>{"Weapons"});
    // first still holds the old object with damage 999; getting 20 shows that the file was read
    // again.
    EXPECT_EQ(Assets::Load<Catalogue>("Weapons")->weapons[0].damage, 20);  // read again
    EXPECT_EQ(Assets::FileReads(a), 2);
}

TEST_F(AssetsFixture, LoadAsyncCompletesOnALaterFrame) {
    World world(Options(registry));
    WorldScope scope(world);
    struct Waiter : Behaviour {
        AssetRequest<Catalogue> request;
        uint64_t startFrame = 0, doneFrame = 0;
        std::shared_ptr<Catalogue> got;
        void Start() override { StartTask(Wait()); }
        Task Wait() {
            startFrame = Time::frameCount();
            request = Assets::LoadAsync<Catalogue>("Weapons");
            // The predicate captures this, so it relies on the Waiter staying alive while the task
            // waits.
            co_await Until([this] { return request.done(); });
            doneFrame = Time::frameCount();
            got = request.asset();
        }
    };
    Waiter& w = world.CreateGameObject("Waiter").AddComponent<Waiter>();
    world.Step(1.0 / 64);
    // The first step runs Start, which issues the request; it must still be pending when that step
    // ends.
    EXPECT_FALSE(w.request.done());
    world.Step(1.0 / 64);
    world.Step(1.0 / 64);
    ASSERT_NE(w.got, nullptr);
    EXPECT_GT(w.doneFrame, w.startFrame);
    EXPECT_EQ(w.got->version, 3);
    EXPECT_EQ(Assets::Load<Catalogue>("Weapons"), w.got);  // the same cached copy
}

TEST_F(AssetsFixture, BadAssetGivesOneLineNamingFileAndField) {
    // The first weapon is valid and the second is not, so the message has to carry the right
    // index, weapons[1].
    Write("assets/Bad.json", R"({"weapons": [{"name": "Pistol"}, {"name": "Rifle", "team": "Green"}]})");
    Write("assets/BadSpawn.json", R"({"spawn": "NoSuchTemplate"})");
    World world(Options(registry));
    WorldScope scope(world);
    auto& log = world.CaptureLog();
    EXPECT_EQ(Assets::Load<Catalogue>("Bad"), nullptr);
    EXPECT_EQ(Assets::Load<Catalogue>("Missing"), nullptr);
    EXPECT_EQ(Assets::Load<Catalogue>("BadSpawn"), nullptr);
    // A name that climbs out of the assets directory is refused with an error line of its own, the
    // fourth one counted below.
    EXPECT_EQ(Assets::Load<Catalogue>("../outside"), nullptr);
    auto errors = log.Texts(core::LogLevel::Error);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("assets/Bad.json: field 'weapons[1].team': unknown value 'Green' of enum Team"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("assets/Missing.json"), std::string::npos);
    EXPECT_NE(errors[2].find("unknown template 'NoSuchTemplate'"), std::string::npos);
    // A failed load leaves nothing behind in the cache.
    EXPECT_FALSE(Assets::IsLoaded("Bad"));
}

TEST_F(AssetsFixture, ContentRootComesFromOptionsThenEnvironmentThenTheTree) {
    WorldOptions options;
    options.contentRoot = root / "content";
    EXPECT_EQ(ResolveContentRoot(options), root / "content");
    options.contentRoot.clear();
    // setenv may invalidate the pointer from getenv, so the text is copied first; afterwards
    // previous only tells whether the variable was set.
    const char* previous = std::getenv("KX_CONTENT");
    const std::string saved = previous ? previous : "";
    ::setenv("KX_CONTENT", (root / "elsewhere").c_str(), 1);
    EXPECT_EQ(ResolveContentRoot(options), root / "elsewhere");
    ::unsetenv("KX_CONTENT");
    // The test binary lives under the build tree, below the repository's content/.
    EXPECT_TRUE(std::filesystem::is_directory(ResolveContentRoot(options) / "scenes"));
    // The environment is shared by the whole process, so later tests need the old value back. If
    // there was none, the unsetenv above has already restored that state.
    if (previous) ::setenv("KX_CONTENT", saved.c_str(), 1);
}
