#pragma once
// Remote calls as game code writes them: a component lists its call handlers by name, with
// typed parameters, and the network view unpacks each call's arguments into them. A call whose
// argument count or types do not match the handler is dropped (and counted), never cast.
//
//   class Body : public eng::Behaviour, public net::RpcReceiver {
//       void RegisterRpcs(net::RpcTable& rpcs) override {
//           rpcs.Add("FireSync", &Body::FireSync, net::RpcRule::ControllerOnly);
//           rpcs.Add("Wave", &Body::Wave);  // no rule given: anyone may call it
//       }
//       void FireSync(int type, core::Vector3 point, const net::NetworkMessageInfo& info);
//   };
//
// The rule is authority declared once: a call whose sender breaks it is dropped and counted
// (NetworkStats::callsRefusedByRule) before the handler runs, on every peer alike, the sender's
// own copy included. It is judged by the roles the service stamped when the call was sent, so a
// buffered call replayed to a joiner after its sender lost the role still passes.
//
// Parameter types: bool, uint8_t (byte), int32_t, int64_t, float, double, std::string,
// core::Vector3, core::Quaternion, std::vector<int32_t>, enumerations (sent as int32),
// net::PlayerRef, and net::Value / Array / Table for raw values. A last parameter of type
// `const NetworkMessageInfo&` receives the message info and is not an argument. Types are matched
// exactly (an int only widens from a byte): send a float as a float, not as a double. Handlers run
// whether or not their behaviour is enabled, as long as the view's object exists.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/net/Value.h"

namespace net {

class NetworkView;

// What a receiver knows about a call or a stream record besides its arguments.
struct NetworkMessageInfo {
    int32_t sender = 0;     // actor stamped by the service; the local actor for a local copy
    double serverTime = 0;  // service time when it was sent
    int32_t viewId = 0;
    NetworkView* view = nullptr;  // the view it arrived through; valid during the call
    bool isLocal = false;         // this peer's own copy of its call
    // The sender's roles. For calls they are stamped by the service when the call was sent (and
    // kept with a buffered call); for stream records they are the roles as this peer sees them.
    bool senderIsMaster = false;      // the sender was the master client
    bool senderIsOwner = false;       // the sender owned the view
    bool senderIsController = false;  // the sender drove the view: its owner, or the master for
                                      // room objects, scene views and views of departed owners
};

// Who may call a handler.
enum class RpcRule : uint8_t {
    Anyone,
    MasterOnly,      // the sender was the master client
    OwnerOnly,       // the sender owned the view
    ControllerOnly,  // the sender drove the view (see NetworkMessageInfo::senderIsController)
};
const char* RpcRuleName(RpcRule rule);
inline bool RuleAllows(RpcRule rule, const NetworkMessageInfo& info) {
    switch (rule) {
        case RpcRule::Anyone:
            return true;
        case RpcRule::MasterOnly:
            return info.senderIsMaster;
        case RpcRule::OwnerOnly:
            return info.senderIsOwner;
        case RpcRule::ControllerOnly:
            return info.senderIsController;
    }
    return false;
}

namespace rpc {

template <typename T, typename = void>
struct Param;

#define KX_RPC_PARAM(T, NAME, READ)                                   \
    template <>                                                       \
    struct Param<T> {                                                 \
        static constexpr const char* kName = NAME;                    \
        static std::optional<T> Read(const Value& v) { return READ; } \
    };
KX_RPC_PARAM(bool, "bool", v.AsBool())
KX_RPC_PARAM(uint8_t, "byte", v.AsByte())
KX_RPC_PARAM(int32_t, "int", v.AsInt())
KX_RPC_PARAM(int64_t, "int64", v.AsInt64())
KX_RPC_PARAM(float, "float", v.AsFloat())
KX_RPC_PARAM(double, "double", v.AsDouble())
KX_RPC_PARAM(core::Vector3, "vector3", v.AsVector3())
KX_RPC_PARAM(core::Quaternion, "quaternion", v.AsQuaternion())
KX_RPC_PARAM(PlayerRef, "player", v.AsPlayer())
KX_RPC_PARAM(std::vector<int32_t>, "int array", v.AsIntArray())
KX_RPC_PARAM(std::string, "string", v.AsString() ? std::optional<std::string>(*v.AsString()) : std::nullopt)
KX_RPC_PARAM(Array, "array", v.AsArray() ? std::optional<Array>(*v.AsArray()) : std::nullopt)
KX_RPC_PARAM(Table, "table", v.AsTable() ? std::optional<Table>(*v.AsTable()) : std::nullopt)
KX_RPC_PARAM(Value, "value", std::optional<Value>(v))
#undef KX_RPC_PARAM

template <typename E>
struct Param<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kName = "int (enumeration)";
    static std::optional<E> Read(const Value& v) {
        auto i = v.AsInt();
        return i ? std::optional<E>(static_cast<E>(*i)) : std::nullopt;
    }
};

// Outgoing arguments: what game code passes becomes the value the receiver's Param reads.
inline Value ToValue(const std::vector<int32_t>& v) {
    return Value(IntArray(v));
}
template <typename T, std::enable_if_t<!std::is_same_v<std::decay_t<T>, std::vector<int32_t>>, int> = 0>
Value ToValue(T&& v) {
    return Value(std::forward<T>(v));
}

// Empty on success; otherwise why the arguments do not fit.
using Invoker = std::function<std::string(const Array& args, const NetworkMessageInfo& info)>;

template <typename... A>
struct Signature {
    using Decayed = std::tuple<std::decay_t<A>...>;
    static constexpr size_t kCount = sizeof...(A);
    static constexpr bool kWantsInfo = [] {
        if constexpr (kCount == 0) {
            return false;
        } else {
            return std::is_same_v<std::tuple_element_t<kCount - 1, Decayed>, NetworkMessageInfo>;
        }
    }();
    static constexpr size_t kArgs = kCount - (kWantsInfo ? 1 : 0);
};

std::string DescribeMismatch(size_t index, const char* expected, const Value& got);
std::string DescribeCount(size_t expected, size_t got);

template <typename Sig, size_t I>
bool ReadOne(const Array& args, std::tuple_element_t<I, typename Sig::Decayed>* out, std::string& error) {
    using P = std::tuple_element_t<I, typename Sig::Decayed>;
    auto v = Param<P>::Read(args[I]);
    if (!v) {
        error = DescribeMismatch(I, Param<P>::kName, args[I]);
        return false;
    }
    *out = std::move(*v);
    return true;
}

template <typename Sig, typename F, size_t... I>
std::string Call(F&& f, const Array& args, const NetworkMessageInfo& info, std::index_sequence<I...>) {
    if (args.size() != Sig::kArgs) return DescribeCount(Sig::kArgs, args.size());
    std::tuple<std::tuple_element_t<I, typename Sig::Decayed>...> values;
    std::string error;
    if (!(ReadOne<Sig, I>(args, &std::get<I>(values), error) && ...)) return error;
    if constexpr (Sig::kWantsInfo) {
        f(std::move(std::get<I>(values))..., info);
    } else {
        f(std::move(std::get<I>(values))...);
    }
    return {};
}

}  // namespace rpc

