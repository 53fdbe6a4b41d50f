#include "game/match/MatchComponents.h"

#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Registry.h"

void RegisterMatchComponents(eng::ComponentRegistry& registry) {
    registry.Component<kx_NetworkHelper>("kx_NetworkHelper");
}
