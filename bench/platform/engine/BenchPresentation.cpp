// One frame of 200 animated bodies (two layers, an IK pass, a clip event per cycle), and pointer
// routing over a HUD of 300 widgets: a raycast, and a frame with a finger dragging across it.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/AllocationCounter.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

using namespace eng;

namespace {

// A power of two, so the step is exact in binary and repeated steps add up without rounding: 64 of
// them make one second.
constexpr double kDt = 1.0 / 64;

// Gives both animation callbacks something to do: the clip event bumps a counter and the IK pass
// sets the look-at weights.
struct Body : Behaviour {
    int steps = 0;
    void Awake() override {
        // The name must match the function of the event in the Walk state below. The handler
        // captures this, so it is only valid while the Body lives.
        AddAnimationEventHandler(*this, "Step", [this](const AnimationEvent&) { ++steps; });
    }
    void OnAnimatorIK(int layer) override { GetComponent<Animator>()->SetLookAtWeight(0.8f, 0.9f, 1); }
};

std::shared_ptr<AnimatorControllerDef> BodyController() {
    auto c = std::make_shared<AnimatorControllerDef>();
    c->name = "Body";
    c->parameters = {{"Speed", AnimatorParameterType::Float}, {"Hit", AnimatorParameterType::Trigger}};
    AnimatorLayerDef base{.name = "Base", .ikPass = true};
    AnimatorStateDef walk{.name = "Walk", .length = 0.5f, .loop = true};
    // Halfway through a 0.5 s clip is 0.25 s, so at normal speed the event comes once every 32
    // steps of 1/64 s.
    walk.events = {{.normalizedTime = 0.5f, .function = "Step"}};
    base.states = {walk, {.name = "Idle", .length = 1, .loop = true}};
    AnimatorLayerDef hits{.name = "Hits", .defaultWeight = 1};
    hits.states = {{.name = "None", .length = 1, .loop = true}, {.name = "Hit", .length = 0.3f}};
    hits.anyStateTransitions = {
        {.to = "Hit", .conditions = {{"Hit", AnimatorConditionMode::If}}, .duration = 0.1f}};
    c->layers = {base, hits};
    return c;
}

void BM_AnimationFrame(benchmark::State& state) {
    World world(WorldOptions{.name = "bench", .echoToConsole = false});
    WorldScope scope(world);
    InstallPresentation(world);
    // Registered before the objects are made, because each Animator then asks for the controller
    // by its name.
    ClipLibrary::Of(world).RegisterController(BodyController());
    std::vector<Animator*> animators;
    for (int i = 0; i < 200; ++i) {
        GameObject& o = world.CreateGameObject("Bot");
        o.AddComponent<Body>();
        auto& a = o.AddComponent<Animator>();
        a.SetController("Body");
        animators.push_back(&a);
    }
    // One simulated second, two Walk cycles at normal speed, so that first-time growth of buffers
    // stays out of the allocation count.
    for (int i = 0; i < 64; ++i) world.Step(kDt);  // warm up
    uint64_t allocations = 0;
    for (auto _ : state) {
        for (auto* a : animators) a->SetFloat("Speed", 1.5f);
        // The count covers the world step alone; the SetFloat calls before it are in the measured
        // time but not in the allocations.
        const uint64_t before = benchsupport::Allocations();
        world.Step(kDt);
        allocations += benchsupport::Allocations() - before;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AnimationFrame);

struct Hud {
    World world{WorldOptions{.name = "hud", .isMobile = true, .echoToConsole = false}};
    Hud() {
        // This scope ends with the constructor, so a benchmark that uses the Hud opens its own.
        WorldScope scope(world);
        InstallUi(world);
        Screen::SetResolution(1920, 1080);
        GameObject& c = world.CreateGameObject("Canvas");
        c.AddComponent<RectTransform>();
        c.AddComponent<Canvas>();
        for (int i = 0; i < 300; ++i) {
            GameObject& o = world.CreateGameObject("Widget");
            o.transform().SetParent(&c.transform());
            auto& rt = o.AddComponent<RectTransform>();
            rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
            rt.sizeDelta = {90, 50};
            // A grid of 20 columns and 15 rows. The last widget, i = 299, starts at (1824, 896)
            // and ends at (1914, 946), still within 1920 by 1080; the 90 by 50 widgets leave gaps
            // of 6 and 14, so none overlap.
            rt.anchoredPosition = {static_cast<float>((i % 20) * 96), static_cast<float>((i / 20) * 64)};
            o.AddComponent<Image>();
            // Every third widget, 100 in all, is also a Button, so the HUD mixes plain images with
            // selectable ones.
            if (i % 3 == 0) o.AddComponent<Button>();
        }
    }
};

void BM_UiRaycast(benchmark::State& state) {
    Hud hud;
    WorldScope scope(hud.world);
    EventSystem& events = EventSystem::Of(hud.world);
    for (auto _ : state) benchmark::DoNotOptimize(events.RaycastAll({965, 500}));
}
BENCHMARK(BM_UiRaycast);

void BM_UiDragFrame(benchmark::State& state) {
    Hud hud;
    InputDevice& device = Input::Of(hud.world).Device();
    // The finger goes down at (10, 10), within the first widget, which is a Button. The step after
    // it handles the press before the loop starts, so the loop sees only moves.
    device.TouchBegin(0, {10, 10});
    hud.world.Step(kDt);
    float x = 10;
    uint64_t allocations = 0;
    for (auto _ : state) {
        // Seven units a frame from 10 up to 1802, then back to 10. The finger is never lifted, so
        // the whole run is one long touch.
        x = x > 1800 ? 10 : x + 7;
        device.TouchMove(0, {x, 300});
        const uint64_t before = benchsupport::Allocations();
        hud.world.Step(kDt);
        allocations += benchsupport::Allocations() - before;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UiDragFrame);

}  // namespace

BENCHMARK_MAIN();
