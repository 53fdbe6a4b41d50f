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
// Custom(name, reader, writer). The JSON side lives in the .cpp files; this header stays light.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Color.h"
#include "platform/core/Gradient.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector2Int.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector3Int.h"
#include "platform/core/Vector4.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace eng {

class GameObject;

// A picture, sound, model or material, named by its string id.
struct AssetId {
    std::string id;
    AssetId() = default;
    AssetId(std::string value) : id(std::move(value)) {}
    AssetId(const char* value) : id(value) {}
    bool empty() const { return id.empty(); }
    bool operator==(const AssetId&) const = default;
};

// A template (content/templates/<name>.json) named in content; Instantiate takes it.
struct TemplateRef {
    std::string name;
    TemplateRef() = default;
    TemplateRef(std::string value) : name(std::move(value)) {}
    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

namespace content {

enum class ValueKind : uint8_t {
    Bool,
    Int,
    Float,
    Double,
    String,
    Enum,
    Vector2,
    Vector3,
    Vector4,
    Vector2Int,
    Vector3Int,
    Quaternion,
    Color,
    Color32,
    Rect,
    Curve,
    Gradient,
    TemplateRef,
    AssetId,
    List,
    Map,
    Struct,
    GameObjectRef,
    ComponentRef,
};

// How to read and write one C++ value type without knowing it at the JSON side.
struct ValueType {
    ValueKind kind = ValueKind::Bool;
    const std::type_info* type = nullptr;  // Enum and Struct: looked up in the registry
    const ValueType* element = nullptr;    // List and Map
    // Int and Enum
    int64_t (*getInt)(const void*) = nullptr;
    void (*setInt)(void*, int64_t) = nullptr;
    int64_t minInt = 0;
    uint64_t maxInt = 0;
    // List (std::vector)
    size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, size_t) = nullptr;
    void* (*at)(void*, size_t) = nullptr;
    // Map (std::map<std::string, V>)
    void (*clear)(void*) = nullptr;
    void* (*insert)(void*, const std::string&) = nullptr;
    void (*each)(const void*, void* context, void (*fn)(void*, const std::string&, const void*)) = nullptr;
    // GameObjectRef and ComponentRef
    Object* (*getRef)(const void*) = nullptr;
    void (*setRef)(void*, Object*) = nullptr;
    Object* (*pickRef)(GameObject&) = nullptr;              // the object itself, or its component of the type
    bool (*acceptsType)(void (*throwPointer)()) = nullptr;  // can a component of that class be held?
};

template <typename M>
const ValueType& ValueTypeOf();

}  // namespace content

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

