/*
 * Registers the weapon types with the engine's component registry so that content can create them
 * and set their fields. Some families have a registration function of their own, called first; the
 * smaller components are described field by field here. Each quoted field name is tied to a member
 * pointer, and the two can be renamed independently.
 */
#include "game/weapons/WeaponComponents.h"

#include "game/hud/kx_UCrosshair.h"
#include "game/weapons/kx_AutoWeaponFire.h"
#include "game/weapons/kx_Bullet.h"
#include "game/weapons/kx_ClassCustomize.h"
#include "game/weapons/kx_ClassManager.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "game/weapons/kx_GunPickUp.h"
#include "game/weapons/kx_PickGunManager.h"
#include "game/weapons/kx_Recoil.h"
#include "game/weapons/kx_WeaponHUD.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/ui/Graphic.h"

void RegisterWeaponComponents(eng::ComponentRegistry& reg) {
    // The fields of these six families are listed in their own functions, so a new field of a gun,
    // for example, is added there and not here.
    RegisterCrosshairTypes(reg);
    RegisterClassManagerTypes(reg);
    RegisterClassCustomizeTypes(reg);
    RegisterGunTypes(reg);
    RegisterGunManagerTypes(reg);
    RegisterPickUpTypes(reg);
    // Only the layers a bullet can hit are set in content; damage, speed, spread and lifetime come
    // with each shot in BulletData.
    reg.Component<kx_Bullet>("kx_Bullet").Field("HitLayers", &kx_Bullet::HitLayers);
    reg.Component<kx_Recoil>("kx_Recoil").Field("MaxRecoil", &kx_Recoil::MaxRecoil);
    reg.Component<kx_WeaponHUD>("kx_WeaponHUD")
        .Field("AmmoText", &kx_WeaponHUD::AmmoText)
        .Field("FireTypeText", &kx_WeaponHUD::FireTypeText)
        .Field("LeftNotifier", &kx_WeaponHUD::LeftNotifier)
        .Field("NotifierTime", &kx_WeaponHUD::NotifierTime)
        .Field("SlotTexts", &kx_WeaponHUD::SlotTexts)
        .Field("PickUpPanel", &kx_WeaponHUD::PickUpPanel)
        .Field("PickUpText", &kx_WeaponHUD::PickUpText)
        .Field("PickUpButton", &kx_WeaponHUD::PickUpButton);
    // A member that is left out of this list is not bound to content here and keeps the value its
    // class gives it.
    reg.Component<kx_AutoWeaponFire>("kx_AutoWeaponFire")
        .Field("WaitToFireTime", &kx_AutoWeaponFire::WaitToFireTime)
        .Field("ViewRange", &kx_AutoWeaponFire::ViewRange)
        .Field("SniperRangeMultiplier", &kx_AutoWeaponFire::SniperRangeMultiplier)
        .Field("BarUI", &kx_AutoWeaponFire::BarUI)
        .Field("BarImage", &kx_AutoWeaponFire::BarImage)
        .Field("PlayerCamera", &kx_AutoWeaponFire::PlayerCamera);
}
