/*
 * Compiles template and scene JSON into a flat list of nodes, builds live objects from such a
 * list, and turns live objects back into a list or into JSON. Parents stand before their children
 * in the list, and nodes refer to each other by index. Component fields are pointers into JSON
 * documents that the prototype keeps alive, each with the number of the scope in which its paths
 * are looked up. Compiling checks every field without a target object; building reads the same
 * fields again into real components. Copying skips the path lookup and writes references as node
 * and slot numbers.
 */
#include "platform/engine/TemplatesPrototype.h"

#include <system_error>

#include "platform/core/Log.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"

namespace eng::content {

int Prototype::RootCount() const {
    int n = 0;
    for (auto& node : nodes) n += node.parent < 0 ? 1 : 0;
    return n;
}

namespace {

// Starts out empty for each world; TemplatesOf fills it on first use.
struct TemplateLibrarySlot {
    std::unique_ptr<TemplateLibrary> library;
};
const WorldLocal<TemplateLibrarySlot> kTemplates;

// Checks path references of a file against its scope tables.
class ScopeRefChecker final : public RefReader {
public:
    ScopeRefChecker(const Prototype& p, int scope) : m_proto(p), m_scope(scope) {}
    // Only judges whether the reference could be resolved: no objects exist yet, so `out` is left
    // untouched. A path must name a node in the table of the scope given to the constructor.
    bool Resolve(const Json& value, const ValueType& type, Object** out, std::string& error) override {
        if (!value.is_string()) return error = "expected an object path, got " + JsonTypeName(value), false;
        const std::string& path = value.get_ref<const std::string&>();
        auto& table = m_proto.scopes[static_cast<size_t>(m_scope)].paths;
        auto it = table.find(path == "." ? std::string() : path);
        if (it == table.end()) return error = "dangling reference " + Quoted(path), false;
        // An existing path is enough for a reference to an object or to a Transform, since every
        // object has one and it is not among the node's listed components. Other component
        // references need a matching component on the node.
        if (type.kind != ValueKind::ComponentRef || *type.type == typeid(Ref<Transform>)) return true;
        for (auto& c : m_proto.nodes[static_cast<size_t>(it->second)].components)
            if (c.entry->throwPointer && type.acceptsType(c.entry->throwPointer)) return true;
        error = Quoted(path) + " has no component of the type this reference holds";
        return false;
    }

private:
    const Prototype& m_proto;
    int m_scope;
};

// Walks one document depth first and appends to the prototype's node list. That list may
// reallocate whenever a node is added, so the methods pass indices around and fetch a node again
// after compiling children.
class Compiler {
public:
    Compiler(TemplateLibrary& library, Prototype& proto, std::string file, bool isScene)
        : m_library(library), m_proto(proto), m_file(std::move(file)), m_isScene(isScene) {}

    bool Node(const Json& j, int parent, std::string& error) {
        const std::string parentPath =
            parent < 0 ? std::string() : m_proto.nodes[static_cast<size_t>(parent)].path;
        if (!j.is_object())
            return error =
                       ContentError(m_file, parentPath, "", "", "expected an object, got " + JsonTypeName(j)),
                   false;
        // The depth counts levels within this document: a root enters at 0, so 256 nested levels
        // pass and the next is refused. A nested template is compiled by its own Compiler, which
        // starts again at 0.
        if (m_depth >= kMaxDepth)
            return error = ContentError(m_file, parentPath, "", "children", "objects nest too deeply"), false;
        ++m_depth;
        bool ok = j.contains("template") ? TemplateInstance(j, parent, error) : Plain(j, parent, error);
        --m_depth;
        return ok;
    }

