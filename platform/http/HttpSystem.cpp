/*
 * Routes the free functions to the client owned by the current world, so their requests advance
 * when that world runs OnAfterUpdate.
 */
#include "platform/http/HttpSystem.h"

namespace http {

HttpSystem& HttpSystem::Of(eng::World& world) {
    return world.GetOrAddSystem<HttpSystem>();
}

std::shared_ptr<Request> Post(std::string_view url, const Form& form) {
    return HttpSystem::Of(eng::World::Current()).GetClient().Post(url, form);
}

std::shared_ptr<Request> Get(std::string_view url) {
    return HttpSystem::Of(eng::World::Current()).GetClient().Get(url);
}

}  // namespace http
