/*
 * Creates a fixed number of inactive copies per registered template and hands them out in
 * rotation. Awake registers the pools listed in the scene; other code can add more through
 * RegisterObject, which must happen before Instantiate is asked for that name. A pool enters the
 * list only when complete, so each listed pool has at least one slot, and the rotation relies on
 * that.
 */
#include "game/core/kx_ObjectPooling.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Templates.h"
#include "platform/engine/World.h"

namespace {
const eng::SceneInstance<kx_ObjectPooling> s_instance;
}

kx_ObjectPooling* kx_ObjectPooling::Instance() {
    return s_instance.Get();
}

void kx_ObjectPooling::Awake() {
    for (const auto& entry : RegistreOnStart) RegisterObject(entry.Name, entry.Template, entry.Lenght);
}

eng::GameObject* kx_ObjectPooling::MakeCopy(const PoolObject& pool) {
    // Copies are created as children of the pool's own transform and switched off until they are
    // handed out.
    eng::GameObject* copy =
        eng::Instantiate(pool.Template, eng::Vector3::zero, eng::Quaternion::identity, &transform());
    if (copy) copy->SetActive(false);
    return copy;
}

void kx_ObjectPooling::RegisterObject(const std::string& _name, const eng::TemplateRef& _template,
                                      int count) {
    if (_template.empty()) {
        core::LogWarning(core::Format("The template of pooled object {0} has not been assigned.", _name));
        return;
    }
    // A pool without copies could never hand one out.
    if (count < 1) {
        core::LogWarning(
            core::Format("Pooled object {0} needs at least one copy; it was not registered.", _name));
        return;
    }
    PoolObject pool;
    pool.Name = _name;
    pool.Template = _template;
    for (int i = 0; i < count; ++i) {
        eng::GameObject* copy = MakeCopy(pool);
        if (!copy) {
            core::LogWarning(core::Format(
                "Pooled object {0} could not be created from its template; it was not registered.", _name));
            // Registration is all or nothing: if the third of five copies fails, the two already
            // made are destroyed and the pool is not listed.
            for (auto& made : pool.PoolList)
                if (made) world().DestroyImmediate(*made);
            return;
        }
        pool.PoolList.emplace_back(copy);
    }
    PoolObjectList.push_back(std::move(pool));
}

eng::GameObject* kx_ObjectPooling::Instantiate(const std::string& objectName, eng::Vector3 position,
                                               eng::Quaternion rotation) {
    PoolObject* pool = nullptr;
    for (auto& p : PoolObjectList) {
        // The first match wins, so a second pool registered under the same name is not reached.
        if (p.Name == objectName) {
            pool = &p;
            break;
        }
    }
    if (!pool) {
        core::LogError(core::Format("Object {0} has not been register for pooling.", objectName));
        return nullptr;
    }
    auto& slot = pool->PoolList[static_cast<size_t>(pool->CurrentPool)];
    if (!slot) {
        // Destroyed by someone else: the pool keeps its size.
        eng::GameObject* fresh = MakeCopy(*pool);
        if (!fresh) {
            core::LogError(core::Format("Object {0} could not be recreated for pooling.", objectName));
            return nullptr;
        }
        slot = eng::Ref<eng::GameObject>(fresh);
    }
    eng::GameObject* copy = slot.Get();
    // The pose is set before activation, so code that runs on activation sees the new position and
    // not the previous one.
    copy->transform().SetPositionAndRotation(position, rotation);
    copy->SetActive(true);
    // With 3 copies the slots go 0, 1, 2, 0. The fourth request gets the first copy again even if
    // it is still in use, so the count must cover the copies needed at one time.
    pool->CurrentPool = (pool->CurrentPool + 1) % static_cast<int>(pool->PoolList.size());
    // Failed requests return earlier and are not counted.
    ++m_handOuts;
    return copy;
}

void RegisterObjectPoolTypes(eng::ComponentRegistry& reg) {
    reg.Struct<PreRegister>("PreRegister")
        .Field("Name", &PreRegister::Name)
        .Field("Template", &PreRegister::Template)
        .Field("Lenght", &PreRegister::Lenght);
    // Only the start list is a registered field; PoolObjectList is built at run time.
    reg.Component<kx_ObjectPooling>("kx_ObjectPooling")
        .Field("RegistreOnStart", &kx_ObjectPooling::RegistreOnStart);
}
