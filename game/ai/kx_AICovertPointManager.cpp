/*
 * Keeps one list of cover points per world and answers distance queries over it. Points add
 * themselves in Awake and take themselves out in OnDestroy, so a query only sees points that have
 * woken. The manager object holds the search range, while the list lives outside it and is shared
 * through AllCovers. Queries compact that list before walking it, which is why they change it
 * although they are const.
 */
#include "game/ai/kx_AICovertPointManager.h"

#include <algorithm>

#include "platform/engine/SceneInstance.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"

namespace {
const eng::SceneInstance<kx_AICovertPointManager> s_instance;
const eng::WorldLocal<std::vector<eng::Ref<kx_AICoverPoint>>> s_covers;

// Drops references whose object is gone; the loops after it dereference entries without a null
// check and depend on this.
void Compact(std::vector<eng::Ref<kx_AICoverPoint>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return !r; }), list.end());
}
}  // namespace

void kx_AICoverPoint::Awake() {
    if (!CoverManager) CoverManager = kx_AICovertPointManager::Instance();
    kx_AICovertPointManager::AllCovers().emplace_back(this);
}

void kx_AICoverPoint::OnDestroy() {
    auto& list = kx_AICovertPointManager::AllCovers();
    // Dead references go in the same pass, so the list shrinks even when no query runs.
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const auto& r) { return !r || r.Get() == this; }),
        list.end());
}

kx_AICovertPointManager* kx_AICovertPointManager::Instance() {
    return s_instance.Get();
}

std::vector<eng::Ref<kx_AICoverPoint>>& kx_AICovertPointManager::AllCovers() {
    return s_covers.Get();
}

void kx_AICovertPointManager::OnDestroy() {
    // Points add themselves only in Awake, so one that outlives this manager stays unlisted
    // afterwards.
    AllCovers().clear();
}

kx_AICoverPoint* kx_AICovertPointManager::Nearest(const eng::Transform& target, float below,
                                                  const kx_AICoverPoint* skip) const {
    auto& list = AllCovers();
    Compact(list);
    eng::Vector3 from = target.position();
    kx_AICoverPoint* best = nullptr;
    // Squared distances save a square root. With a limit of 50 the start value is 2500, and a
    // point exactly 50 away fails the strict test; on a tie the earlier point stays.
    float bestSq = below * below;
    for (const auto& ref : list) {
        kx_AICoverPoint* c = ref.Get();
        if (c == skip) continue;
        float d = (c->transform().position() - from).sqrMagnitude();
        if (d < bestSq) bestSq = d, best = c;
    }
    return best;
}

kx_AICoverPoint* kx_AICovertPointManager::GetCloseCover(const eng::Transform& target,
                                                        const kx_AICoverPoint* skip) const {
    return Nearest(target, MaxDistance, skip);
}

kx_AICoverPoint* kx_AICovertPointManager::GetCloseCoverForced(const eng::Transform& target) const {
    return Nearest(target, 100000, nullptr);
}

kx_AICoverPoint* kx_AICovertPointManager::GetCoverOnRadius(const eng::Transform& target, float radius) const {
    auto& list = AllCovers();
    Compact(list);
    if (list.empty()) return nullptr;
    eng::Vector3 from = target.position();
    // Two passes instead of a scratch list: count, then pick the n-th.
    int near = 0;
    for (const auto& ref : list)
        if ((ref->transform().position() - from).sqrMagnitude() <= radius * radius) ++near;
    core::Random& random = world().Random();
    if (near == 0) return list[static_cast<size_t>(random.Range(0, static_cast<int>(list.size())))].Get();
    // With three points in range the pick is 0, 1 or 2; a pick of 1 passes the first match and
    // returns the second. Both passes must use the same distance test.
    int pick = random.Range(0, near);
    for (const auto& ref : list) {
        if ((ref->transform().position() - from).sqrMagnitude() > radius * radius) continue;
        if (pick-- == 0) return ref.Get();
    }
    return nullptr;
}

void RegisterAICoverTypes(eng::ComponentRegistry& reg) {
    reg.Component<kx_AICoverPoint>("kx_AICoverPoint")
        .Field("Crouch", &kx_AICoverPoint::Crouch)
        .Field("CoverManager", &kx_AICoverPoint::CoverManager)
        .Field("TryTimes", &kx_AICoverPoint::TryTimes);
    reg.Component<kx_AICovertPointManager>("kx_AICovertPointManager")
        .Field("MaxDistance", &kx_AICovertPointManager::MaxDistance)
        .Field("ShowGizmos", &kx_AICovertPointManager::ShowGizmos);
}
