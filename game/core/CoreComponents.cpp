/*
 * Registers the core content types by calling each group's own function, the shared enums first,
 * and then adds the update manager here directly. SlowUpdateTime is the one field of the manager
 * that content can set.
 */
#include "game/core/CoreComponents.h"

#include "game/core/GameTypes.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_Localization.h"
#include "game/core/kx_LocalizationUI.h"
#include "game/core/kx_ObjectPooling.h"
#include "game/core/kx_UpdateManager.h"
#include "platform/engine/Registry.h"

void RegisterCoreComponents(eng::ComponentRegistry& reg) {
    RegisterGameTypes(reg);
    RegisterGameDataTypes(reg);
    RegisterObjectPoolTypes(reg);
    RegisterLocalizationTypes(reg);
    RegisterLocalizationUiComponents(reg);
    reg.Component<kx_UpdateManager>("kx_UpdateManager")
        .Field("SlowUpdateTime", &kx_UpdateManager::SlowUpdateTime);
}
