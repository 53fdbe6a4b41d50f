/*
 * Manages the materials of renderers, shared or private. A table in each world maps a content id
 * to one shared Material, and a waking renderer fills its slots from it. Each slot has a matching
 * flag in m_own that says whether its material is already this renderer's private copy; asking for
 * a changeable material copies a shared one first and sets the flag. The two lists must keep the
 * same length.
 */
#include "platform/engine/presentation/Renderer.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/WorldLocal.h"

namespace eng {
namespace {
struct MaterialTable {
    std::map<std::string, std::shared_ptr<Material>> byId;
};
const WorldLocal<MaterialTable> kMaterials;
}  // namespace

Material::Material(std::string n, std::string s) : name(std::move(n)), shader(std::move(s)) {}

// The copy takes over the shader and all properties. Copying "Wood" gives "Wood (Instance)".
std::shared_ptr<Material> Material::Copy(const Material& other) {
    auto m = std::make_shared<Material>(other);
    m->name = other.name + " (Instance)";
    return m;
}

std::shared_ptr<Material> Material::Shared(const std::string& id) {
    // Indexing inserts an empty slot for an unknown id, which the next line fills.
    auto& slot = kMaterials->byId[id];
    if (!slot) slot = std::make_shared<Material>(id);
    return slot;
}

Color Material::GetColor(const std::string& property) const {
    auto it = m_colors.find(property);
    return it == m_colors.end() ? Color::white : it->second;
}

float Material::GetFloat(const std::string& property) const {
    auto it = m_floats.find(property);
    return it == m_floats.end() ? 0.0f : it->second;
}

std::string Material::GetTexture(const std::string& property) const {
    auto it = m_textures.find(property);
    return it == m_textures.end() ? std::string{} : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    return m_colors.count(property) || m_floats.count(property) || m_textures.count(property);
}

void Renderer::OnLifecycle(LifecycleEvent event) {
    // Materials set by code before waking win over the content ids.
    if (event != LifecycleEvent::Awake || !m_materials.empty()) return;
    // kMaterials is read without naming a world, so this renderer's world must be current.
    WorldScope scope(world());
    for (const auto& id : materialIds) m_materials.push_back(Material::Shared(id));
    m_own.assign(m_materials.size(), false);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (m_materials.empty()) {
        m_materials.push_back(std::move(m));
        m_own.push_back(false);
    } else {
        m_materials.front() = std::move(m);
        // Clearing the flag makes the next material() call copy the new material instead of
        // changing the shared one.
        m_own.front() = false;
    }
}

Material& Renderer::material() {
    if (m_materials.empty() || !m_materials.front()) {
        SetSharedMaterial(std::make_shared<Material>("Default-Material"));
    }
    if (!m_own.front()) {
        m_materials.front() = Material::Copy(*m_materials.front());
        m_own.front() = true;
    }
    return *m_materials.front();
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    for (size_t i = 0; i < m_materials.size(); ++i) {
        // Empty slots stay empty here, whereas material() fills an empty first slot with a
        // default.
        if (!m_own[i] && m_materials[i]) {
            m_materials[i] = Material::Copy(*m_materials[i]);
            m_own[i] = true;
        }
    }
    return m_materials;
}

}  // namespace eng
