/*
 * Hands the engine's component registry two navigation components, each under a text name and with
 * a chain of fields that pairs a name with a member pointer. It keeps no state; all it adds goes
 * into the registry it is given.
 */
#include "platform/nav/Register.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshLink.h"

namespace nav {

void RegisterNavComponents(eng::ComponentRegistry& registry) {
    // A member is registered only if it has a line in this chain, so a new agent setting that
    // scenes should supply needs its own Field call here too.
    registry.Component<NavMeshAgent>("NavMeshAgent")
        .Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("autoBraking", &NavMeshAgent::autoBraking)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("updatePosition", &NavMeshAgent::updatePosition)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("baseOffset", &NavMeshAgent::baseOffset)
        .Field("areaMask", &NavMeshAgent::areaMask);
    registry.Component<NavMeshLink>("NavMeshLink")
        .Field("startTransform", &NavMeshLink::startTransform)
        .Field("endTransform", &NavMeshLink::endTransform)
        .Field("startPoint", &NavMeshLink::startPoint)
        .Field("endPoint", &NavMeshLink::endPoint)
        .Field("bidirectional", &NavMeshLink::bidirectional)
        .Field("width", &NavMeshLink::width)
        .Field("area", &NavMeshLink::area);
}

}  // namespace nav
