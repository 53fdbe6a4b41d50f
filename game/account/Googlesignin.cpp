/*
 * Sets up the platform service on waking, before any Sign call, because an authentication that
 * completes without an activation fails. The outcome of Sign is only visible in the log, and only
 * when it fails.
 */
#include "game/account/Googlesignin.h"

#include "game/account/PlatformSignIn.h"
#include "platform/core/Log.h"

void Googlesignin::Awake() {
    PlatformSignInService::Current().Activate({.scope = "profile",
                                               .requestEmail = true,
                                               .requestServerAuthCode = true,
                                               .forceRefresh = false,
                                               .debugLog = true});
}

void Googlesignin::Sign() {
    PlatformSignInService::Current().Authenticate([](bool success) {
        if (!success) core::LogMessage("Errof");
    });
}

void Googlesignin::OnApplicationQuit() {
    PlatformSignInService::Current().SignOut();
}
