/*
 * Checks how a score is turned into a level through a list of ascending thresholds, and how
 * reaching a higher level raises a flag. The tests work on their own manager value, and only the
 * last opens a world, because the source of the local score is installed per world.
 */
#include <gtest/gtest.h>

#include "game/levels/kx_LevelManager.h"
#include "platform/engine/World.h"

namespace {

kx_LevelManager ThreeLevels() {
    kx_LevelManager m;
    m.Levels = {{"Recruit", 0, {}}, {"Private", 100, {}}, {"Corporal", 300, {}}};
    return m;
}

}  // namespace

TEST(LevelManager, ScoreMapsToTheLevelWhoseThresholdItReached) {
    const kx_LevelManager m = ThreeLevels();
    // Thresholds are inclusive: 99 is still level 0 and 100 is level 1. A score below the first
    // threshold, such as -5, also gives 0.
    const std::pair<int, int> cases[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {5000, 2}, {-5, 0}};
    for (auto [score, level] : cases) {
        EXPECT_EQ(m.GetLevelID(score), level) << score;
        EXPECT_EQ(m.GetLevel(score), &m.Levels[static_cast<size_t>(level)]) << score;
    }
}

TEST(LevelManager, NextLevelIsTheFirstThresholdAboveAndStopsAtTheLast) {
    const kx_LevelManager m = ThreeLevels();
    // A score of 300 or more has no threshold above it, so the last entry comes back instead of
    // null.
    const std::pair<int, int> cases[] = {{0, 100}, {-20, 100}, {150, 300}, {300, 300}, {900, 300}};
    for (auto [score, needed] : cases) {
        ASSERT_NE(m.GetNextLevel(score), nullptr) << score;
        EXPECT_EQ(m.GetNextLevel(score)->ScoreNeeded, needed) << score;
    }
}

TEST(LevelManager, EmptyListGivesIndexZeroAndNoEntry) {
    const kx_LevelManager m;
    for (int score : {-1, 0, 100}) {
        // Index 0 does not prove that an entry exists, so callers must check for an empty list
        // before indexing with it.
        EXPECT_EQ(m.GetLevelID(score), 0);
        EXPECT_EQ(m.GetLevel(score), nullptr);
        EXPECT_EQ(m.GetNextLevel(score), nullptr);
        EXPECT_EQ(m.GetPlayerLevelInfo(score, 10), nullptr);
    }
}

// With one level there is no second entry: the single level is the next one below its threshold.
TEST(LevelManager, SingleLevelBelowItsThresholdIsItsOwnNextLevel) {
    kx_LevelManager m;
    m.Levels = {{"Only", 50, {}}};
    EXPECT_EQ(m.GetLevelID(10), 0);
    EXPECT_EQ(m.GetNextLevel(10), &m.Levels[0]);
    EXPECT_EQ(m.GetNextLevel(50), &m.Levels[0]);
}

TEST(LevelManager, CheckOnlyRaisesTheFlag) {
    kx_LevelManager m = ThreeLevels();
    // LastLevel is the index Check compares with: 150 gives level 1, which is nothing new, while
    // 350 gives level 2 and raises the flag.
    m.LastLevel = 1;
    m.Check(150);
    EXPECT_FALSE(m.isNewLevel());
    m.Check(350);
    EXPECT_TRUE(m.isNewLevel());
    m.Check(0);
    EXPECT_TRUE(m.isNewLevel());
    m.Refresh();
    EXPECT_FALSE(m.isNewLevel());
}

TEST(LevelManager, MatchScoreCountsOnlyWhenLevelsUpdateInMidGame) {
    kx_LevelManager m = ThreeLevels();
    // 250 + 60 = 310 passes the 300 threshold; without the match score, 250 stays at level 1.
    EXPECT_EQ(m.GetPlayerLevelInfo(250, 60), &m.Levels[2]);
    m.UpdateLevelsInMidGame = false;
    EXPECT_EQ(m.GetPlayerLevelInfo(250, 60), &m.Levels[1]);
    m.UpdateLevelsInMidGame = true;
    EXPECT_EQ(m.GetPlayerLevelInfo(INT32_MAX, INT32_MAX), &m.Levels[2]);  // no wrap to a low level
}

TEST(LevelManager, LocalScoreComesFromTheInstalledSourcePerWorld) {
    eng::World world({.name = "levels", .echoToConsole = false});
    eng::WorldScope scope(world);
    kx_LevelManager m = ThreeLevels();
    EXPECT_EQ(m.GetLevelID(), 0);
    kx_LevelManager::SetLocalScoreSource([] { return 320; });
    EXPECT_EQ(m.GetLevelID(), 2);
    m.GetInfo();
    EXPECT_EQ(m.LastLevel, 2);
}
