#pragma once
// Maps the type and field names of content files (scenes, templates, assets) to C++ types and
// members. A registry is an ordinary object built at start-up: each layer has a
// Register<Layer>Components(ComponentRegistry&) function, and worlds get it through
// WorldOptions::registry.
//
//   reg.Component<Mover>("Mover").Field("speed", &Mover::speed).Field("target", &Mover::target);
//   reg.Struct<SceneInfo>("SceneInfo").Field("ShowName", &SceneInfo::ShowName);
//   reg.Enum<GunType>("GunType", {{"Shotgun", GunType::Shotgun}, {"Rifle", GunType::Rifle}});
//   reg.Asset<GameData>("GameData").Field("weapons", &GameData::weapons);
//
// Field and Property types: bool, integers, float, double, std::string, registered enums, the core math
// types, AnimationCurve, Gradient, std::vector and std::map<std::string, ...> of those, registered structs,
// Ref<GameObject>, Ref<T> for a component T, TemplateRef and AssetId. Anything else goes through
// Custom(name, reader, writer). How each field type is read and written is the value-type table of
// RegistryValueTypes.h; the JSON side lives in the .cpp files, so this header stays light.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/RegistryValueTypes.h"

namespace eng {

class GameObject;

// One named field of a registered type. `self` is always a pointer to the registered C++ type.
struct FieldInfo {
    std::string name;
    const content::ValueType* type = nullptr;  // null for a custom field
    std::function<void*(void* self)> access;
    std::function<bool(void* self, const nlohmann::json& value, std::string& error)> read;  // custom
    std::function<void(const void* self, nlohmann::json& out)> write;                       // custom
    // Properties: the value goes through a scratch value of `type` and the setter/getter.
    std::function<std::shared_ptr<void>()> makeValue;
    std::function<void(void* self, const void* value)> set;
    std::function<void(const void* self, void* value)> get;
};

// A registered component or struct type.
struct TypeEntry {
    std::string name;
    std::type_index type = typeid(void);
    bool isComponent = false;
    bool isAsset = false;
    std::vector<FieldInfo> fields;
    uint32_t hookMask = 0;
    uint32_t classMask = 0;
    // Components
    std::unique_ptr<eng::Component> (*create)() = nullptr;
    void* (*self)(eng::Component*) = nullptr;
    void (*throwPointer)() = nullptr;  // throws a T*; lets a Ref<Base> field check a class at load
    // Structs (also used for scratch values while validating)
    std::shared_ptr<void> (*makeShared)() = nullptr;

    const FieldInfo* FindField(std::string_view fieldName) const;
};

struct EnumEntry {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<std::pair<std::string, int64_t>> values;
    const int64_t* Find(std::string_view valueName) const;
    const std::string* NameOf(int64_t value) const;
};

class ComponentRegistry;

template <typename T>
class TypeBuilder {
public:
    TypeBuilder(ComponentRegistry& registry, TypeEntry& entry) : m_registry(&registry), m_entry(&entry) {}

    template <typename M, typename C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the registered type");
        FieldInfo f;
        f.name = std::move(name);
        f.type = &content::ValueTypeOf<std::remove_cv_t<M>>();
        f.access = [member](void* self) -> void* {
            return static_cast<void*>(&(static_cast<C&>(*static_cast<T*>(self)).*member));
        };
        AddField(std::move(f));
        return *this;
    }

    // A value set and read through accessors (when setting it must do more than store it):
    //   .Property<Vector3>("size", &BoxCollider::size, &BoxCollider::SetSize)
    template <typename V, typename Getter, typename Setter>
    TypeBuilder& Property(std::string name, Getter getter, Setter setter) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &content::ValueTypeOf<V>();
        f.makeValue = []() -> std::shared_ptr<void> { return std::make_shared<V>(); };
        f.set = [setter](void* self, const void* value) {
            std::invoke(setter, *static_cast<T*>(self), *static_cast<const V*>(value));
        };
        f.get = [getter](const void* self, void* value) {
            *static_cast<V*>(value) = std::invoke(getter, *static_cast<const T*>(self));
        };
        AddField(std::move(f));
        return *this;
    }

    // For a value no Field type covers: `read` parses JSON into the object (it also runs on a scratch
    // instance while content is validated, so it must only parse), `write` produces it.
    TypeBuilder& Custom(std::string name,
                        std::function<bool(T&, const nlohmann::json&, std::string& error)> read,
                        std::function<void(const T&, nlohmann::json&)> write) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [read = std::move(read)](void* self, const nlohmann::json& value, std::string& error) {
            return read(*static_cast<T*>(self), value, error);
        };
        f.write = [write = std::move(write)](const void* self, nlohmann::json& out) {
            write(*static_cast<const T*>(self), out);
        };
        AddField(std::move(f));
        return *this;
    }

    // Takes over the fields of an already registered base type B.
    template <typename B>
    TypeBuilder& Base();

private:
    void AddField(FieldInfo field);
    ComponentRegistry* m_registry;
    TypeEntry* m_entry;
};

class ComponentRegistry {
public:
    ComponentRegistry();
    ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // A component creatable by type name in scenes and templates.
    template <typename T>
    TypeBuilder<T> Component(std::string name);
    // A plain record used as a field value.
    template <typename T>
    TypeBuilder<T> Struct(std::string name);
    // A struct loadable by Assets::Load<T>(fileName).
    template <typename T>
    TypeBuilder<T> Asset(std::string name);
    // Enum values by name (content may also give the integer).
    template <typename E>
    ComponentRegistry& Enum(std::string name, std::initializer_list<std::pair<const char*, E>> values);

