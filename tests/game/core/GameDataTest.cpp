/*
 * Checks the game data record: its catalogue, weapon lookups, staff names and passwords, clan
 * prefix, coins, and loading at once or over several frames. One fixture uses the shipped content,
 * the other a small temporary folder, and each builds its own world and makes it current through a
 * WorldScope. The record is loaded by the first Instance() call, so files meant to take part in
 * the load must be written before it. While an asynchronous load runs, Instance() gives null, and
 * it works again once that load has finished or been stopped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "game/core/kx_GameData.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "tests/platform/engine/ContentFixture.h"

using namespace eng;

namespace {

std::shared_ptr<ComponentRegistry> GameRegistry() {
    auto reg = std::make_shared<ComponentRegistry>();
    RegisterGameTypes(*reg);
    RegisterGameDataTypes(*reg);
    return reg;
}

// Has no behaviour of its own: it only gives the loading task a component to run on.
struct Loader : Behaviour {};

// A world on the shipped content.
class ShippedData : public ::testing::Test {
protected:
    World world{
        WorldOptions{.name = "data", .registry = GameRegistry(), .consoleLevel = core::LogLevel::Message}};
    // Declared after the world, so it is built later and destroyed first, while the world it
    // refers to still exists.
    WorldScope scope{world};
};

class TempData : public kxtest::TempContent {
protected:
    void SetUp() override {
        TempContent::SetUp();
        // The rifle leaves out its type, and the staff entry has no password, so a test that needs
        // one must supply it through a staff configuration.
        Write("assets/GameData.json",
              R"({"AllWeapons": [{"Name": "Rifle"}, {"Name": "Knife", "Type": "Knife"}],
                                          "GameTeam": [{"UserName": "Boss", "m_Role": "Admin"}]})");
        world = std::make_unique<World>(Options(GameRegistry(), "temp-data"));
        scope = std::make_unique<WorldScope>(*world);
        // Capturing starts before any test asks for the record, so messages from the load itself
        // are kept too.
        log = &world->CaptureLog();
    }
    void TearDown() override {
        // The scope refers to the world and the world reads the temporary folder, so they are
        // taken down in this order.
        scope.reset();
        world.reset();
        TempContent::TearDown();
    }
    std::unique_ptr<World> world;
    std::unique_ptr<WorldScope> scope;
    // Belongs to the world and is valid only until TearDown resets it.
    core::CaptureLogSink* log = nullptr;
};

}  // namespace

TEST_F(ShippedData, TheShippedRecordHasAFullCatalogue) {
    kx_GameData* data = kx_GameData::Instance();
    ASSERT_NE(data, nullptr);
    EXPECT_GE(data->AllWeapons.size(), 12u);
    // A set drops repeats, so a dozen weapons of only a few types would not pass.
    std::set<GunType> types;
    for (const auto& w : data->AllWeapons) types.insert(w.Type);
    EXPECT_EQ(types.size(), 7u);  // every gun type
    EXPECT_GE(data->AllScenes.size(), 2u);
    std::set<GameMode> modes;
    for (const auto& m : data->m_GameModesAvailables)
        if (m.isEnabled) modes.insert(m.m_GameMode);
    EXPECT_EQ(modes.size(), 7u);
    EXPECT_EQ(data->Team1Name, "Delta");
    EXPECT_EQ(data->Team2Name, "Recon");
    std::ifstream shipped(std::string(KX_SOURCE_DIR) + "/content/assets/GameData.json");
    std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    // Without this, a file that could not be opened would pass the password search below.
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Password"), std::string::npos) << "staff passwords belong in configuration";
    EXPECT_EQ(kx_GameData::Instance(), data);  // loaded once
}

TEST_F(TempData, WeaponLookups) {
    kx_GameData& d = *kx_GameData::Instance();
    // Valid indices are 0 and 1. The values just outside, -1 and 2, fall back to the first weapon.
    EXPECT_EQ(d.GetWeapon(-1)->Name, "Rifle");
    EXPECT_EQ(d.GetWeapon(2)->Name, "Rifle");
    EXPECT_EQ(d.GetWeapon(1)->Name, "Knife");
    EXPECT_EQ(d.GetWeaponID("Knife"), 1);
    // Names are case-sensitive. The -1 for an unknown name, handed on to GetWeapon, would yield
    // the rifle and not null.
    EXPECT_EQ(d.GetWeaponID("knife"), -1);
    EXPECT_EQ(d.AllWeaponStringList(), (std::vector<std::string>{"Rifle", "Knife"}));
    kx_GameData empty;
    // With no first weapon to fall back on, the lookup gives null and logs an error.
    EXPECT_EQ(empty.GetWeapon(0), nullptr);
    EXPECT_TRUE(log->Contains(core::LogLevel::Error, "catalogue is empty"));
}

TEST_F(TempData, PlayerNamesAndStaffPasswords) {
    kx_GameData& d = *kx_GameData::Instance();
    Write("../staff.json", R"({"staff": [{"UserName": "Boss", "Role": "Admin", "Password": "s3cret-pass"},
                                          {"UserName": "[Mod]", "Password": "other"}]})");
    ASSERT_TRUE(d.LoadStaffConfig((root / "staff.json").string()));
    struct Case {
        const char* name;
        int want;
    };
    // 0 is a free name, 1 a staff name and 2 a name with forbidden characters. "[Mod]" has
    // brackets but gives 1, so a staff match outranks the character rule.
    for (const Case& c :
         {Case{"Boss", 1}, Case{"[Mod]", 1}, Case{"[Fake", 2}, Case{"a{b", 2}, Case{"Player", 0}})
        EXPECT_EQ(d.CheckPlayerName(c.name), c.want) << c.name;

    // One character too few and one too many: the password has to match in full, and a failed try
    // leaves no current staff user.
    EXPECT_FALSE(d.CheckPasswordUse("Boss", "s3cret-pas"));
    EXPECT_FALSE(d.CheckPasswordUse("Boss", "s3cret-pass "));
    EXPECT_FALSE(d.CurrentTeamUser.has_value());
    EXPECT_TRUE(d.CheckPasswordUse("Boss", "s3cret-pass"));
    ASSERT_TRUE(d.CurrentTeamUser.has_value());
    EXPECT_EQ(d.CurrentTeamUser->m_Role, Role::Admin);
    d.CheckPlayerName("Player");  // a free name clears the proven staff entry
    EXPECT_FALSE(d.CurrentTeamUser.has_value());
    // The search uses only the start of the password, so it also catches the two wrong guesses if
    // they were logged.
    for (const auto& line : log->Lines()) EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;

    EXPECT_FALSE(d.LoadStaffConfig((root / "missing.json").string()));
    EXPECT_TRUE(SecretEquals("abc", "abc"));
    EXPECT_FALSE(SecretEquals("abc", "abd"));
    EXPECT_FALSE(SecretEquals("abc", "abcd"));
}

TEST_F(TempData, RolePrefixIsCachedUntilCleared) {
    kx_GameData& d = *kx_GameData::Instance();
    EXPECT_EQ(d.RolePrefix(), "");  // no account layer: a guest
    std::optional<std::string> clan;
    kx_GameData::SetClanNameSource([&] { return clan; });
    EXPECT_EQ(d.RolePrefix(), "");  // signed in without a clan
    clan = "Wolves";
    // The empty answer above was not kept, so a clan that appears later shows at once. Only a
    // prefix that was found stays until ClearRolePrefix.
    EXPECT_EQ(d.RolePrefix(), " [Wolves]");
    clan = "Bears";
    EXPECT_EQ(d.RolePrefix(), " [Wolves]");  // cached
    d.ClearRolePrefix();
    EXPECT_EQ(d.RolePrefix(), " [Bears]");
}

TEST_F(TempData, CoinsStartFromTheInitialAmount) {
    kx_GameData& d = *kx_GameData::Instance();
    Prefs::SetString("quelt.game.username", "ann");
    EXPECT_EQ(VirtualCoin::CoinKey("ann"), "ann.ann.quelt.coins");
    // SetCoins adds to the balance and does not replace it. With nothing stored the balance starts
    // at 1000, so -200 leaves 800 and the later 50 makes 850.
    d.VirtualCoins.SetCoins(-200, "ann");
    EXPECT_EQ(d.VirtualCoins.UserCoins, 800);
    EXPECT_EQ(Prefs::GetInt("ann.ann.quelt.coins", -1), 800);
    d.VirtualCoins.SetCoins(50, "ann");
    EXPECT_EQ(Prefs::GetInt("ann.ann.quelt.coins", -1), 850);
}

TEST_F(TempData, AsyncLoadCompletesOnALaterFrameAndTheRecordOutlivesAnUnload) {
    auto& loader = world->CreateGameObject("loader").AddComponent<Loader>();
    loader.StartTask(kx_GameData::AsyncLoadData());
    // True before any frame has run, so StartTask runs the load up to its first wait.
    EXPECT_TRUE(kx_GameData::isCaching());
    EXPECT_EQ(kx_GameData::Instance(), nullptr);  // a load is running: nothing yet
    // The limit of three frames keeps a load that never finishes from hanging the test.
    for (int i = 0; i < 3 && !kx_GameData::isDataCached(); ++i) world->Step(1.0 / 64);
    EXPECT_TRUE(kx_GameData::isDataCached());
    EXPECT_FALSE(kx_GameData::isCaching());
    kx_GameData* data = kx_GameData::Instance();
    ASSERT_NE(data, nullptr);
    data->MaxChangeTeamTimes = 99;  // changed at run time, as the game does
    // Callers hold the pointer: unloading the asset keeps the record and what was changed in it.
    Assets::Unload("GameData");
    EXPECT_EQ(kx_GameData::Instance(), data);
    EXPECT_EQ(data->MaxChangeTeamTimes, 99);
    EXPECT_TRUE(kx_GameData::isDataCached());
}

// However the loading task ends, the record is no longer caching: Instance() then loads at once.
TEST_F(TempData, AStoppedAsyncLoadEndsTheCaching) {
    // The second round also shows that a new load can start after the first was cut off by
    // destroying its object.
    for (const bool destroy : {true, false}) {
        auto& object = world->CreateGameObject("loader");
        auto& loader = object.AddComponent<Loader>();
        loader.StartTask(kx_GameData::AsyncLoadData());
        ASSERT_TRUE(kx_GameData::isCaching());
        if (destroy)
            world->DestroyImmediate(object);
        else
            object.SetActive(false);
        world->Step(1.0 / 64);
        EXPECT_FALSE(kx_GameData::isCaching()) << (destroy ? "destroyed" : "deactivated");
        EXPECT_FALSE(kx_GameData::isDataCached());  // stopped before it finished
    }
    EXPECT_NE(kx_GameData::Instance(), nullptr);
}

TEST_F(TempData, StaffConfigurationInTheDataDirectoryIsReadOnLoad) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Instance() reads it.
    std::ofstream(root / "data" / "staff.json")
        << R"({"staff": [{"UserName": "Boss", "Role": "Admin", "Password": "from-config"}]})";
    kx_GameData& d = *kx_GameData::Instance();
    EXPECT_TRUE(d.CheckPasswordUse("Boss", "from-config"));
    EXPECT_EQ(d.GameTeam.size(), 1u);  // merged into the content's entry by user name
    for (const auto& line : log->Lines())
        EXPECT_EQ(line.text.find("from-config"), std::string::npos) << line.text;
}
