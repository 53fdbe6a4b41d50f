#pragma once
// Worlds for physics and navigation tests and benchmarks: the component registry of these layers,
// the source tree's content, and scenes read from content/scenes by name.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/FunctionSceneSource.h"
#include "platform/engine/Registry.h"
#include "platform/engine/TemplatesPrototype.h"
#include "platform/engine/World.h"
#include "platform/physics/Register.h"

namespace kxtest {

inline eng::WorldOptions ArenaOptions(std::string name,
                                      std::function<void(eng::ComponentRegistry&)> more = {},
                                      std::filesystem::path contentRoot = KX_SOURCE_DIR "/content") {
    auto registry = std::make_shared<eng::ComponentRegistry>();
    phys::RegisterPhysicsComponents(*registry);
    if (more) more(*registry);
    eng::WorldOptions options;
    options.name = std::move(name);
    options.contentRoot = std::move(contentRoot);
    options.registry = registry;
    options.echoToConsole = false;
    return options;
}

// Scenes by file name, whether or not they are in the build list.
inline void UseSceneFiles(eng::World& world, const std::vector<std::string>& names) {
    auto source = std::make_shared<eng::FunctionSceneSource>();
    for (const std::string& name : names) {
        source->Add(name, [name](eng::World& w, std::string& error) {
            auto proto = eng::content::TemplatesOf(w).CompileScene(name, error);
            if (!proto) return false;
            std::vector<eng::GameObject*> roots;
            return eng::content::BuildPrototype(w, *proto, nullptr, roots, error);
        });
    }
    world.SetSceneSource(source);
}

}  // namespace kxtest
