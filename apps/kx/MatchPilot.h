#pragma once
// What a player does in the match's menus, through their buttons: a team button once, then the
// first character of the selector; after the results, the button back to the lobby. `kx play`
// drives one per peer, `kx client` its own.
namespace eng {
class World;
}
class kx_GameManager;

namespace kxapp {

struct MatchPilot {
    int teamButton = 1;  // 1 Delta, 2 Recon, otherwise the free-for-all button
    // Walk the body towards the nearest enemy bot (for a body that has no driver of its own).
    bool walkToTheFight = true;
    bool joined = false;

    void Drive(eng::World& world);
    // Taps "back to the lobby" on the results panel; false while it is not shown.
    static bool LeaveResults(eng::World& world);

private:
    static void WalkToTheFight(kx_GameManager& gm);
};

}  // namespace kxapp