    const TypeEntry* FindType(std::string_view name) const;
    const TypeEntry* FindType(std::type_index type) const;
    const EnumEntry* FindEnum(std::type_index type) const;
    const EnumEntry* FindEnum(std::string_view name) const;
    std::vector<std::string> TypeNames() const;
    // Fields whose struct or enum type was never registered ("Gun.ballistics: Ballistics is not
    // registered"); empty when every field can be read. Worth checking once at start-up.
    std::vector<std::string> UnregisteredFieldTypes() const;

    // Creates a registered component on `object` (stamping hooks, class bits and type name);
    // nullptr with an error line for an unknown name.
    eng::Component* AddComponent(GameObject& object, std::string_view typeName) const;
    eng::Component* AddComponent(GameObject& object, const TypeEntry& entry) const;

private:
    template <typename T>
    friend class TypeBuilder;
    TypeEntry& NewType(std::string name, std::type_index type, bool isComponent);
    void AddEnum(std::string name, std::type_index type, std::vector<std::pair<std::string, int64_t>> values);

    std::deque<TypeEntry> m_types;  // stable addresses: components keep a pointer to the name
    std::deque<TypeEntry> m_rejected;
    std::unordered_map<std::string, TypeEntry*> m_byName;
    std::unordered_map<std::type_index, TypeEntry*> m_byType;
    std::deque<EnumEntry> m_enums;
    std::unordered_map<std::string, EnumEntry*> m_enumsByName;
    std::unordered_map<std::type_index, EnumEntry*> m_enumsByType;
};

// "Gun" rather than the compiler's mangled name, for log lines.
std::string ReadableTypeName(const char* mangledName);
inline std::string ReadableTypeName(const std::type_info& type) {
    return ReadableTypeName(type.name());
}

// Engine-owned value types (curve wrap modes, gradient modes...).
void RegisterEngineComponents(ComponentRegistry& registry);

// ------------------------------------------------------------------------------------------------
// Implementation details

template <typename T>
void TypeBuilder<T>::AddField(FieldInfo field) {
    for (auto& f : m_entry->fields) {
        if (f.name == field.name) {
            f = std::move(field);  // a later registration replaces the field
            return;
        }
    }
    m_entry->fields.push_back(std::move(field));
}

template <typename T>
template <typename B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>, "Base<B>() needs a base class of the registered type");
    const TypeEntry* base = m_registry->FindType(std::type_index(typeid(B)));
    if (!base) return *this;
    for (const FieldInfo& bf : base->fields) {
        FieldInfo f = bf;
        auto toBase = [](void* self) -> void* {
            return static_cast<void*>(static_cast<B*>(static_cast<T*>(self)));
        };
        if (bf.access) {
            f.access = [inner = bf.access, toBase](void* self) { return inner(toBase(self)); };
        } else if (bf.set) {
            f.set = [inner = bf.set, toBase](void* self, const void* v) { inner(toBase(self), v); };
            f.get = [inner = bf.get](const void* self, void* v) {
                inner(static_cast<const B*>(static_cast<const T*>(self)), v);
            };
        } else {
            f.read = [inner = bf.read, toBase](void* self, const nlohmann::json& v, std::string& e) {
                return inner(toBase(self), v, e);
            };
            f.write = [inner = bf.write](const void* self, nlohmann::json& out) {
                inner(static_cast<const B*>(static_cast<const T*>(self)), out);
            };
        }
        AddField(std::move(f));
    }
    return *this;
}

template <typename T>
TypeBuilder<T> ComponentRegistry::Component(std::string name) {
    static_assert(std::is_base_of_v<eng::Component, T>, "Component<T>() needs a component type");
    static_assert(std::is_default_constructible_v<T>, "a registered component needs a default constructor");
    TypeEntry& e = NewType(std::move(name), std::type_index(typeid(T)), true);
    e.hookMask = HookMaskOf<T>();
    e.classMask = ClassMaskOf<T>();
    e.create = []() -> std::unique_ptr<eng::Component> { return std::make_unique<T>(); };
    e.self = [](eng::Component* c) -> void* { return static_cast<void*>(static_cast<T*>(c)); };
    e.throwPointer = []() { throw static_cast<T*>(nullptr); };
    return TypeBuilder<T>(*this, e);
}

template <typename T>
TypeBuilder<T> ComponentRegistry::Struct(std::string name) {
    static_assert(!std::is_base_of_v<eng::Component, T>, "register components with Component<T>()");
    static_assert(std::is_default_constructible_v<T>, "a registered struct needs a default constructor");
    TypeEntry& e = NewType(std::move(name), std::type_index(typeid(T)), false);
    e.makeShared = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
    return TypeBuilder<T>(*this, e);
}

template <typename T>
TypeBuilder<T> ComponentRegistry::Asset(std::string name) {
    TypeBuilder<T> builder = Struct<T>(std::move(name));
    if (TypeEntry* e = m_byType.count(typeid(T)) ? m_byType.at(typeid(T)) : nullptr) e->isAsset = true;
    return builder;
}

template <typename E>
ComponentRegistry& ComponentRegistry::Enum(std::string name,
                                           std::initializer_list<std::pair<const char*, E>> values) {
    static_assert(std::is_enum_v<E>, "Enum<E>() needs an enum type");
    std::vector<std::pair<std::string, int64_t>> list;
    for (auto& [n, v] : values) list.emplace_back(n, static_cast<int64_t>(v));
    AddEnum(std::move(name), std::type_index(typeid(E)), std::move(list));
    return *this;
}

}  // namespace eng
