/*
 * Describes the networking components to the engine's registry, pairing each type, enumerator and
 * exposed field with a string name.
 */
#include "platform/net/engine/NetComponents.h"

#include "platform/engine/Registry.h"
#include "platform/net/engine/NetworkTransformView.h"
#include "platform/net/engine/NetworkView.h"

namespace net {

void RegisterNetComponents(eng::ComponentRegistry& registry) {
    // Enumerators are listed by hand, so one added to the enum needs its own pair here.
    registry.Enum<ViewSynchronization>("ViewSynchronization",
                                       {{"Off", ViewSynchronization::Off},
                                        {"Unreliable", ViewSynchronization::Unreliable},
                                        {"UnreliableOnChange", ViewSynchronization::UnreliableOnChange}});
    // Names are separate literals, so renaming a C++ member does not change its registered name.
    registry.Component<NetworkView>("NetworkView")
        .Field("viewID", &NetworkView::viewID)
        .Field("synchronization", &NetworkView::synchronization)
        .Field("observed", &NetworkView::observed);
    // Only the fields listed here are registered; other members of the component stay unknown to
    // this call.
    registry.Component<NetworkTransformView>("NetworkTransformView")
        .Field("synchronizePosition", &NetworkTransformView::synchronizePosition)
        .Field("synchronizeRotation", &NetworkTransformView::synchronizeRotation)
        .Field("interpolationDelay", &NetworkTransformView::interpolationDelay)
        .Field("maxExtrapolation", &NetworkTransformView::maxExtrapolation);
}

}  // namespace net
