// The steady-state frame of a match-sized scene: two peers on the in-process hub, each in
// TestArena with 8 walking bodies of its own and the 8 copies of the other's, every body a
// character mover with a ground probe, a state stream (NetworkTransformView) and an animator with
// two layers, an IK pass and a clip event. Reports heap allocations per frame, counted by the
// benchmark's replacement of the C allocator (every malloc of the process).
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/presentation/RegisterPresentation.h"
#include "platform/net/Protocol.h"
#include "platform/net/engine/NetComponents.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Register.h"
#include "tests/platform/physics/ArenaWorld.h"
#include "tests/support/NetWorlds.h"

using eng::Vector3;

namespace {

constexpr int kPeers = 2;
constexpr int kBodiesPerPeer = 8;

// Walks its body in a circle while the view is this peer's, as a body controller would: the move,
// a ground probe, the animator's speed.
struct BenchWalker : eng::Behaviour {
    float angle = 0;
    float fall = 0;
    eng::Ref<phys::CharacterController> mover;
    eng::Ref<eng::Animator> animator;
    eng::Ref<net::NetworkView> view;
    int steps = 0;
    void Awake() override {
        mover = GetComponent<phys::CharacterController>();
        animator = GetComponent<eng::Animator>();
        view = GetComponent<net::NetworkView>();
        eng::AddAnimationEventHandler(*this, "Step", [this](const eng::AnimationEvent&) { ++steps; });
    }
    void FixedUpdate() override {
        if (!view || !view->IsMine() || !mover) return;
        const float dt = static_cast<float>(world().Time().deltaTime);
        angle += dt * 0.7f;
        fall = mover->isGrounded() ? -2.0f : fall - 9.81f * dt;
        Vector3 v{std::cos(angle) * 5, fall, std::sin(angle) * 5};
        mover->Move(v * dt);
        phys::RaycastHit hit;
        phys::Physics::SphereCast(transform().position(), mover->radius * 0.5f, {0, -1, 0}, hit,
                                  mover->height * 0.5f);
    }
    void Update() override {
        if (animator) animator->SetFloat("Speed", view && view->IsMine() ? 5.0f : 0.0f);
    }
    void OnAnimatorIK(int layer) override {
        if (animator) animator->SetLookAtWeight(0.8f, 0.9f, 1);
    }
};

std::shared_ptr<eng::AnimatorControllerDef> BodyController() {
    auto c = std::make_shared<eng::AnimatorControllerDef>();
    c->name = "BenchBody";
    c->parameters = {{"Speed", eng::AnimatorParameterType::Float},
                     {"Hit", eng::AnimatorParameterType::Trigger}};
    eng::AnimatorLayerDef base{.name = "Base", .ikPass = true};
    eng::AnimatorStateDef walk{.name = "Walk", .length = 0.5f, .loop = true};
    walk.events = {{.normalizedTime = 0.5f, .function = "Step"}};
    base.states = {walk, {.name = "Idle", .length = 1, .loop = true}};
    eng::AnimatorLayerDef hits{.name = "Hits", .defaultWeight = 1};
    hits.states = {{.name = "None", .length = 1, .loop = true}, {.name = "Hit", .length = 0.3f}};
    hits.anyStateTransitions = {
        {.to = "Hit", .conditions = {{"Hit", eng::AnimatorConditionMode::If}}, .duration = 0.1f}};
    c->layers = {base, hits};
    return c;
}

constexpr const char* kBodyTemplate = R"({
  "name": "BenchBody",
  "components": [
    {"type": "CharacterController", "height": 1.8, "radius": 0.4, "center": [0, 0.9, 0]},
    {"type": "NetworkView", "observed": ["NetworkTransformView"]},
    {"type": "NetworkTransformView"},
    {"type": "Animator", "controller": "BenchBody"},
    {"type": "BenchWalker"}
  ],
  "children": [
    {"name": "Head", "position": [0, 1.6, 0], "components": [{"type": "SphereCollider", "radius": 0.15, "isTrigger": true}]}
  ]
})";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Match {
    std::unique_ptr<kxtest::NetWorlds> peers;
    Match() {
        auto registry = std::make_shared<eng::ComponentRegistry>();
        eng::RegisterEngineComponents(*registry);
        eng::RegisterPresentationComponents(*registry);
        phys::RegisterPhysicsComponents(*registry);
        net::RegisterNetComponents(*registry);
        registry->Component<BenchWalker>("BenchWalker");
        kxtest::NetWorldsOptions options;
        options.registry = registry;
        options.setUp = [](eng::World& world) {
            phys::PhysicsWorld::Of(world);
            eng::InstallPresentation(world);
            eng::ClipLibrary::Of(world).RegisterController(BodyController());
            kxtest::UseSceneFiles(world, {"TestArena"});
        };
        peers = std::make_unique<kxtest::NetWorlds>(options);
        peers->WriteContent("scenes/TestArena.json",
                            ReadFile(KX_SOURCE_DIR "/content/scenes/TestArena.json"));
        peers->WriteContent("templates/BenchBody.json", kBodyTemplate);
        for (int i = 0; i < kPeers; ++i) {
            peers->AddPeer();
            peers->World(i).LoadSceneNow("TestArena");
        }
        peers->CreateRoom(0, "arena");
        for (int i = 1; i < kPeers; ++i) peers->JoinRoom(i, "arena");
        for (int i = 0; i < kPeers; ++i) {
            peers->In(i, [&] {
                for (int b = 0; b < kBodiesPerPeer; ++b) {
                    Vector3 at{-20.0f + 5.0f * static_cast<float>(b), 0.05f,
                               -30.0f + 12.0f * static_cast<float>(i)};
                    peers->Net(i).Instantiate("BenchBody", at, eng::Quaternion::identity);
                }
            });
        }
        // Every copy made, every stream flowing, every cache warm: ten seconds, more than a full
        // circle of every walker, so that every kind of contact has happened once.
        peers->Step(10 * 64);
    }
    size_t Bodies(int i) const { return peers->World(i).FindObjectsOfType<BenchWalker>().size(); }
};

