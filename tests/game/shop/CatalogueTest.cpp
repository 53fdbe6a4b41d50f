// The shipped shop content against the backend's price list.
#include <gtest/gtest.h>

#include "apps/kx/GameContent.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/core/kx_GameData.h"
#include "game/levels/kx_LevelManager.h"
#include "game/shop/kx_PlayerSelectorData.h"
#include "game/shop/kx_ShopData.h"
#include "game/shop/kx_ShopItemData.h"
#include "platform/engine/World.h"
#include "servers/backend/Config.h"
#include "servers/backend/Server.h"
#include "tests/support/BackendFixture.h"

namespace {

// Each test starts its own backend on the repository's content directory, so the prices it
// resolves are the shipped ones.
class ShippedShop : public ::testing::Test {
protected:
    void SetUp() override {
        backend::Config config = fixture.DefaultConfig();
        config.contentDir = KX_SOURCE_DIR "/content";
        // A fatal failure in SetUp keeps the test body from running, so a backend that did not
        // start shows its own error and not a string of missing prices.
        ASSERT_TRUE(fixture.Start(config)) << fixture.Error();
    }
    kxtest::BackendFixture fixture;
};

}  // namespace

// The shop sells the weapons and the characters at the prices the backend charges.
TEST_F(ShippedShop, ShippedCatalogueAgreesWithTheBackendPriceList) {
    eng::WorldOptions options;
    options.consoleLevel = core::LogLevel::Error;
    // The same directory the backend was given: both sides must read the same content for the
    // comparison to mean anything.
    options.contentRoot = KX_SOURCE_DIR "/content";
    options.registry = kxapp::MakeGameRegistry();
    eng::World world(options);
    // The Instance() calls below take no world, so the scope has to be open before the first of
    // them.
    eng::WorldScope scope(world);
    ASSERT_NE(kx_LoginProDataBase::Instance(), nullptr);
    ASSERT_NE(kx_ShopData::Instance(), nullptr);
    ASSERT_NE(kx_LevelManager::Instance(), nullptr);
    const auto& levels = kx_LevelManager::Instance()->Levels;
    ASSERT_GE(levels.size(), 2u);
    // Thresholds must rise strictly: 0, 1000, 1000 would fail at i = 2.
    for (size_t i = 1; i < levels.size(); ++i) EXPECT_GT(levels[i].ScoreNeeded, levels[i - 1].ScoreNeeded);
    EXPECT_EQ(kx_LoginProDataBase::Instance()->UserNameFilters.size(), 18u);

    const kx_PlayerSelectorData* players = kx_PlayerSelectorData::Instance();
    ASSERT_NE(players, nullptr);
    ASSERT_GE(players->AllPlayers.size(), 4u);
    bool anyFree = false;
    // Zero and negative prices both count as free.
    for (const auto& p : players->AllPlayers) anyFree |= p.Price <= 0;
    EXPECT_TRUE(anyFree);

    const backend::PriceList& prices = fixture.GetServer().ResolvedConfig().prices;
    const auto catalogue = kx_ShopData::Catalogue();
    // The loop below sees only what the catalogue contains, so this count is what catches a weapon
    // or character left out of it.
    ASSERT_EQ(catalogue.size(), kx_GameData::Instance()->AllWeapons.size() + players->AllPlayers.size());
    for (const kx_ShopItemData& item : catalogue) {
        // The lookup needs the type as well as the ID, because weapons and characters are numbered
        // separately.
        const auto price = prices.Price(static_cast<int>(item.Type), item.ID);
        ASSERT_TRUE(price.has_value()) << item.Name;
        // Both sides are raised to at least 0, so -10 against 0 agrees as free, while 150 against
        // 100 still fails.
        EXPECT_EQ(std::max<int64_t>(*price, 0), std::max(item.Price, 0)) << item.Name;
    }
}