// The handlers one component offers, by name. Built by the view when it first needs them.
class RpcTable {
public:
    struct Entry {
        std::string name;
        rpc::Invoker invoke;
        RpcRule rule = RpcRule::Anyone;
    };

    explicit RpcTable(eng::Component& owner) : m_owner(owner) {}

    template <typename T, typename R, typename... A>
    void Add(std::string name, R (T::*method)(A...), RpcRule rule = RpcRule::Anyone) {
        AddMethod<T, rpc::Signature<A...>>(std::move(name), method, rule);
    }
    template <typename T, typename R, typename... A>
    void Add(std::string name, R (T::*method)(A...) const, RpcRule rule = RpcRule::Anyone) {
        AddMethod<T, rpc::Signature<A...>>(std::move(name), method, rule);
    }

    std::vector<Entry>& Entries() { return m_entries; }

private:
    template <typename T>
    T* Self() const;

    template <typename T, typename Sig, typename M>
    void AddMethod(std::string name, M method, RpcRule rule) {
        T* self = Self<T>();
        if (!self) return;
        m_entries.push_back({std::move(name),
                             [self, method](const Array& args, const NetworkMessageInfo& info) {
                                 return rpc::Call<Sig>(
                                     [&](auto&&... a) { (self->*method)(std::forward<decltype(a)>(a)...); },
                                     args, info, std::make_index_sequence<Sig::kArgs>());
                             },
                             rule});
    }

    eng::Component& m_owner;
    std::vector<Entry> m_entries;
};

// Implemented by components that receive remote calls.
class RpcReceiver {
public:
    virtual ~RpcReceiver() = default;
    virtual void RegisterRpcs(RpcTable& rpcs) = 0;
};

template <typename T>
T* RpcTable::Self() const {
    // The handler's class may be any class in the component's hierarchy.
    return dynamic_cast<T*>(&m_owner);
}

}  // namespace net
