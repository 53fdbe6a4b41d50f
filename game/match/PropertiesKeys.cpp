/*
 * Builds the saved class's settings key from the product name: "kx.playerclass".
 */
#include "game/match/PropertiesKeys.h"

#include "platform/core/Format.h"

std::string PropertiesKeys::PlayerClassKey() {
    return core::Format("{0}.playerclass", ProductName);
}
