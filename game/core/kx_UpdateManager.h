#pragma once
// The scene's dispatcher: one engine callback per kind drives every registered game behaviour,
// plus a slow tick every SlowUpdateTime seconds.
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class kx_GameBehaviour;

class kx_UpdateManager : public eng::Behaviour {
public:
    float SlowUpdateTime = 0.5f;
    bool Initializate = false;
    float lastSlowCall = 0;

    // The dispatcher of the current scene, searched for when none is cached; none: nothing is driven.
    static kx_UpdateManager* instance();

    // Joins the lists of the hooks the behaviour's class overrides; false without a dispatcher.
    static bool AddItem(kx_GameBehaviour& behaviour);
    static void RemoveSpecificItem(kx_GameBehaviour& behaviour);
    static void RemoveSpecificItemAndDestroyIt(kx_GameBehaviour& behaviour);

    int regularCount() const { return m_lists[kRegular].count; }
    int fixedCount() const { return m_lists[kFixed].count; }
    int lateCount() const { return m_lists[kLate].count; }
    int slowCount() const { return m_lists[kSlow].count; }

    // Hook calls made so far, per list (for reports and benchmarks).
    uint64_t CallsMade(int list) const { return m_lists[list].calls; }
    enum ListId { kRegular = 0, kFixed = 1, kLate = 2, kSlow = 3 };

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct List {
        // Each behaviour knows its index here, so leaving is constant time: the entry is nulled, and
        // the holes are squeezed out after a pass (so a removal never makes the pass skip the next
        // behaviour or call one twice) or once they outnumber the live entries.
        std::vector<kx_GameBehaviour*> items;
        int count = 0;
        int passDepth = 0;
        size_t cursor = 0;    // index the running pass is at
        uint64_t serial = 0;  // id of the running pass
        size_t holes = 0;
        uint64_t calls = 0;
    };
    bool Add(kx_GameBehaviour& b);
    void Remove(kx_GameBehaviour& b);
    void Squeeze(int listId);
    template <typename F>
    void Pass(int listId, F&& call);

    List m_lists[4];
    uint64_t m_passSerial = 0;
};
