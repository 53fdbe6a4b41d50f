/*
 * Implements a scene object's life: its built-in transform, its active state and the attaching of
 * components. Active state is derived by walking up the transform parents, and only a change in
 * that derived state is passed on to the world.
 */
#include "platform/engine/GameObject.h"

#include "platform/core/Log.h"
#include "platform/engine/World.h"

namespace eng {

GameObject::GameObject(World& world, std::string name) : m_world(&world), m_name(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform->m_gameObject = this;
    transform->m_typeName = "Transform";
    // The raw pointer is taken before ownership moves into the list, which makes the transform
    // component 0.
    m_transform = transform.get();
    m_components.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Children are separate entries of the world; unlink them so nothing points back here.
    for (Transform* child : m_transform->m_children) child->m_parent = nullptr;
    // The transform is still alive here, because the component list is destroyed only after this
    // body ends.
    if (m_transform->m_parent) m_transform->m_parent->RemoveChild(m_transform);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        core::LogError("A layer must be between 0 and 31; '" + m_name + "' keeps layer " +
                       std::to_string(m_layer));
        return;
    }
    m_layer = layer;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = m_transform; t; t = t->parent())
        if (!t->gameObject().m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active || IsDestroying()) return;
    // Compared before and after the flip: under an inactive parent both are false, so the flag
    // changes but the world is not told.
    bool wasActive = activeInHierarchy();
    m_activeSelf = active;
    bool isActive = activeInHierarchy();
    if (wasActive != isActive) m_world->PropagateActive(*this, isActive);
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component, uint32_t hookMask,
                                       uint32_t classMask, const char* typeName) {
    Component& ref = *component;
    ref.m_gameObject = this;
    ref.m_hookMask = hookMask;
    ref.m_classMask = classMask;
    if (typeName && *typeName) ref.m_typeName = typeName;
    m_components.push_back(std::move(component));
    ++m_world->m_componentsAttached;
    // During construction the object is only queued, so waking waits. Otherwise the component
    // wakes now, after its masks and owner are set.
    if (m_world->IsConstructing()) {
        m_world->m_constructed.emplace_back(this);
    } else if (activeInHierarchy()) {
        m_world->WakeComponent(ref);
    }
    return ref;
}

}  // namespace eng