    bool Plain(const Json& j, int parent, std::string& error) {
        const std::string parentPath =
            parent < 0 ? std::string() : m_proto.nodes[static_cast<size_t>(parent)].path;
        int index = static_cast<int>(m_proto.nodes.size());
        m_proto.nodes.emplace_back();
        m_proto.nodes.back().parent = parent;
        m_proto.nodes.back().name = "GameObject";
        // The name is read ahead of the other keys, because the node's path depends on it, and
        // both error messages and children's paths use that path. Without a name the node stays
        // "GameObject".
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string())
                return error = ContentError(m_file, parentPath, "", "name",
                                            "expected a string, got " + JsonTypeName(*it)),
                       false;
            m_proto.nodes.back().name = it->get<std::string>();
        }
        SetPath(index);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "name") continue;
            if (key == "components") {
                if (!Components(it.value(), index, nullptr, error)) return false;
            } else if (key == "children") {
                if (!Children(it.value(), index, error)) return false;
            } else if (!Common(key, it.value(), index, error)) {
                return false;
            }
        }
        return true;
    }

    // Checks every field value once all objects of the file are known.
    bool CheckFields(std::string& error) {
        BuildScopeTable();
        ReadContext ctx;
        ctx.registry = m_library.Registry();
        ctx.templateExists = [this](const std::string& name) { return m_library.Exists(name); };
        for (auto& node : m_proto.nodes) {
            for (auto& comp : node.components) {
                for (auto& f : comp.fields) {
                    // Fields taken over from a nested template keep that template's scope, so
                    // their paths and their error messages refer to its file and not to the outer
                    // one.
                    ScopeRefChecker refs(m_proto, f.scope);
                    ctx.refs = &refs;
                    std::string message, where;
                    if (!ReadField(ctx, *comp.entry, *f.field, *f.value, nullptr, message, where)) {
                        error = ContentError(m_proto.scopes[static_cast<size_t>(f.scope)].file, node.path,
                                             comp.entry->name, where, message);
                        return false;
                    }
                }
            }
        }
        return true;
    }

