/*
 * Fills one feed line from a KillFeed and ages it frame by frame until it fades.
 */
#include "game/match/kx_KillFeedUI.h"

#include "game/match/kx_KillFeed.h"
#include "game/match/kx_LocalKillUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"

// The names go in as they are, because kx_KillFeed has already escaped them.
void kx_KillFeedUI::Init(const KillFeed& feed) {
    if (eng::Text* t = KillerText.Get()) {
        t->text = feed.Killer;
        t->color = feed.KillerColor;
    }
    if (eng::Text* t = KilledText.Get()) {
        t->text = feed.Killed;
        t->color = feed.KilledColor;
    }
    if (eng::Text* t = WeaponText.Get()) t->text = feed.HowKill;
    if (eng::GameObject* mark = KillTypeImage.Get()) mark->SetActive(feed.HeatShot);
}

void kx_KillFeedUI::Update() {
    m_age += eng::Time::deltaTime();
    // Past ShowSeconds the age stays over the limit, so the fade call below repeats each frame
    // until the line is gone.
    if (m_age < ShowSeconds) return;
    FadeOutAndDestroy(Alpha.Get(), gameObject());
}
