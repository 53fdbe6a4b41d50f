#pragma once
// Private to the engine: the parsed, checked form of a template or scene file, and building game
// objects from it. A template is parsed and checked once per world; each instance then only creates
// objects and applies the cached field values.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/RegistryJson.h"

namespace eng {

class GameObject;
class Transform;
class World;

namespace content {

struct ProtoField {
    const FieldInfo* field = nullptr;
    const Json* value = nullptr;  // inside one of the prototype's documents
    int scope = 0;                // where path references are resolved
};

struct ProtoComponent {
    const TypeEntry* entry = nullptr;
    int enabled = -1;  // -1: as constructed, else 0/1
    std::vector<ProtoField> fields;
};

struct ProtoNode {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position{};
    Quaternion rotation = Quaternion::identity;
    Vector3 scale{1, 1, 1};
    int parent = -1;   // index in Prototype::nodes; parents come before their children
    std::string path;  // from the file's top, for error lines
    std::vector<ProtoComponent> components;
};

// Paths of one file (a template or scene, or a template nested in it) to node indices.
struct ProtoScope {
    std::string file;
    std::unordered_map<std::string, int> paths;
};

struct Prototype {
    std::string name;
    std::vector<ProtoNode> nodes;
    std::vector<ProtoScope> scopes;  // scopes[0] is the file itself
    std::vector<std::shared_ptr<const Json>> documents;
    std::vector<std::shared_ptr<ObjectControl>> externals;  // clones: references out of the copied tree
    int RootCount() const;
};

// Templates of one world, parsed once and kept.
class TemplateLibrary {
public:
    TemplateLibrary(const ComponentRegistry* registry, std::filesystem::path contentRoot);

    // The checked template, or null with `error` set (one line).
    std::shared_ptr<const Prototype> Get(const std::string& name, std::string& error);
    bool Exists(const std::string& name) const;
    // Parses and checks a scene file (not cached: scenes are loaded rarely).
    std::shared_ptr<const Prototype> CompileScene(const std::string& name, std::string& error);
    // A template or scene from text (tools, fuzzing); `file` names it in error lines.
    std::shared_ptr<const Prototype> CompileText(const std::string& text, const std::string& file,
                                                 bool isScene, std::string& error);
    const ComponentRegistry* Registry() const { return m_registry; }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::shared_ptr<const Prototype> Compile(const std::string& name, const std::filesystem::path& file,
                                             const std::string& displayFile, bool isScene,
                                             std::string& error);
    std::shared_ptr<const Prototype> CompileDocument(const std::string& name, std::shared_ptr<Json> doc,
                                                     const std::string& displayFile, bool isScene,
                                                     std::string& error);

    const ComponentRegistry* m_registry;
    std::filesystem::path m_root;
    std::unordered_map<std::string, std::shared_ptr<const Prototype>> m_templates;
    std::unordered_map<std::string, std::string> m_failures;
    std::set<std::string> m_compiling;
};

TemplateLibrary& TemplatesOf(World& world);

// Creates the prototype's objects (inside the caller's construction scope) under `parent`.
// On failure nothing is left in the world and `error` is set. `roots` receives the top objects.
bool BuildPrototype(World& world, const Prototype& prototype, Transform* parent,
                    std::vector<GameObject*>& roots, std::string& error);

// A prototype that copies a live object tree (components through their registered fields).
std::shared_ptr<Prototype> PrototypeOfObject(const GameObject& original, const ComponentRegistry& registry);

// The live tree in the template file format; references inside it become paths, references out of
// it are left empty (with a warning).
Json TemplateJsonOf(const GameObject& root, const ComponentRegistry& registry);

}  // namespace content
}  // namespace eng
