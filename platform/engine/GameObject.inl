// Template members of GameObject and Component (included from GameObject.h).
#pragma once
#include "platform/engine/Transform.h"

namespace eng {

template <typename T, typename... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has a transform");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    AttachComponent(std::move(component), HookMaskOf<T>(), ClassMaskOf<T>(), "");
    return ref;
}

template <typename T>
T* GameObject::GetComponent() const {
    for (auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <typename T, typename F>
bool GameObject::ForEachComponentInChildren(F&& f, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return true;
    for (auto& c : m_components) {
        if (auto* t = dynamic_cast<T*>(c.get()))
            if (!f(*t)) return false;
    }
    for (Transform* child : m_transform->children())
        if (!child->gameObject().template ForEachComponentInChildren<T>(f, includeInactive)) return false;
    return true;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    ForEachComponentInChildren<T>(
        [&](T& t) {
            found = &t;
            return false;
        },
        includeInactive);
    return found;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachComponentInChildren<T>(
        [&](T& t) {
            out.push_back(&t);
            return true;
        },
        includeInactive);
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = m_transform; t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_gameObject->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
    return m_gameObject->GetComponentInParent<T>();
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return m_gameObject->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace eng
