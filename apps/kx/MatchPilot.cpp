/*
 * Plays the menus of a match by clicking its buttons. Drive is meant to be called again and again,
 * and takes the next step it can: a team button, then a character, then, if asked for, a walk
 * towards an enemy bot. `joined` is the progress kept between calls; a step that is not possible
 * yet is simply tried on a later call.
 */
#include "apps/kx/MatchPilot.h"

#include <string>

#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/match/PlayerProperties.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_MatchButton.h"
#include "game/match/kx_PlayerSelector.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/net/engine/Network.h"
#include "platform/physics/CharacterController.h"

namespace kxapp {

namespace {

// Null when nothing is at the path, the object is hidden or it has no button.
eng::Button* ButtonAt(eng::World& world, const std::string& path) {
    eng::GameObject* o = world.Find(path);
    return o && o->activeInHierarchy() ? o->GetComponent<eng::Button>() : nullptr;
}

}  // namespace

void MatchPilot::Drive(eng::World& world) {
    kx_GameManager* gm = kx_GameManager::Instance();
    if (!gm || gm->GameFinish) return;
    if (!joined) {
        if (eng::Button* b = ButtonAt(world, teamButton == 1   ? "Match/MatchHUD/TeamButtons/Delta"
                                             : teamButton == 2 ? "Match/MatchHUD/TeamButtons/Recon"
                                                               : "Match/MatchHUD/TeamButtons/Free")) {
            // Stays false until a click is accepted, so the team button is tried again on the next
            // call.
            joined = b->Click();
        }
        return;
    }
    // An option that is still animating is left for a later call.
    if (kx_PlayerSelector* selector = kx_PlayerSelector::Instance()) {
        auto options = selector->Options();
        if (!options.empty() && !options.front()->isAnimating && options.front()->SelectButton)
            options.front()->SelectButton->Click();
    }
    if (walkToTheFight) WalkToTheFight(*gm);
}

bool MatchPilot::LeaveResults(eng::World& world) {
    for (kx_MatchButton* button : world.FindObjectsOfType<kx_MatchButton>()) {
        if (button->Action != "GoToLobby" || !button->gameObject().activeInHierarchy()) continue;
        if (auto* b = button->gameObject().GetComponent<eng::Button>(); b && b->Click()) return true;
    }
    return false;
}

// Until a body has its own driver, the pilot walks it towards the nearest bot of another team and
// stops at fighting distance, so that the bots find it.
void MatchPilot::WalkToTheFight(kx_GameManager& gm) {
    if (!gm.OurPlayer) return;
    auto* mover = gm.OurPlayer->GetComponent<phys::CharacterController>();
    if (!mover) return;
    kx_AIMananger* bots = kx_AIMananger::Instance();
    if (!bots) return;
    eng::Vector3 me = gm.OurPlayer->transform().position();
    const kx_AIShooterAgent* enemy =
        bots->NearestEnemyBot(me, PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer()));
    if (!enemy || eng::Vector3::Distance(enemy->transform().position(), me) < 15) return;
    eng::Vector3 step = enemy->transform().position() - me;
    // Without the height difference the step is level, and normalizing it gives the same speed of
    // 3.5 however far above or below the bot stands.
    step.y = 0;
    mover->SimpleMove(step.normalized() * 3.5f);
}

}  // namespace kxapp
