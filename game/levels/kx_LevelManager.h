#pragma once
// Experience levels: the authored list of levels, a score's level and next level, and the flag that
// the local player reached a new level since the lobby last looked. Nothing is kept on the backend:
// levels always follow from scores. The asset "LevelManager" is loaded once per world.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "game/core/kx_GameData.h"

namespace eng {
class ComponentRegistry;
}

class kx_LevelManager {
public:
    // Ascending ScoreNeeded; the first entry is the starting level.
    std::vector<LevelInfo> Levels;
    // A player's current match score counts towards the level shown during a match.
    bool UpdateLevelsInMidGame = true;
    // The level index the lobby last recorded for the local player.
    int LastLevel = 0;

    // The current world's manager, loaded on first use; nullptr (logged) when the asset is missing.
    static kx_LevelManager* Instance();
    // The local player's lifetime score. The account layer installs it (the backend client object
    // lives above this layer); without a source the local score is 0.
    static void SetLocalScoreSource(std::function<int()> source);

    int GetLevelID(int score) const;
    const LevelInfo* GetLevel(int score) const;
    // With a single level, a score below its threshold gets that level as its next one: it is the
    // only level still ahead.
    const LevelInfo* GetNextLevel(int score) const;
    int GetLevelID() const;
    const LevelInfo* GetLevel() const;
    // From a room player's published "TotalScore" and match "Score".
    const LevelInfo* GetPlayerLevelInfo(int totalScore, int matchScore) const;

    bool isNewLevel() const { return m_isNewLevel; }
    void SetNewLevel(bool value) { m_isNewLevel = value; }
    void GetInfo() { LastLevel = GetLevelID(); }
    // Flags a rise above LastLevel; never clears the flag.
    void Check(int score);
    void Refresh() { m_isNewLevel = false; }

private:
    // Index of the first level whose threshold is above score, or Levels.size() when none is.
    size_t FirstAbove(int score) const;
    bool m_isNewLevel = false;
};

void RegisterLevelComponents(eng::ComponentRegistry& registry);