private:
    // Needs the parent's path to be final already, which holds when nodes are handled in index
    // order. These paths include the root's name and serve error messages; references use the
    // scope tables instead.
    void SetPath(int index) {
        ProtoNode& n = m_proto.nodes[static_cast<size_t>(index)];
        n.path = n.parent < 0 ? n.name : m_proto.nodes[static_cast<size_t>(n.parent)].path + "/" + n.name;
    }

    // Handles the keys that plain objects and template instances share. The value is read straight
    // into the node, so on an instance a key that is absent keeps what the nested template gave.
    // Unknown keys are errors, which catches misspellings.
    bool Common(const std::string& key, const Json& v, int index, std::string& error) {
        ProtoNode& n = m_proto.nodes[static_cast<size_t>(index)];
        std::string message, where;
        ReadContext ctx;
        bool ok = true;
        if (key == "tag") {
            ok = ReadValue(ctx, ValueTypeOf<std::string>(), v, &n.tag, message, where);
        } else if (key == "layer") {
            ok = ReadValue(ctx, ValueTypeOf<int>(), v, &n.layer, message, where);
            if (ok && (n.layer < 0 || n.layer > 31)) ok = false, message = "a layer must be between 0 and 31";
        } else if (key == "active") {
            ok = ReadValue(ctx, ValueTypeOf<bool>(), v, &n.active, message, where);
        } else if (key == "position") {
            ok = ReadValue(ctx, ValueTypeOf<Vector3>(), v, &n.position, message, where);
        } else if (key == "rotation") {
            ok = ReadValue(ctx, ValueTypeOf<Quaternion>(), v, &n.rotation, message, where);
        } else if (key == "scale") {
            ok = ReadValue(ctx, ValueTypeOf<Vector3>(), v, &n.scale, message, where);
        } else {
            ok = false;
            message = "unknown key";
        }
        // Joins the key with the place inside its value: "position" with "x" gives "position.x",
        // with "[1]" it gives "position[1]", and with nothing it stays "position".
        if (!ok) {
            where = where.empty() ? key : key + (where.front() == '[' ? "" : ".") + where;
            error = ContentError(m_file, n.path, "", where, message);
        }
        return ok;
    }

    bool Children(const Json& v, int index, std::string& error) {
        if (!v.is_array())
            return error = ContentError(m_file, m_proto.nodes[static_cast<size_t>(index)].path, "",
                                        "children", "expected an array, got " + JsonTypeName(v)),
                   false;
        for (const Json& child : v)
            if (!Node(child, index, error)) return false;
        return true;
    }

    // Adds components to a node, or (for a template instance) merges fields into one it has.
    bool Components(const Json& v, int index, const char* context, std::string& error) {
        const std::string path = m_proto.nodes[static_cast<size_t>(index)].path;
        if (!v.is_array())
            return error = ContentError(m_file, path, "", "components",
                                        "expected an array, got " + JsonTypeName(v)),
                   false;
        for (const Json& c : v) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return error = ContentError(m_file, path, "", "components",
                                            "each component needs a \"type\" name"),
                       false;
            const std::string& type = c["type"].get_ref<const std::string&>();
            const ComponentRegistry* reg = m_library.Registry();
            const TypeEntry* entry = reg ? reg->FindType(type) : nullptr;
            if (!entry || !entry->isComponent)
                return error = ContentError(m_file, path, type, "", "unknown component type"), false;
            ProtoNode& node = m_proto.nodes[static_cast<size_t>(index)];
            ProtoComponent* target = nullptr;
            // Without a context each entry adds a component, so a plain object can hold two of the
            // same type. With one, an entry goes to the last component of its type, and a new one
            // is added only when none exists.
            if (context)
                for (auto& existing : node.components)
                    if (existing.entry == entry) target = &existing;
            if (!target) {
                node.components.emplace_back();
                target = &node.components.back();
                target->entry = entry;
            }
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "type") continue;
                if (it.key() == "enabled") {
                    if (!it.value().is_boolean())
                        return error =
                                   ContentError(m_file, path, type, "enabled",
                                                "expected true or false, got " + JsonTypeName(it.value())),
                               false;
                    target->enabled = it.value().get<bool>() ? 1 : 0;
                    continue;
                }
                const FieldInfo* f = entry->FindField(it.key());
                if (!f)
                    return error = ContentError(m_file, path, type, it.key(), "unknown field of " + type),
                           false;
                // Appended after any fields the component already has, and a build applies them in
                // order, so an override wins: with "ammo" 3 in the nested template and 5 here, 3
                // is read first and then 5. Scope 0 makes paths in the override count from the
                // outer file. The pointer stays good because the prototype holds the document.
                target->fields.push_back({f, &it.value(), 0});
            }
        }
        return true;
    }

    // Copies the compiled nodes of another template into this list and then applies the instance's
    // own keys on top. The library's shared prototype is const and stays as it was, so other
    // instances are unaffected.
    bool TemplateInstance(const Json& j, int parent, std::string& error) {
        const std::string parentPath =
            parent < 0 ? std::string() : m_proto.nodes[static_cast<size_t>(parent)].path;
        const Json& nameValue = j["template"];
        if (!nameValue.is_string())
            return error = ContentError(m_file, parentPath, "", "template", "expected a template name"),
                   false;
        const std::string& name = nameValue.get_ref<const std::string&>();
        if (!m_library.Exists(name))
            return error =
                       ContentError(m_file, parentPath, "", "template", "unknown template " + Quoted(name)),
                   false;
        // May compile the other template right here, and fails if that template is already being
        // compiled further up the call chain.
        std::shared_ptr<const Prototype> inner = m_library.Get(name, error);
        if (!inner) return false;

        // Every index taken from the inner prototype moves by these offsets. With 3 nodes and 1
        // scope already present, inner node 0 becomes node 3, a child with parent 0 gets parent 3,
        // and scope 0 becomes scope 1.
        const int offset = static_cast<int>(m_proto.nodes.size());
        const int scopeOffset = static_cast<int>(m_proto.scopes.size());
        for (const ProtoNode& n : inner->nodes) {
            ProtoNode copy = n;
            copy.parent = n.parent < 0 ? parent : n.parent + offset;
            for (auto& c : copy.components)
                for (auto& f : c.fields) f.scope += scopeOffset;
            m_proto.nodes.push_back(std::move(copy));
        }
        for (const ProtoScope& s : inner->scopes) {
            ProtoScope copy = s;
            // Only the node numbers move. The path texts count from the inner root, so they hold
            // wherever the instance is placed and whatever it is renamed to.
            for (auto& [p, i] : copy.paths) i += offset;
            m_proto.scopes.push_back(std::move(copy));
        }
        // The copied fields still point into the inner documents, so this prototype must share
        // ownership of them.
        m_proto.documents.insert(m_proto.documents.end(), inner->documents.begin(), inner->documents.end());

        // The inner root is the first node copied, as a template document compiles to a single
        // root placed before its descendants. The reference is used only until the name is set,
        // since adding children below may move the nodes.
        ProtoNode& root = m_proto.nodes[static_cast<size_t>(offset)];
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string())
                return error = ContentError(m_file, parentPath, "", "name",
                                            "expected a string, got " + JsonTypeName(*it)),
                       false;
            root.name = it->get<std::string>();
        }
        // All copied paths still start at the inner root. They are rebuilt in index order, after
        // the renaming, so each node finds its parent's new path.
        for (size_t i = static_cast<size_t>(offset); i < m_proto.nodes.size(); ++i)
            SetPath(static_cast<int>(i));

        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "template" || key == "name") continue;
            if (key == "components") {
                if (!Components(it.value(), offset, "override", error)) return false;
            } else if (key == "children") {
                if (!Children(it.value(), offset, error)) return false;
            } else if (key == "overrides") {
                if (!Overrides(it.value(), offset, scopeOffset, error)) return false;
            } else if (!Common(key, it.value(), offset, error)) {
                return false;
            }
        }
        return true;
    }

    // {"Body/Hand": [{"type": "Gun", "ammo": 5}]}: paths inside the nested template.
    bool Overrides(const Json& v, int rootIndex, int innerScope, std::string& error) {
        // This reference stays valid through the loop because Components adds components and
        // fields but no nodes.
        const std::string& rootPath = m_proto.nodes[static_cast<size_t>(rootIndex)].path;
        if (!v.is_object())
            return error = ContentError(m_file, rootPath, "", "overrides", "expected an object of paths"),
                   false;
        // The table belongs to the nested template, so its keys are paths below that template's
        // root, with "." for the root itself. Children that the instance adds are not in it, which
        // makes the order of "children" and "overrides" irrelevant.
        auto& table = m_proto.scopes[static_cast<size_t>(innerScope)].paths;
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto found = table.find(it.key() == "." ? std::string() : it.key());
            if (found == table.end())
                return error = ContentError(m_file, rootPath, "", "overrides",
                                            "no object " + Quoted(it.key()) + " in the template"),
                       false;
            if (!Components(it.value(), found->second, "override", error)) return false;
        }
        return true;
    }

    // Fills the outer file's table, including the objects that came from nested templates, so
    // outer fields can refer into them. A root "Car" with a child "Wheel" gives "" and "Wheel" in
    // a template, but "Car" and "Car/Wheel" in a scene.
    void BuildScopeTable() {
        ProtoScope& scope = m_proto.scopes[0];
        scope.paths.clear();
        // Template paths start below the root ("" is the root); scene paths start with a root's name.
        std::vector<std::string> rel(m_proto.nodes.size());
        for (size_t i = 0; i < m_proto.nodes.size(); ++i) {
            const ProtoNode& n = m_proto.nodes[i];
            if (n.parent < 0) {
                rel[i] = m_isScene ? n.name : std::string();
            } else {
                const std::string& p = rel[static_cast<size_t>(n.parent)];
                rel[i] = p.empty() ? n.name : p + "/" + n.name;
            }
            scope.paths.emplace(rel[i], static_cast<int>(i));  // the first of equal names wins
        }
    }

    static constexpr int kMaxDepth = 256;  // far beyond real content; keeps the stack bounded
    TemplateLibrary& m_library;
    Prototype& m_proto;
    std::string m_file;
    bool m_isScene;
    int m_depth = 0;
};

}  // namespace

