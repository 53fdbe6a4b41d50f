/*
 * Holds the tables that tie content names to C++ types, and creates components from them. Entries
 * live in deques and the maps hold pointers to them, so growing a table never moves an entry
 * already handed out. Registration fills an entry and both of its maps together, which lets a type
 * be found by name or by C++ type. Lookups return nullptr for what is unknown and leave the
 * reaction to the caller.
 */
#include "platform/engine/Registry.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"

namespace eng {

std::string ReadableTypeName(const char* mangledName) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. If it fails, the
    // mangled name is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangledName);
}

const FieldInfo* TypeEntry::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const int64_t* EnumEntry::Find(std::string_view valueName) const {
    for (auto& [n, v] : values)
        if (n == valueName) return &v;
    return nullptr;
}

const std::string* EnumEntry::NameOf(int64_t value) const {
    // When two names share a number, the one registered first wins.
    for (auto& [n, v] : values)
        if (v == value) return &n;
    return nullptr;
}

ComponentRegistry::ComponentRegistry() = default;
ComponentRegistry::~ComponentRegistry() = default;

TypeEntry& ComponentRegistry::NewType(std::string name, std::type_index type, bool isComponent) {
    auto byName = m_byName.find(name);
    auto byType = m_byType.find(type);
    // The same name with the same type returns the existing entry, so a later registration can add
    // or replace fields.
    if (byName != m_byName.end() && byName->second->type == type) return *byName->second;  // extended
    if (byName != m_byName.end() || byType != m_byType.end() || name.empty()) {
        core::LogError("Registry: type name '" + name +
                       "' is empty or already used by another type; ignored");
        // The caller's builder still needs an entry to write to. This one is in no map, so the
        // fields it collects are never found by a lookup.
        m_rejected.emplace_back();
        return m_rejected.back();
    }
    TypeEntry& e = m_types.emplace_back();
    e.name = std::move(name);
    e.type = type;
    e.isComponent = isComponent;
    m_byName.emplace(e.name, &e);
    m_byType.emplace(type, &e);
    return e;
}

void ComponentRegistry::AddEnum(std::string name, std::type_index type,
                                std::vector<std::pair<std::string, int64_t>> values) {
    // Unlike a type, an enum cannot be extended: a second registration is refused even when name
    // and type both match.
    if (m_enumsByName.count(name) || m_enumsByType.count(type) || name.empty()) {
        core::LogError("Registry: enum name '" + name + "' is empty or already registered; ignored");
        return;
    }
    EnumEntry& e = m_enums.emplace_back();
    e.name = std::move(name);
    e.type = type;
    e.values = std::move(values);
    m_enumsByName.emplace(e.name, &e);
    m_enumsByType.emplace(type, &e);
}

const TypeEntry* ComponentRegistry::FindType(std::string_view name) const {
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

const TypeEntry* ComponentRegistry::FindType(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

const EnumEntry* ComponentRegistry::FindEnum(std::type_index type) const {
    auto it = m_enumsByType.find(type);
    return it == m_enumsByType.end() ? nullptr : it->second;
}

const EnumEntry* ComponentRegistry::FindEnum(std::string_view name) const {
    auto it = m_enumsByName.find(std::string(name));
    return it == m_enumsByName.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
    std::vector<std::string> out;
    for (const TypeEntry& e : m_types) out.push_back(e.name);
    return out;
}

std::vector<std::string> ComponentRegistry::UnregisteredFieldTypes() const {
    std::vector<std::string> out;
    for (const TypeEntry& e : m_types) {
        for (const FieldInfo& f : e.fields) {
            const content::ValueType* t = f.type;
            // Unwraps containers down to the innermost value: a vector of maps of Gun goes from
            // List to Map to Gun. Map keys are strings and need no check. Custom fields have no
            // value type, so they end up null and are skipped.
            while (t && (t->kind == content::ValueKind::List || t->kind == content::ValueKind::Map))
                t = t->element;
            if (!t) continue;
            bool missing = (t->kind == content::ValueKind::Struct && !FindType(std::type_index(*t->type))) ||
                           (t->kind == content::ValueKind::Enum && !FindEnum(std::type_index(*t->type)));
            if (missing)
                out.push_back(e.name + "." + f.name + ": " + ReadableTypeName(*t->type) +
                              " is not registered");
        }
    }
    return out;
}

eng::Component* ComponentRegistry::AddComponent(GameObject& object, std::string_view typeName) const {
    const TypeEntry* e = FindType(typeName);
    if (!e || !e->isComponent) {
        core::LogError("Unknown component type '" + std::string(typeName) + "' for '" + object.name() + "'");
        return nullptr;
    }
    return AddComponent(object, *e);
}

eng::Component* ComponentRegistry::AddComponent(GameObject& object, const TypeEntry& entry) const {
    // Structs and assets have no create function and are refused here without a log line.
    if (!entry.isComponent || !entry.create) return nullptr;
    // The component keeps a pointer to the entry's name, so the registry must outlive the
    // components it creates.
    return &object.AttachComponent(entry.create(), entry.hookMask, entry.classMask, entry.name.c_str());
}

void RegisterEngineComponents(ComponentRegistry& registry) {
    // These names serve fields whose own type is one of these enums. Curve and gradient values are
    // read with their own name lists in the JSON code.
    registry.Enum<core::CurveWrapMode>("CurveWrapMode", {{"Clamp", core::CurveWrapMode::Clamp},
                                                         {"Loop", core::CurveWrapMode::Loop},
                                                         {"PingPong", core::CurveWrapMode::PingPong}});
    registry.Enum<core::GradientMode>(
        "GradientMode", {{"Blend", core::GradientMode::Blend}, {"Fixed", core::GradientMode::Fixed}});
}

}  // namespace eng
