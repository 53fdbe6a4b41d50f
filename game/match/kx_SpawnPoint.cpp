#include "game/match/kx_SpawnPoint.h"

#include "game/match/kx_GameManager.h"
#include "platform/engine/GameObject.h"

void kx_SpawnPoint::OnEnable() {
    if (kx_GameManager* gm = kx_GameManager::Instance()) gm->RegisterSpawnPoint(*this);
}

void kx_SpawnPoint::OnDisable() {
    if (kx_GameManager* gm = kx_GameManager::Instance()) gm->UnregisterSpawnPoint(*this);
}

void kx_SpawnPoint::Start() {
    // The marker's mesh is an authoring aid: its children go dark in play.
    for (eng::Transform* child : transform().children()) child->gameObject().SetActive(false);
}