TemplateLibrary::TemplateLibrary(const ComponentRegistry* registry, std::filesystem::path contentRoot)
    : m_registry(registry), m_root(std::move(contentRoot)) {}

// Tests for the file only, so a template that fails to compile still exists by this measure. A
// slash within the name is allowed and leads to a subfolder: "props/crate" means
// templates/props/crate.json. Names that contain ".." or start with a slash are refused.
bool TemplateLibrary::Exists(const std::string& name) const {
    if (m_templates.count(name)) return true;
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(m_root / "templates" / (name + ".json"), ec);
}

// Successes and failures are both remembered, so a broken template is compiled once and later
// calls repeat its message. An unknown name is not remembered, so a file that is added later can
// still be found.
std::shared_ptr<const Prototype> TemplateLibrary::Get(const std::string& name, std::string& error) {
    if (auto it = m_templates.find(name); it != m_templates.end()) return it->second;
    if (auto it = m_failures.find(name); it != m_failures.end()) return error = it->second, nullptr;
    if (!Exists(name)) return error = "Unknown template " + Quoted(name), nullptr;
    // Holds the names now being compiled. If A nests B and B nests A, the second request for A
    // arrives while A is still in the set and fails here, instead of recursing without end.
    if (m_compiling.count(name))
        return error = "templates/" + name + ".json: the template nests itself", nullptr;
    m_compiling.insert(name);
    auto proto =
        Compile(name, m_root / "templates" / (name + ".json"), "templates/" + name + ".json", false, error);
    m_compiling.erase(name);
    if (!proto) {
        m_failures[name] = error;
        return nullptr;
    }
    m_templates[name] = proto;
    return proto;
}

