#pragma once
// Renderers, materials and lights: what would be drawn and how, kept as state.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

// Colour, texture and number properties by name ("_Color", "_MainTex"...). Shared between the
// renderers that use it unless a renderer asks for its own copy.
class Material {
public:
    explicit Material(std::string name = "Material", std::string shader = "Standard");
    static std::shared_ptr<Material> Copy(const Material& other);
    // The world's shared material for a content id (made with defaults on first use).
    static std::shared_ptr<Material> Shared(const std::string& id);

    std::string name;
    std::string shader;

    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    std::string mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::string id) { SetTexture("_MainTex", std::move(id)); }

    void SetColor(const std::string& property, Color c) { m_colors[property] = c; }
    Color GetColor(const std::string& property) const;  // white when unset
    void SetFloat(const std::string& property, float v) { m_floats[property] = v; }
    float GetFloat(const std::string& property) const;
    void SetTexture(const std::string& property, std::string id) { m_textures[property] = std::move(id); }
    std::string GetTexture(const std::string& property) const;
    bool HasProperty(const std::string& property) const;

private:
    std::map<std::string, Color> m_colors;
    std::map<std::string, float> m_floats;
    std::map<std::string, std::string> m_textures;
};

class Renderer : public Behaviour {
public:
    // Content: material ids, resolved to the world's shared materials at wake.
    std::vector<std::string> materialIds;
    bool receiveShadows = true;
    bool castShadows = true;

    bool isVisible() const { return isActiveAndEnabled(); }
    std::shared_ptr<Material> sharedMaterial() const {
        return m_materials.empty() ? nullptr : m_materials.front();
    }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return m_materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
        m_materials = std::move(m);
        m_own.assign(m_materials.size(), false);
    }
    // This renderer's own copy of its first material (made on first use, so changes stay local).
    Material& material();
    std::vector<std::shared_ptr<Material>> materials();

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    std::vector<std::shared_ptr<Material>> m_materials;
    std::vector<bool> m_own;
};

class MeshRenderer final : public Renderer {};

class SkinnedMeshRenderer final : public Renderer {
public:
    std::string sharedMesh;  // model id
    bool updateWhenOffscreen = false;
};

enum class LightType { Spot, Directional, Point, Area };

class Light final : public Behaviour {
public:
    LightType type = LightType::Point;
    float intensity = 1;
    Color color = Color::white;
    float range = 10;
    float spotAngle = 30;
    bool shadows = false;
};

}  // namespace eng
