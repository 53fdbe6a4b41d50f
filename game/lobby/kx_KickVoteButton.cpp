/*
 * Handles a click on a scoreboard pop-up button by closing the pop-up and, unless Close is set,
 * requesting a kick vote.
 */
#include "game/lobby/kx_KickVoteButton.h"

#include "game/lobby/kx_KickVotation.h"
#include "game/match/kx_Scoreboard.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Selectable.h"

void kx_KickVoteButton::Awake() {
    if (eng::Button* button = gameObject().GetComponent<eng::Button>())
        button->onClick.Subscribe(this, [this] { Run(); });
}

void kx_KickVoteButton::Run() {
    kx_Scoreboard* board = kx_Scoreboard::Instance();
    if (!board) return;
    // Read before the pop-up closes, because that call passes 0 as the player.
    int32_t target = board->PopUpPlayer;
    board->OpenScoreboardPopUp(false, 0);
    if (Close) return;
    if (kx_KickVotation* vote = kx_KickVotation::Instance()) vote->RequestKick(target);
}