// Scenes bypass the template caches: each call reads and compiles the file again.
std::shared_ptr<const Prototype> TemplateLibrary::CompileScene(const std::string& name, std::string& error) {
    return Compile(name, m_root / "scenes" / (name + ".json"), "scenes/" + name + ".json", true, error);
}

std::shared_ptr<const Prototype> TemplateLibrary::Compile(const std::string& name,
                                                          const std::filesystem::path& file,
                                                          const std::string& displayFile, bool isScene,
                                                          std::string& error) {
    auto doc = std::make_shared<Json>();
    if (!LoadJsonFile(file.string(), displayFile, *doc, error)) return nullptr;
    return CompileDocument(name, std::move(doc), displayFile, isScene, error);
}

std::shared_ptr<const Prototype> TemplateLibrary::CompileText(const std::string& text,
                                                              const std::string& file, bool isScene,
                                                              std::string& error) {
    auto doc = std::make_shared<Json>();
    if (!ParseJson(text, file, *doc, error)) return nullptr;
    return CompileDocument(file, std::move(doc), file, isScene, error);
}

std::shared_ptr<const Prototype> TemplateLibrary::CompileDocument(const std::string& name,
                                                                  std::shared_ptr<Json> doc,
                                                                  const std::string& displayFile,
                                                                  bool isScene, std::string& error) {
    // The document and scope 0 go in first, because the compiler stores pointers into that
    // document and fills that scope. Templates nested inside append theirs behind them.
    auto proto = std::make_shared<Prototype>();
    proto->name = name;
    proto->documents.push_back(doc);
    proto->scopes.push_back({displayFile, {}});
    Compiler compiler(*this, *proto, displayFile, isScene);
    if (isScene) {
        // A scene may be a bare array of objects or an object whose one permitted key is
        // "objects". Each element becomes a root, so a scene can have many roots or none.
        const Json* objects = doc.get();
        if (doc->is_object()) {
            for (auto it = doc->begin(); it != doc->end(); ++it)
                if (it.key() != "objects")
                    return error = ContentError(displayFile, "", "", it.key(), "unknown key"), nullptr;
            auto it = doc->find("objects");
            if (it == doc->end())
                return error = displayFile + ": a scene needs an \"objects\" array", nullptr;
            objects = &*it;
        }
        if (!objects->is_array())
            return error = displayFile + ": a scene needs an \"objects\" array", nullptr;
        for (const Json& o : *objects)
            if (!compiler.Node(o, -1, error)) return nullptr;
    } else if (!compiler.Node(*doc, -1, error)) {
        return nullptr;
    }
    if (!compiler.CheckFields(error)) return nullptr;
    return proto;
}

// Creates the world's library on the first call, with the registry and content root the world has
// at that moment. Later calls return the same library with its caches.
TemplateLibrary& TemplatesOf(World& world) {
    TemplateLibrarySlot& slot = kTemplates.Get(world);
    if (!slot.library) slot.library = std::make_unique<TemplateLibrary>(world.Registry(), ContentRoot(world));
    return *slot.library;
}

// ------------------------------------------------------------------------------------------ build

namespace {

// Resolves references against the objects made by the current build. It accepts paths, which come
// from files, and the "$node" and "$external" forms, which CloneRefs writes for copies. The caller
// must set `scope` before each field, since it selects the table for paths.
class BuildRefs final : public RefReader {
public:
    BuildRefs(const Prototype& p, const std::vector<GameObject*>& made,
              const std::vector<std::vector<Component*>>& comps)
        : m_proto(p), m_made(made), m_comps(comps) {}
    int scope = 0;

