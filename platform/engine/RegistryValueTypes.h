/*
 * Builds, at compile time, one descriptor per C++ field type, so that code holding only a void* to
 * a field can read or write it. MakeValueType picks the branch that matches the type, sets the
 * kind and fills in just the function pointers that kind needs. Lists and maps link to the
 * descriptor of their element, so std::map<std::string, std::vector<float>> gives a chain of Map,
 * List and Float. The pointers check nothing: the caller must pass the address of a value of
 * exactly the type the descriptor was made for, and keep integers and indexes in range.
 */
#pragma once
// The value-type table of the component registry: how to read and write each C++ field type
// (bool, integers, floats, strings, enums, the core math types, curves, gradients, lists and
// string maps of those, structs, Ref<GameObject> and Ref<T> of a component, TemplateRef and
// AssetId), as plain function pointers made once per type by content::ValueTypeOf<M>(). The JSON
// side that uses the table lives in RegistryJson.cpp.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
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
    // Lets a string literal convert to an AssetId in one step, as in `AssetId a = "x"`; through
    // std::string alone that would take two user conversions, which C++ does not chain. The
    // pointer must not be null, since std::string is built from it.
    AssetId(const char* value) : id(value) {}
    bool empty() const { return id.empty(); }
    bool operator==(const AssetId&) const = default;
};

// A template (content/templates/<name>.json) named in content; Instantiate takes it.
struct TemplateRef {
    std::string name;
    TemplateRef() = default;
    // There is no const char* overload here, so a literal needs direct initialisation:
    // TemplateRef("x") compiles, `TemplateRef t = "x"` does not.
    TemplateRef(std::string value) : name(std::move(value)) {}
    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

namespace content {

// The kind tells which group of ValueType members is filled. For kinds without pointers of their
// own, such as Float or Color, it is also what tells the reader which C++ type lies behind the
// void*.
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
    // Points at the static inside ValueTypeOf, so it is not owned and stays valid until the
    // program's statics are destroyed.
    const ValueType* element = nullptr;    // List and Map
    // Int and Enum
    int64_t (*getInt)(const void*) = nullptr;
    // Narrows without a check: 300 written to a uint8_t field would store 44. Compare with minInt
    // and maxInt before the call.
    void (*setInt)(void*, int64_t) = nullptr;
    int64_t minInt = 0;
    // Unsigned, so that the top of an enum over uint64_t fits. A negative value must be compared
    // with minInt as signed, not with this.
    uint64_t maxInt = 0;
    // List (std::vector)
    size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, size_t) = nullptr;
    // The index is not checked, and a later resize may move the elements, so fetch the pointer
    // again after each resize.
    void* (*at)(void*, size_t) = nullptr;
    // Map (std::map<std::string, V>)
    void (*clear)(void*) = nullptr;
    // Returns the value slot for the key, default-made if the key is new. A repeated key gives
    // back the slot that is already there.
    void* (*insert)(void*, const std::string&) = nullptr;
    // A plain function pointer cannot capture, so the caller's state travels through `context`,
    // which is handed unchanged to each call of `fn`.
    void (*each)(const void*, void* context, void (*fn)(void*, const std::string&, const void*)) = nullptr;
    // GameObjectRef and ComponentRef
    Object* (*getRef)(const void*) = nullptr;
    void (*setRef)(void*, Object*) = nullptr;
    Object* (*pickRef)(GameObject&) = nullptr;              // the object itself, or its component of the type
    bool (*acceptsType)(void (*throwPointer)()) = nullptr;  // can a component of that class be held?
};

// Declared ahead because MakeValueType calls it for element types, while its body in turn calls
// MakeValueType.
template <typename M>
const ValueType& ValueTypeOf();

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <typename T>
struct IsStringMap : std::false_type {};
// Matches std::string keys only, with any comparator and allocator, because insert and each pass
// the key as a std::string.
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

// The order of the branches matters: bool is an integral type too, so it must be tested before the
// integer branch, and the named class types must come before the final branch that takes any
// class.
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
        // The limits come from the field's own type: int8_t gives -128 and 127, uint8_t gives 0
        // and 255.
        t.minInt = static_cast<int64_t>(std::numeric_limits<M>::min());
        // A uint64_t field stops at the int64_t maximum, because getInt and setInt carry the value
        // as int64_t.
        t.maxInt = std::is_same_v<M, uint64_t> ? uint64_t(std::numeric_limits<int64_t>::max())
                                               : static_cast<uint64_t>(std::numeric_limits<M>::max());
    } else if constexpr (std::is_enum_v<M>) {
        using U = std::underlying_type_t<M>;
        t.kind = ValueKind::Enum;
        t.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const M*>(p)); };
        t.setInt = [](void* p, int64_t v) { *static_cast<M*>(p) = static_cast<M>(static_cast<U>(v)); };
        // These are the limits of the underlying type, not of the named enumerators, so being in
        // range does not mean that the value has a name.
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
        // std::vector<bool> packs its bits and its operator[] returns a proxy, so `at` could not
        // hand out the address of an element.
        static_assert(!std::is_same_v<E, bool>,
                      "use std::vector<int> or a struct in place of std::vector<bool>");
        t.kind = ValueKind::List;
        t.element = &ValueTypeOf<E>();
        t.size = [](const void* p) { return static_cast<const M*>(p)->size(); };
        // Elements that are already there keep their values; only the added ones are freshly made.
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
            // An empty reference has no control block, and one whose object is gone has a block
            // with a null object; both read as null.
            return ref.Control() ? ref.Control()->object : nullptr;
        };
        // An object of the wrong class fails the cast, so the reference is then built from a null
        // pointer. Check the type first where that must be reported.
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
                // R may be a plain interface that does not derive from Object, so the way to the
                // Object base is a dynamic_cast across the class. A null result stays null.
                return dynamic_cast<Object*>(go.template GetComponent<R>());
            };
            t.pickRef = pick;
            // Tests inheritance without naming the other class: `throwPointer` throws a pointer to
            // it, and a handler for R* also catches pointers to classes publicly derived from R.
            // With R = Weapon, a thrown Gun* is accepted if Gun derives from Weapon. A function
            // that throws nothing gives false.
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
        // The fields are not visited here, only the type is recorded, so a struct that holds a
        // list of itself does not recurse.
        t.kind = ValueKind::Struct;
    }
    return t;
}

template <typename M>
const ValueType& ValueTypeOf() {
    // One object per type with a fixed address, which is why other descriptors may keep a pointer
    // to it as their element.
    static const ValueType type = MakeValueType<M>();  // immutable once made
    return type;
}

}  // namespace content
}  // namespace eng
