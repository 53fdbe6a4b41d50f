/*
 * Fills the kill-cam panel in one Show call: the gun from the game data, the killer's name, and
 * the health read from the killer's body as this peer's scene holds it at that moment.
 */
#include "game/match/kx_KillCamUI.h"

#include <cmath>

#include "game/core/kx_GameData.h"
#include "game/core/kx_Localization.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "platform/core/Format.h"
#include "platform/core/TextCase.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RichText.h"

kx_KillCamUI* kx_KillCamUI::Instance() {
    return eng::World::Current().FindObjectOfType<kx_KillCamUI>(true);
}

void kx_KillCamUI::Show(const std::string& killer, int gunID) {
    kx_GameData* data = kx_GameData::Instance();
    const kx_GunInfo* weapon = data ? data->GetWeapon(gunID) : nullptr;
    if (eng::Image* image = GunImage.Get(); image && weapon) image->sprite = weapon->GunIcon.id;
    // A gunID that the game data doesn't know gives an empty name.
    if (eng::Text* t = GunNameText.Get()) t->text = weapon ? core::ToUpper(weapon->Name) : std::string();
    // The labels get the escaped name; FindActor below is given the raw one.
    const std::string name = eng::RichText::Escape(killer);
    if (eng::Text* t = KillerNameText.Get()) t->text = name;
    if (eng::Text* t = KillCamSpectatingText.Get())
        t->text = core::Format("<size=8>{0}:</size>\n{1}",
                               core::ToUpper(kx_Localization::Instance()->GetText(26)), name);
    eng::Text* health = KillerHealthText.Get();
    if (!health) return;
    kx_GameManager* manager = kx_GameManager::Instance();
    eng::Transform* body = manager ? manager->FindActor(killer) : nullptr;
    if (!body) {
        // With no body to read, the text is cleared so that an earlier killer's health doesn't
        // stay on screen.
        health->text.clear();
        return;
    }
    // Rounded down: 37.9 health reads "HEALTH: 37".
    if (auto* damage = body->gameObject().GetComponentInChildren<kx_PlayerDamageManager>())
        health->text = core::Format("HEALTH: {0}", static_cast<int>(std::floor(damage->health)));
}