void BM_MatchFrame16Bodies(benchmark::State& state) {
    Match match;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = benchsupport::Allocations();
        match.peers->Step();
        allocations += benchsupport::Allocations() - before;
    }
    // Per frame of one peer's world (the host steps both).
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / kPeers, benchmark::Counter::kAvgIterations);
    state.counters["bodies"] = static_cast<double>(match.Bodies(0));
    state.counters["streamsReceived"] = static_cast<double>(match.peers->Net(0).Stats().streamsReceived);
}
BENCHMARK(BM_MatchFrame16Bodies)->Unit(benchmark::kMicrosecond);
// One second of play, every frame counted the same way.
BENCHMARK(BM_MatchFrame16Bodies)->Iterations(64)->Unit(benchmark::kMicrosecond);

// A body's state record through the codec as the frame sends and receives it: encoded into a
// kept buffer, decoded into a kept message (and, for comparison, through the allocating calls).
net::Array BodyRecord() {
    return net::Array{net::Value(eng::Vector3{1.5f, 0.2f, -3.0f}),
                      net::Value(eng::Quaternion{0.0f, 0.38f, 0.0f, 0.92f}),
                      net::Value(int32_t{2}),
                      net::Value(true),
                      net::Value(int32_t{7}),
                      net::Value(eng::Vector3{0.0f, -1.0f, 4.0f})};
}

void BM_StreamRecordRoundTrip(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    const net::Value record(BodyRecord());
    const net::Value view(int32_t{1001});
    const net::Value* args[] = {&view, &record};
    std::vector<uint8_t> bytes;
    net::Message message;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = benchsupport::Allocations();
        if (kept) {
            net::EncodeMessageInto(net::Direction::ToService, static_cast<uint8_t>(net::Op::Stream), args,
                                   bytes);
            net::DecodeMessageInto(net::Direction::ToService, bytes, message);
        } else {
            auto encoded = net::EncodeMessage(net::Op::Stream, {view, record});
            auto decoded = net::DecodeMessage(net::Direction::ToService, *encoded);
            benchmark::DoNotOptimize(decoded);
        }
        allocations += benchsupport::Allocations() - before;
        benchmark::DoNotOptimize(message);
    }
    state.counters["allocs/roundtrip"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StreamRecordRoundTrip)->ArgName("kept")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
