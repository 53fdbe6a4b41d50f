#pragma once
// The scene's object pool: pre-created copies of registered templates, handed out by name in turn.
// Users give a copy back by deactivating it; the pool never tracks which copies are in use.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Registry.h"

struct PreRegister {
    std::string Name;
    eng::TemplateRef Template;
    int Lenght = 0;
};

struct PoolObject {
    std::string Name;
    eng::TemplateRef Template;
    std::vector<eng::Ref<eng::GameObject>> PoolList;
    int CurrentPool = 0;
};

class kx_ObjectPooling : public eng::Behaviour {
public:
    std::vector<PreRegister> RegistreOnStart;
    std::vector<PoolObject> PoolObjectList;

    static kx_ObjectPooling* Instance();

    void Awake() override;

    void RegisterObject(const std::string& _name, const eng::TemplateRef& _template, int count);
    // The next copy of `objectName`, moved to the pose and activated; nullptr (with an error line)
    // for a name never registered.
    eng::GameObject* Instantiate(const std::string& objectName, eng::Vector3 position,
                                 eng::Quaternion rotation);

    uint64_t HandOuts() const { return m_handOuts; }

private:
    eng::GameObject* MakeCopy(const PoolObject& pool);
    uint64_t m_handOuts = 0;
};

void RegisterObjectPoolTypes(eng::ComponentRegistry& registry);