    bool Resolve(const Json& value, const ValueType& type, Object** out, std::string& error) override {
        Object* found = nullptr;
        if (value.is_string()) {
            const std::string& path = value.get_ref<const std::string&>();
            auto& table = m_proto.scopes[static_cast<size_t>(scope)].paths;
            auto it = table.find(path == "." ? std::string() : path);
            if (it == table.end()) return error = "dangling reference " + Quoted(path), false;
            found = type.pickRef(*m_made[static_cast<size_t>(it->second)]);
        } else if (value.is_object() && value.contains("$external")) {
            size_t k = value["$external"].get<size_t>();
            // An index out of range or a control without an object gives a null reference and no
            // error, so a copy can be built even if something the original pointed to is gone.
            found = k < m_proto.externals.size() ? m_proto.externals[k]->object : nullptr;
            if (found && type.kind == ValueKind::GameObjectRef && !dynamic_cast<GameObject*>(found))
                found = nullptr;
        } else if (value.is_object() && value.contains("$node")) {
            size_t node = value["$node"].get<size_t>();
            // A missing slot reads as -1 and means the object itself or its Transform; pickRef
            // then takes what the field's type needs from that object.
            int slot = value.value("$slot", -1);
            if (node >= m_made.size()) return error = "bad reference", false;
            if (slot >= 0 && static_cast<size_t>(slot) < m_comps[node].size()) {
                found = m_comps[node][static_cast<size_t>(slot)];
            } else {
                found = type.pickRef(*m_made[node]);
            }
        } else {
            return error = "expected an object path, got " + JsonTypeName(value), false;
        }
        // Only a path from a file fails for want of a component. For a copy, a null result is
        // stored as a null reference.
        if (!found && type.kind == ValueKind::ComponentRef && value.is_string())
            return error = Quoted(value.get<std::string>()) +
                           " has no component of the type this reference holds",
                   false;
        if (out) *out = found;
        return true;
    }

private:
    const Prototype& m_proto;
    const std::vector<GameObject*>& m_made;
    const std::vector<std::vector<Component*>>& m_comps;
};

}  // namespace

// Works in two passes: the first makes all objects and components, the second reads their fields.
// A field can therefore refer to any object of the prototype, even one with a higher index. The
// results go to `roots` only after both passes succeed.
bool BuildPrototype(World& world, const Prototype& p, Transform* parent, std::vector<GameObject*>& roots,
                    std::string& error) {
    const ComponentRegistry* registry = world.Registry();
    std::vector<GameObject*> made(p.nodes.size(), nullptr);
    std::vector<std::vector<Component*>> comps(p.nodes.size());
    // Destroys only the roots and counts on their descendants going with them.
    auto rollback = [&] {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] && p.nodes[i].parent < 0) world.DestroyImmediate(*made[i]);
    };
    // Checked before anything is made, so no rollback is needed. Past this point a null registry
    // implies that no node has components, which is why the loop below can use it unchecked.
    if (!registry && !p.nodes.empty()) {
        for (auto& n : p.nodes)
            if (!n.components.empty()) return error = "The world has no component registry", false;
    }
    for (size_t i = 0; i < p.nodes.size(); ++i) {
        const ProtoNode& n = p.nodes[i];
        GameObject& go = world.CreateGameObject(n.name);
        made[i] = &go;
        go.SetTag(n.tag);
        go.SetLayer(n.layer);
        Transform& t = go.transform();
        // A parent's index is lower than its child's, so its object has already been made.
        // Prototype roots go under the caller's parent, if there is one.
        Transform* up = n.parent >= 0 ? &made[static_cast<size_t>(n.parent)]->transform() : parent;
        if (up) t.SetParent(up, false);
        // Set after parenting, so the values count relative to the parent.
        t.SetLocalPosition(n.position);
        t.SetLocalRotation(n.rotation);
        t.SetLocalScale(n.scale);
        if (!n.active) go.SetActive(false);
        for (const ProtoComponent& c : n.components) {
            Component* made_c = registry->AddComponent(go, *c.entry);
            comps[i].push_back(made_c);
            // A negative value means that the prototype says nothing, and the component keeps the
            // state it was constructed with. Components that are not Behaviours ignore the
            // setting.
            if (c.enabled >= 0)
                if (auto* b = dynamic_cast<Behaviour*>(made_c)) b->SetEnabled(c.enabled == 1);
        }
    }
    BuildRefs refs(p, made, comps);
    ReadContext ctx;
    ctx.registry = registry;
    ctx.refs = &refs;
    for (size_t i = 0; i < p.nodes.size(); ++i) {
        const ProtoNode& n = p.nodes[i];
        for (size_t k = 0; k < n.components.size(); ++k) {
            const ProtoComponent& c = n.components[k];
            // Components were added in prototype order, so slot k here is the object made for
            // entry k. The "$slot" numbers of copies rely on the same order.
            void* self = c.entry->self(comps[i][k]);
            for (const ProtoField& f : c.fields) {
                refs.scope = f.scope;
                std::string message, where;
                if (!ReadField(ctx, *c.entry, *f.field, *f.value, self, message, where)) {
                    error = ContentError(p.scopes[static_cast<size_t>(f.scope)].file, n.path, c.entry->name,
                                         where, message);
                    // Fields read before this one may already hold references to the new objects,
                    // so the whole tree goes, not just the failing component.
                    rollback();
                    return false;
                }
            }
        }
    }
    for (size_t i = 0; i < made.size(); ++i)
        if (p.nodes[i].parent < 0) roots.push_back(made[i]);
    return true;
}

