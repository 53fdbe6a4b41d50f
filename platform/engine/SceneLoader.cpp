/*
 * Answers which scenes a world has, and in which order, and builds them from content. The list is
 * filled once in a constructor and does not change afterwards; lookups by name and index search
 * it. Validate and Build both compile the scene through the world's templates, but only Build goes
 * on to create objects.
 */
#include "platform/engine/SceneLoader.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/TemplatesPrototype.h"

namespace eng {

ContentSceneSource::ContentSceneSource(World& world) : m_world(world) {
    const std::filesystem::path file = ContentRoot(world) / "scenes" / "build.json";
    content::Json doc;
    std::string error;
    if (!content::LoadJsonFile(file.string(), "scenes/build.json", doc, error)) {
        core::LogError(error);
        return;
    }
    // The object test comes first, because indexing an array or a number with a string key throws.
    const content::Json* list = doc.is_object() && doc.contains("scenes") ? &doc["scenes"] : nullptr;
    if (!list || !list->is_array()) {
        core::LogError("scenes/build.json: expected {\"scenes\": [names...]}");
        return;
    }
    std::vector<std::string> names;
    for (const auto& n : *list) {
        if (!n.is_string() || n.get<std::string>().empty()) {
            core::LogError("scenes/build.json: every scene entry must be a name, got " + n.dump());
            return;
        }
        names.push_back(n.get<std::string>());
    }
    // Assigned only after the whole list passed, so one bad entry leaves no half-filled list with
    // shifted indexes.
    m_scenes = std::move(names);
}

ContentSceneSource::ContentSceneSource(World& world, std::vector<std::string> scenes)
    : m_world(world), m_scenes(std::move(scenes)) {}

bool ContentSceneSource::Has(const std::string& name) const {
    return std::find(m_scenes.begin(), m_scenes.end(), name) != m_scenes.end();
}

std::string ContentSceneSource::NameOfIndex(int index) const {
    return index >= 0 && index < static_cast<int>(m_scenes.size()) ? m_scenes[static_cast<size_t>(index)]
                                                                   : std::string();
}

int ContentSceneSource::IndexOfName(const std::string& name) const {
    auto it = std::find(m_scenes.begin(), m_scenes.end(), name);
    // Exact, case-sensitive match. In {Menu, Forest, Harbour}, "Harbour" gives 2 and an unknown
    // name -1; a name listed twice gives its first index.
    return it == m_scenes.end() ? -1 : static_cast<int>(it - m_scenes.begin());
}

bool ContentSceneSource::Validate(const std::string& name, std::string& error) {
    // The comma operator sets the message first and then returns false.
    if (!Has(name)) return error = "Scene '" + name + "' is not in the build list", false;
    WorldScope scope(m_world);
    return content::TemplatesOf(m_world).CompileScene(name, error) != nullptr;
}

bool ContentSceneSource::Build(World& world, const std::string& name, std::string& error) {
    WorldScope scope(world);
    // The build list is not consulted here, so a scene outside it can be built too. On null the
    // message in `error` comes from CompileScene.
    auto proto = content::TemplatesOf(world).CompileScene(name, error);
    if (!proto) return false;
    // BuildPrototype reports the root objects here; this caller has no use for them.
    std::vector<GameObject*> roots;
    return content::BuildPrototype(world, *proto, nullptr, roots, error);
}

}  // namespace eng
