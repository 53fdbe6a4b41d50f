#pragma once
// A multicast event. Raising with no subscriber does nothing; a subscriber removed during a raise is
// not called afterwards; one added during a raise is called from the next raise on.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Ref.h"

namespace eng {

using SubscriptionId = uint64_t;

template <typename... Args>
class Event {
public:
    // `owner` (optional) ties the subscription to an engine object: once that object is destroyed
    // the handler is skipped and dropped.
    SubscriptionId Subscribe(std::function<void(Args...)> handler, const void* ownerToken = nullptr,
                             std::shared_ptr<ObjectControl> owner = nullptr) {
        SubscriptionId id = ++m_nextId;
        m_entries.push_back({id, ownerToken, std::move(owner), std::move(handler), true});
        return id;
    }
    template <typename Owner>
    SubscriptionId Subscribe(Owner* owner, std::function<void(Args...)> handler) {
        std::shared_ptr<ObjectControl> control;
        if constexpr (requires { owner->Control(); }) control = owner->Control();
        return Subscribe(std::move(handler), owner, std::move(control));
    }

    void Unsubscribe(SubscriptionId id) {
        for (auto& e : m_entries)
            if (e.id == id) e.live = false;
        Compact();
    }
    // Removes every subscription made with this owner token.
    void UnsubscribeOwner(const void* ownerToken) {
        for (auto& e : m_entries)
            if (e.ownerToken == ownerToken) e.live = false;
        Compact();
    }

    void Raise(Args... args) {
        ++m_raising;
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
            auto& e = m_entries[i];
            if (!e.live) continue;
            if (e.owner && !e.owner->object) {
                e.live = false;
                continue;
            }
            // Copy: the handler may subscribe and grow the vector.
            auto handler = e.handler;
            handler(args...);
        }
        --m_raising;
        Compact();
    }
    void operator()(Args... args) { Raise(args...); }

    size_t Count() const {
        size_t n = 0;
        for (auto& e : m_entries)
            if (e.live && (!e.owner || e.owner->object)) ++n;
        return n;
    }
    bool Empty() const { return Count() == 0; }
    void Clear() {
        for (auto& e : m_entries) e.live = false;
        Compact();
    }

private:
    struct Entry {
        SubscriptionId id;
        const void* ownerToken;
        std::shared_ptr<ObjectControl> owner;
        std::function<void(Args...)> handler;
        bool live;
    };
    void Compact() {
        if (m_raising) return;
        std::erase_if(m_entries, [](const Entry& e) { return !e.live; });
    }
    std::vector<Entry> m_entries;
    SubscriptionId m_nextId = 0;
    int m_raising = 0;
};

}  // namespace eng
