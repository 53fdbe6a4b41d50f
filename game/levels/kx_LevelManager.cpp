/*
 * Maps a score to a level through a table of score thresholds loaded as an asset. Instance loads
 * it on first use and keeps it per world, next to a callback that supplies the local player's
 * score. The lookups share FirstAbove and expect Levels in ascending order of ScoreNeeded. The
 * returned pointers refer into that table, so they must not outlive it or a change to it.
 */
#include "game/levels/kx_LevelManager.h"

#include "platform/engine/Assets.h"
#include "platform/engine/Registry.h"
#include "platform/engine/WorldLocal.h"

namespace {

struct LevelState {
    // Shared ownership keeps the asset alive behind the raw pointer that Instance hands out.
    std::shared_ptr<kx_LevelManager> manager;
    bool loadTried = false;
    // May be empty; the overloads without a score then use 0.
    std::function<int()> localScore;
};
const eng::WorldLocal<LevelState> s_state;

constexpr const char* kAssetName = "LevelManager";

}  // namespace

kx_LevelManager* kx_LevelManager::Instance() {
    LevelState& state = s_state.Get();
    if (!state.manager && !state.loadTried) {
        // One attempt per world: a missing asset is reported once, not on every lookup.
        state.loadTried = true;
        state.manager = eng::Assets::Load<kx_LevelManager>(kAssetName);
    }
    return state.manager.get();
}

void kx_LevelManager::SetLocalScoreSource(std::function<int()> source) {
    s_state->localScore = std::move(source);
}

// Returns the list's length when no threshold is higher. With thresholds 0, 100 and 250, a score
// of 120 gives 2 and exactly 100 also gives 2.
size_t kx_LevelManager::FirstAbove(int score) const {
    for (size_t i = 0; i < Levels.size(); ++i)
        if (Levels[i].ScoreNeeded > score) return i;
    return Levels.size();
}

int kx_LevelManager::GetLevelID(int score) const {
    if (Levels.empty()) return 0;
    if (score >= Levels.back().ScoreNeeded) return static_cast<int>(Levels.size()) - 1;
    const size_t i = FirstAbove(score);
    if (i == Levels.size()) return 0;
    // The level reached is the one before the first threshold above the score: with 0, 100 and
    // 250, a score of 120 gives 1. A score below the first threshold still counts as level 0.
    return i == 0 ? 0 : static_cast<int>(i) - 1;
}

const LevelInfo* kx_LevelManager::GetLevel(int score) const {
    if (Levels.empty()) return nullptr;
    return &Levels[static_cast<size_t>(GetLevelID(score))];
}

const LevelInfo* kx_LevelManager::GetNextLevel(int score) const {
    if (Levels.empty()) return nullptr;
    // At the top there is no next level, so the last one is returned; callers must not assume it
    // needs more score.
    if (score >= Levels.back().ScoreNeeded) return &Levels.back();
    const size_t i = FirstAbove(score);
    if (i == Levels.size()) return &Levels.front();
    if (i > 0) return &Levels[i];
    // Below the first threshold the player already counts as level 0, so the next is index 1 if it
    // exists.
    return Levels.size() > 1 ? &Levels[1] : &Levels[0];
}

int kx_LevelManager::GetLevelID() const {
    const auto& source = s_state->localScore;
    return GetLevelID(source ? source() : 0);
}

const LevelInfo* kx_LevelManager::GetLevel() const {
    const auto& source = s_state->localScore;
    return GetLevel(source ? source() : 0);
}

const LevelInfo* kx_LevelManager::GetPlayerLevelInfo(int totalScore, int matchScore) const {
    // Widened so that two large totals cannot wrap into a low level.
    long long score = totalScore;
    if (UpdateLevelsInMidGame) score += matchScore;
    // Brought back into int range before the narrowing cast, so an extreme sum lands on the
    // highest or lowest level.
    if (score > INT32_MAX) score = INT32_MAX;
    if (score < INT32_MIN) score = INT32_MIN;
    return GetLevel(static_cast<int>(score));
}

void kx_LevelManager::Check(int score) {
    // Only raises the flag; a later check with a lower score does not clear it.
    if (GetLevelID(score) > LastLevel) m_isNewLevel = true;
}

void RegisterLevelComponents(eng::ComponentRegistry& registry) {
    // The struct is registered only if the registry does not know it yet, so a repeated
    // registration is avoided.
    if (!registry.FindType(std::type_index(typeid(LevelInfo)))) {
        registry.Struct<LevelInfo>("LevelInfo")
            .Field("Name", &LevelInfo::Name)
            .Field("ScoreNeeded", &LevelInfo::ScoreNeeded)
            .Field("Icon", &LevelInfo::Icon);
    }
    registry.Asset<kx_LevelManager>("LevelManager")
        .Field("Levels", &kx_LevelManager::Levels)
        .Field("UpdateLevelsInMidGame", &kx_LevelManager::UpdateLevelsInMidGame);
}
