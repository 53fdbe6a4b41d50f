/*
 * Measures idle time from lastInput, which OnUpdate moves to the current time on every frame with
 * activity. With a limit of 60 seconds, Watching turns on after 30 idle seconds, the countdown
 * shows from 50, and the match is left once 60 have passed. Awake must set the starting time and
 * mouse position first, since OnUpdate compares against both.
 */
#include "game/lobby/kx_AFK.h"

#include "game/core/kx_GameData.h"
#include "game/core/kx_Localization.h"
#include "game/core/kx_UtilityHelper.h"
#include "game/hud/kx_UIReferences.h"
#include "game/lobby/kx_NetworkGame.h"
#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"

namespace {

// Looked up on each use, and null when there is no HUD or it has no such text; callers then show
// nothing, but the timer still runs.
eng::Text* AFKText() {
    kx_UIReferences* hud = kx_UIReferences::Instance();
    return hud ? hud->AFKText.Get() : nullptr;
}

void ShowAFKText(bool show) {
    if (eng::Text* text = AFKText()) text->gameObject().SetActive(show);
}

}  // namespace

void LeaveTheMatch() {
    if (!net::Network::IsConnected()) {
        if (kx_GameData* data = kx_GameData::Instance()) kx_UtilityHelper::LoadLevel(data->MainMenuScene);
        return;
    }
    net::Network::LeaveRoom();
}

void kx_AFK::Awake() {
    kx_GameData* data = kx_GameData::Instance();
    AFKTimeLimit = data ? data->AFKTimeLimit : 60;
    if (!data || !data->DetectAFK) {
        SetEnabled(false);
        return;
    }
    // Starting from the current time matters: left at 0, a map opened 300 seconds into the session
    // would begin with 300 idle seconds.
    lastInput = static_cast<float>(eng::Time::time());
    oldMousePosition = eng::Input::mousePosition();
}

void kx_AFK::OnUpdate() {
    const float now = static_cast<float>(eng::Time::time());
    const eng::Vector3 mouse = eng::Input::mousePosition();
    // Without a local player the frame counts as active, so idle time starts only once there is
    // one.
    const bool idle = net::Network::LocalPlayer() && !eng::Input::anyKey() && eng::Input::touchCount() == 0 &&
                      mouse == oldMousePosition;
    if (idle) {
        if (now - lastInput > AFKTimeLimit * 0.5f) Watching = true;
    } else {
        lastInput = now;
        // Watching limits the hiding to the first active frame after a long idle spell, instead of
        // touching the text every frame.
        if (Watching) {
            ShowAFKText(false);
            Watching = false;
        }
    }
    oldMousePosition = mouse;
    const float remaining = AFKTimeLimit - (now - lastInput);
    // With a limit of 60 and 53 idle seconds, remaining is 7 and the text shows "7.00" within the
    // localized sentence.
    if (lastInput + AFKTimeLimit - 10 < now && remaining >= 0) {
        ShowAFKText(true);
        if (eng::Text* text = AFKText())
            text->text =
                core::Format(kx_Localization::Instance()->GetText(31), core::Format("{0:N2}", remaining));
    }
    // Leaving lets this run once, though the limit stays exceeded on the frames that follow. The
    // kick flag is set before leaving so that it is already in place when the match ends.
    if (lastInput + AFKTimeLimit < now && !Leaving) {
        kx_UtilityHelper::LockCursor(false);
        if (kx_NetworkGame* game = kx_NetworkGame::Instance()) game->hasAFKKick = true;
        LeaveTheMatch();
        Leaving = true;
    }
}