namespace content {

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <typename T>
struct IsStringMap : std::false_type {};
template <typename V, typename C, typename A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {
    using Element = V;
};
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <typename M>
ValueType MakeValueType() {
    ValueType t;
    t.type = &typeid(M);
    if constexpr (std::is_same_v<M, bool>) {
        t.kind = ValueKind::Bool;
    } else if constexpr (std::is_integral_v<M>) {
        t.kind = ValueKind::Int;
        t.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const M*>(p)); };
        t.setInt = [](void* p, int64_t v) { *static_cast<M*>(p) = static_cast<M>(v); };
        t.minInt = static_cast<int64_t>(std::numeric_limits<M>::min());
        t.maxInt = std::is_same_v<M, uint64_t> ? uint64_t(std::numeric_limits<int64_t>::max())
                                               : static_cast<uint64_t>(std::numeric_limits<M>::max());
    } else if constexpr (std::is_enum_v<M>) {
        using U = std::underlying_type_t<M>;
        t.kind = ValueKind::Enum;
        t.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const M*>(p)); };
        t.setInt = [](void* p, int64_t v) { *static_cast<M*>(p) = static_cast<M>(static_cast<U>(v)); };
        t.minInt = static_cast<int64_t>(std::numeric_limits<U>::min());
        t.maxInt = static_cast<uint64_t>(std::numeric_limits<U>::max());
    } else if constexpr (std::is_same_v<M, float>) {
        t.kind = ValueKind::Float;
    } else if constexpr (std::is_same_v<M, double>) {
        t.kind = ValueKind::Double;
    } else if constexpr (std::is_same_v<M, std::string>) {
        t.kind = ValueKind::String;
    } else if constexpr (std::is_same_v<M, core::Vector2>) {
        t.kind = ValueKind::Vector2;
    } else if constexpr (std::is_same_v<M, core::Vector3>) {
        t.kind = ValueKind::Vector3;
    } else if constexpr (std::is_same_v<M, core::Vector4>) {
        t.kind = ValueKind::Vector4;
    } else if constexpr (std::is_same_v<M, core::Vector2Int>) {
        t.kind = ValueKind::Vector2Int;
    } else if constexpr (std::is_same_v<M, core::Vector3Int>) {
        t.kind = ValueKind::Vector3Int;
    } else if constexpr (std::is_same_v<M, core::Quaternion>) {
        t.kind = ValueKind::Quaternion;
    } else if constexpr (std::is_same_v<M, core::Color>) {
        t.kind = ValueKind::Color;
    } else if constexpr (std::is_same_v<M, core::Color32>) {
        t.kind = ValueKind::Color32;
    } else if constexpr (std::is_same_v<M, core::Rect>) {
        t.kind = ValueKind::Rect;
    } else if constexpr (std::is_same_v<M, core::AnimationCurve>) {
        t.kind = ValueKind::Curve;
    } else if constexpr (std::is_same_v<M, core::Gradient>) {
        t.kind = ValueKind::Gradient;
    } else if constexpr (std::is_same_v<M, TemplateRef>) {
        t.kind = ValueKind::TemplateRef;
    } else if constexpr (std::is_same_v<M, AssetId>) {
        t.kind = ValueKind::AssetId;
    } else if constexpr (IsVector<M>::value) {
        using E = typename IsVector<M>::Element;
        static_assert(!std::is_same_v<E, bool>,
                      "use std::vector<int> or a struct in place of std::vector<bool>");
        t.kind = ValueKind::List;
        t.element = &ValueTypeOf<E>();
        t.size = [](const void* p) { return static_cast<const M*>(p)->size(); };
        t.resize = [](void* p, size_t n) { static_cast<M*>(p)->resize(n); };
        t.at = [](void* p, size_t i) -> void* { return static_cast<void*>(&(*static_cast<M*>(p))[i]); };
    } else if constexpr (IsStringMap<M>::value) {
        using E = typename IsStringMap<M>::Element;
        t.kind = ValueKind::Map;
        t.element = &ValueTypeOf<E>();
        t.clear = [](void* p) { static_cast<M*>(p)->clear(); };
        t.insert = [](void* p, const std::string& k) -> void* {
            return static_cast<void*>(&(*static_cast<M*>(p))[k]);
        };
        t.each = [](const void* p, void* context, void (*fn)(void*, const std::string&, const void*)) {
            for (auto& [k, v] : *static_cast<const M*>(p)) fn(context, k, static_cast<const void*>(&v));
        };
    } else if constexpr (IsRef<M>::value) {
        using R = typename IsRef<M>::Target;
        t.getRef = [](const void* p) -> Object* {
            const auto& ref = *static_cast<const M*>(p);
            return ref.Control() ? ref.Control()->object : nullptr;
        };
        t.setRef = [](void* p, Object* o) { *static_cast<M*>(p) = o ? M(dynamic_cast<R*>(o)) : M(); };
        // The generic lambdas below need GameObject complete only where a field is registered.
        if constexpr (std::is_same_v<R, GameObject>) {
            t.kind = ValueKind::GameObjectRef;
            Object* (*pick)(GameObject&) = [](auto& go) -> Object* { return &go; };
            t.pickRef = pick;
        } else {
            static_assert(std::is_base_of_v<eng::Component, R> || std::is_polymorphic_v<R>,
                          "Ref<T> fields hold a game object or a component");
            t.kind = ValueKind::ComponentRef;
            Object* (*pick)(GameObject&) = [](auto& go) -> Object* {
                return dynamic_cast<Object*>(go.template GetComponent<R>());
            };
            t.pickRef = pick;
            t.acceptsType = [](void (*throwPointer)()) {
                try {
                    throwPointer();
                } catch (R*) {
                    return true;
                } catch (...) {
                    return false;
                }
                return false;
            };
        }
    } else {
        static_assert(std::is_class_v<M>, "unsupported field type: use Custom()");
        t.kind = ValueKind::Struct;
    }
    return t;
}

template <typename M>
const ValueType& ValueTypeOf() {
    static const ValueType type = MakeValueType<M>();  // immutable once made
    return type;
}

}  // namespace content
}  // namespace eng
