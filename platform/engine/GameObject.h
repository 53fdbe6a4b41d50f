#pragma once
// A scene object: name, tag, layer, active flag, a transform and components.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace eng {

class Transform;
class World;

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void SetLayer(int layer);

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Transform& transform() const { return *m_transform; }
    World& world() const { return *m_world; }

    // Adds a component; on an active object it wakes and enables at once.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    // Calls f(T&) for each T on this object and below, depth first, without allocating; f returns
    // false to stop early. Returns false when it was stopped.
    template <typename T, typename F>
    bool ForEachComponentInChildren(F&& f, bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    // Installs an already-constructed component (used by the registry and AddComponent).
    Component& AttachComponent(std::unique_ptr<Component> component, uint32_t hookMask, uint32_t classMask,
                               const char* typeName);

    bool IsPersistent() const { return m_persistent; }

private:
    friend class World;
    friend class Transform;
    GameObject(World& world, std::string name);

    World* m_world;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_persistent = false;
    int m_sceneGeneration = 0;
    Transform* m_transform = nullptr;  // owned by m_components[0]
    std::vector<std::unique_ptr<Component>> m_components;
};

}  // namespace eng

#include "platform/engine/GameObject.inl"