// ------------------------------------------------------------------------------------------ clone

namespace {

// Writes a reference inside the copied tree as numbers, so it leads to the counterpart in the
// copy. A slot of -1 stands for an object or its Transform and is left out of the JSON.
class CloneRefs final : public RefWriter {
public:
    std::unordered_map<const Object*, std::pair<int, int>> index;  // object -> (node, component slot)
    std::vector<std::shared_ptr<ObjectControl>>* externals = nullptr;

    Json Write(Object* target) override {
        if (auto it = index.find(target); it != index.end()) {
            Json j{{"$node", it->second.first}};
            if (it->second.second >= 0) j["$slot"] = it->second.second;
            return j;
        }
        // Each outside reference adds its own entry, even for a target already listed, and the
        // number written is the position of the entry just added.
        externals->push_back(target->Control());
        return Json{{"$external", externals->size() - 1}};
    }
};

}  // namespace

// Works in three steps: walk the tree to number objects and components, write their fields to one
// document, then point the prototype's fields into it. The numbering must be complete before
// writing, because a field may refer to an object visited later.
std::shared_ptr<Prototype> PrototypeOfObject(const GameObject& original, const ComponentRegistry& registry) {
    auto proto = std::make_shared<Prototype>();
    proto->name = original.name();
    proto->scopes.push_back({"(copy of '" + original.name() + "')", {}});
    std::vector<const GameObject*> objects;
    std::vector<std::vector<std::pair<const Component*, const TypeEntry*>>> parts;
    CloneRefs refs;
    refs.externals = &proto->externals;
    // Parents before children, as the builder expects.
    std::vector<std::pair<const GameObject*, int>> stack{{&original, -1}};
    while (!stack.empty()) {
        auto [o, parent] = stack.back();
        stack.pop_back();
        // Skipping here drops the whole subtree, since children are pushed only further down.
        if (o->IsDestroying()) continue;
        int index = static_cast<int>(proto->nodes.size());
        ProtoNode& n = proto->nodes.emplace_back();
        n.name = o->name();
        n.tag = o->tag();
        n.layer = o->layer();
        n.active = o->activeSelf();
        n.parent = parent;
        n.path = parent < 0 ? n.name : proto->nodes[static_cast<size_t>(parent)].path + "/" + n.name;
        n.position = o->transform().localPosition();
        n.rotation = o->transform().localRotation();
        n.scale = o->transform().localScale();
        objects.push_back(o);
        refs.index[o] = {index, -1};
        refs.index[&o->transform()] = {index, -1};
        auto& list = parts.emplace_back();
        for (auto& c : o->Components()) {
            // The Transform gets no entry of its own, as its local pose is already in the node and
            // the new object brings its own Transform.
            if (c.get() == &o->transform() || c->IsDestroying()) continue;
            const Component& component = *c;
            const TypeEntry* e = registry.FindType(std::type_index(typeid(component)));
            if (!e || !e->isComponent) {
                core::LogWarning(
                    std::string("A component of '") + o->name() + "' (" +
                    (*c->TypeName() ? std::string(c->TypeName()) : ReadableTypeName(typeid(component))) +
                    ") is not registered; the copy goes without it");
                continue;
            }
            // The slot counts only the components that are kept: with a Transform, an unregistered
            // component and a registered one, the last gets slot 0. A reference to the
            // unregistered one is not in the index, so it is written as external and the copy
            // points at the original's component.
            refs.index[c.get()] = {index, static_cast<int>(list.size())};
            list.emplace_back(c.get(), e);
        }
        auto& kids = o->transform().children();
        // Pushed in reverse because the stack hands back the last entry first; the copy's children
        // thus keep their order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({&(*it)->gameObject(), index});
    }
    auto doc = std::make_shared<Json>(Json::array());
    for (size_t i = 0; i < parts.size(); ++i) {
        Json nodeJson = Json::array();
        for (auto& [c, e] : parts[i]) {
            Json fields = Json::object();
            WriteFields(registry, *e, e->self(const_cast<Component*>(c)), fields, &refs);
            nodeJson.push_back(std::move(fields));
        }
        doc->push_back(std::move(nodeJson));
    }
    proto->documents.push_back(doc);
    // A separate loop, because pointers into the document are taken here, and adding further
    // elements to its arrays could move the ones already pointed to.
    for (size_t i = 0; i < parts.size(); ++i) {
        ProtoNode& n = proto->nodes[i];
        for (size_t k = 0; k < parts[i].size(); ++k) {
            auto [c, e] = parts[i][k];
            ProtoComponent pc;
            pc.entry = e;
            if (auto* b = dynamic_cast<const Behaviour*>(c)) pc.enabled = b->enabled() ? 1 : 0;
            const Json& fields = (*doc)[i][k];
            // A custom writer that wrote nothing leaves the copy's value as constructed.
            for (const FieldInfo& f : e->fields) {
                auto it = fields.find(f.name);
                if (it != fields.end() && !(f.read && it->is_null())) pc.fields.push_back({&f, &*it, 0});
            }
            n.components.push_back(std::move(pc));
        }
    }
    return proto;
}

namespace {

// Writes references as paths below the saved root. The root's own path is empty and is written as
// ".", which the readers turn back into the empty path.
class PathRefs final : public RefWriter {
public:
    std::unordered_map<const Object*, std::string> paths;
    std::string rootName;
    Json Write(Object* target) override {
        if (auto it = paths.find(target); it != paths.end())
            return it->second.empty() ? Json(".") : Json(it->second);
        core::LogWarning("Saving '" + rootName + "': a reference to an object outside it is left empty");
        return Json();
    }
};

// Gives an object and all its components the same path, as a file reference names only the object
// and the field's type picks the component. Children on their way out are skipped with their
// subtrees, so references to them count as outside.
void CollectPaths(const GameObject& o, const std::string& path, PathRefs& refs) {
    refs.paths[&o] = path;
    for (auto& c : o.Components()) refs.paths.emplace(c.get(), path);
    for (Transform* child : o.transform().children()) {
        const GameObject& g = child->gameObject();
        if (!g.IsDestroying()) CollectPaths(g, path.empty() ? g.name() : path + "/" + g.name(), refs);
    }
}

// Tag, layer, active and enabled are written only when they differ from "Untagged", 0, true and
// true; the local pose is always written. The output uses the keys that Compiler reads, with child
// objects nested by recursion.
Json NodeJson(const GameObject& o, const ComponentRegistry& registry, PathRefs& refs) {
    Json j = Json::object();
    j["name"] = o.name();
    if (o.tag() != "Untagged") j["tag"] = o.tag();
    if (o.layer() != 0) j["layer"] = o.layer();
    if (!o.activeSelf()) j["active"] = false;
    const Transform& t = o.transform();
    Vector3 p = t.localPosition();
    WriteValue(registry, ValueTypeOf<Vector3>(), &p, j["position"], nullptr);
    Quaternion q = t.localRotation();
    WriteValue(registry, ValueTypeOf<Quaternion>(), &q, j["rotation"], nullptr);
    Vector3 s = t.localScale();
    WriteValue(registry, ValueTypeOf<Vector3>(), &s, j["scale"], nullptr);
    Json comps = Json::array();
    for (auto& c : o.Components()) {
        if (c.get() == &t || c->IsDestroying()) continue;
        const Component& component = *c;
        const TypeEntry* e = registry.FindType(std::type_index(typeid(component)));
        if (!e || !e->isComponent) {
            core::LogWarning("Saving '" + o.name() + "': a component that is not registered is left out");
            continue;
        }
        Json cj = Json::object();
        cj["type"] = e->name;
        if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->enabled()) cj["enabled"] = false;
        WriteFields(registry, *e, e->self(c.get()), cj, &refs);
        // For fields with a custom reader, null means that nothing was written, and the key is
        // dropped so that loading leaves the constructed value. Looking up a missing key adds a
        // null entry, which the same statement erases.
        for (const FieldInfo& f : e->fields)
            if (f.read && cj[f.name].is_null()) cj.erase(f.name);
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    Json kids = Json::array();
    for (Transform* child : t.children())
        if (!child->gameObject().IsDestroying())
            kids.push_back(NodeJson(child->gameObject(), registry, refs));
    if (!kids.empty()) j["children"] = std::move(kids);
    return j;
}

}  // namespace

Json TemplateJsonOf(const GameObject& root, const ComponentRegistry& registry) {
    PathRefs refs;
    refs.rootName = root.name();
    // Must finish before NodeJson starts, since the first object may refer to the last.
    CollectPaths(root, "", refs);
    return NodeJson(root, registry, refs);
}

}  // namespace eng::content
