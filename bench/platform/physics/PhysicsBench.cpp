// Ray queries through the collision world against a loop over every collider, the character
// mover's Move, and a whole physics step with movers and rigid bodies, all in TestArena.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "platform/core/Random.h"
#include "platform/engine/Transform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace phys;
using eng::Vector3;

namespace {

// The scene plus a chosen number of scattered boxes and 256 rays, all drawn from a fixed seed. Two
// arenas with the same box count therefore hold the same boxes and rays, which makes the two
// raycast benchmarks comparable. The world comes before the scope so that it outlives it.
struct Arena {
    explicit Arena(int extraBoxes) : world(kxtest::ArenaOptions("bench")), scope(world) {
        kxtest::UseSceneFiles(world, {"TestArena"});
        world.LoadSceneNow("TestArena");
        core::Random random(7);
        for (int i = 0; i < extraBoxes; ++i) {
            eng::GameObject& o = world.CreateGameObject("Scatter");
            // Values in braces are evaluated from left to right, so the random numbers are drawn
            // in a fixed order and the layout is repeatable. Reordering the draws changes all
            // later boxes and rays.
            o.transform().SetPosition(
                {random.Range(-45.0f, 45.0f), random.Range(0.5f, 6.0f), random.Range(-45.0f, 45.0f)});
            o.transform().SetRotation(eng::Quaternion::Euler(0, random.Range(0.0f, 360.0f), 0));
            o.AddComponent<BoxCollider>().size = {random.Range(0.3f, 1.5f), random.Range(0.3f, 1.5f),
                                                  random.Range(0.3f, 1.5f)};
        }
        for (int i = 0; i < 256; ++i) {
            Vector3 origin{random.Range(-45.0f, 45.0f), random.Range(0.5f, 4.0f),
                           random.Range(-45.0f, 45.0f)};
            Vector3 dir = random.onUnitSphere();
            // Flattens the rays so that more of them run along the arena instead of into the sky
            // or floor. This shortens the vector, so it is normalized again below: (0.6, 0.8, 0)
            // becomes (0.6, 0.24, 0) and then about (0.93, 0.37, 0).
            dir.y *= 0.3f;
            rays.push_back({origin, dir.normalized()});
        }
        // Taken after the boxes are added, so it holds the scene's colliders and the scattered
        // ones. These are bare pointers, valid only while no collider is destroyed.
        colliders = world.FindObjectsOfType<Collider>();
        // The boxes were moved through their transforms and no step has run yet, so the new poses
        // are passed on before the first query.
        Physics::SyncTransforms();
    }
    eng::World world;
    eng::WorldScope scope;
    std::vector<std::pair<Vector3, Vector3>> rays;
    std::vector<Collider*> colliders;
};

constexpr float kRayLength = 60;

void BM_RaycastThroughLayer(benchmark::State& state) {
    Arena arena(1000);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        // There are 256 rays, a power of two, so the mask wraps the index: 255 is followed by 0. A
        // different number of rays needs a different mask.
        auto& [origin, dir] = arena.rays[i++ & 255];
        RaycastHit hit;
        hits += Physics::Raycast(origin, dir, hit, kRayLength, kAllLayers, QueryTriggerInteraction::Ignore);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["colliders"] = static_cast<double>(arena.colliders.size());
    // The brute-force benchmark reports the same figure from the same rays, so a clear difference
    // between the two points to different query results.
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastThroughLayer);

// The same rays tested against each collider in turn, keeping the nearest hit.
void BM_RaycastBruteForce(benchmark::State& state) {
    Arena arena(1000);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        auto& [origin, dir] = arena.rays[i++ & 255];
        RaycastHit best, hit;
        // The best distance doubles as the search limit. It starts at the full ray length and
        // shrinks with each hit: after one at 12, later colliders are tested only up to 12.
        best.distance = kRayLength;
        bool found = false;
        for (Collider* c : arena.colliders) {
            // Matches the Ignore setting of the query above, so that both benchmarks look at the
            // same set of colliders.
            if (c->isTrigger) continue;
            if (c->Raycast(origin, dir, hit, best.distance) && hit.distance <= best.distance) {
                best = hit;
                found = true;
            }
        }
        hits += found;
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["colliders"] = static_cast<double>(arena.colliders.size());
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastBruteForce);

// One Move per iteration, back and forth so that the capsule stays where it is measured.
void MoveBench(benchmark::State& state, Vector3 start, Vector3 step) {
    Arena arena(0);
    eng::GameObject& body = arena.world.CreateGameObject("Player");
    body.transform().SetPosition(start);
    auto& cc = body.AddComponent<CharacterController>();
    // Ten short moves down, at most 0.5 units in all, bring the capsule to rest on the ground
    // before timing starts.
    for (int i = 0; i < 10; ++i) cc.Move({0, -0.05f, 0});
    int n = 0;
    for (auto _ : state) {
        // Moves 0 to 7 go forward, 8 to 15 back, and so on. With a step of 0.09 the capsule strays
        // no more than about 0.72 from its start. The small downward part added below keeps it
        // pressed to the ground.
        Vector3 d = (n++ / 8) % 2 == 0 ? step : step * -1.0f;
        benchmark::DoNotOptimize(cc.Move(d + Vector3{0, -0.04f, 0}));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
void BM_MoveFlat(benchmark::State& state) {
    MoveBench(state, {0, 1.1f, -30}, {0.09f, 0, 0});
}
void BM_MoveRamp(benchmark::State& state) {
    MoveBench(state, {28, 2.0f, -6}, {0, 0, 0.09f});
}
void BM_MoveAgainstWall(benchmark::State& state) {
    // Mostly along z with a little x, so a move that is stopped in z still has some sideways
    // motion left to slide with.
    MoveBench(state, {-5, 1.1f, 19.2f}, {0.02f, 0, 0.09f});
}
BENCHMARK(BM_MoveFlat);
BENCHMARK(BM_MoveRamp);
BENCHMARK(BM_MoveAgainstWall);

// Walks in a circle at speed 5 while turning 0.7 radians a second, which gives a radius of about
// 7.1 units and a full turn in about 9 seconds. It needs a CharacterController on the same object.
struct Runner : eng::Behaviour {
    float angle = 0;
    float fall = 0;
    void FixedUpdate() override {
        auto& cc = *GetComponent<CharacterController>();
        float dt = static_cast<float>(world().Time().deltaTime);
        angle += dt * 0.7f;
        // On the ground a constant -2 holds the mover down, so that it keeps contact on slopes and
        // steps. In the air the speed builds up instead: with a 0.02 s step, -2 becomes about
        // -2.196.
        fall = cc.isGrounded() ? -2.0f : fall - 9.81f * dt;
        Vector3 v{std::cos(angle) * 5, fall, std::sin(angle) * 5};
        cc.Move(v * dt);
        // The ground probe a body controller makes every step.
        RaycastHit hit;
        Physics::SphereCast(transform().position(), cc.radius * 0.5f, {0, -1, 0}, hit, cc.height * 0.5f);
    }
};

// One 20 ms physics step (one frame of one step) with 16 walking movers and 20 rigid bodies.
void BM_PhysicsStep16Movers20Bodies(benchmark::State& state) {
    Arena arena(0);
    // Separate from the generator inside Arena, so the bodies' places don't depend on how many
    // numbers the arena has drawn.
    core::Random random(3);
    for (int i = 0; i < 16; ++i) {
        eng::GameObject& o = arena.world.CreateGameObject("Player");
        o.transform().SetPosition(
            {-20.0f + 3.0f * static_cast<float>(i % 8), 1.1f, -30.0f + 4.0f * static_cast<float>(i / 8)});
        o.AddComponent<CharacterController>();
        // Each mover starts i radians into the circle, so they walk in different directions
        // instead of in step.
        o.AddComponent<Runner>().angle = static_cast<float>(i);
    }
    for (int i = 0; i < 20; ++i) {
        eng::GameObject& o = arena.world.CreateGameObject("Body");
        o.transform().SetPosition(
            {random.Range(-10.0f, 10.0f), random.Range(1.0f, 8.0f), random.Range(-15.0f, 5.0f)});
        // Odd bodies are spheres and even ones boxes, ten of each. The look-up below goes through
        // the base type and so finds either.
        if (i % 2)
            o.AddComponent<SphereCollider>().radius = 0.2f;
        else
            o.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        o.GetComponent<Collider>()->bounciness = 0.4f;
        o.AddComponent<Rigidbody>();
    }
    for (int i = 0; i < 200; ++i) arena.world.Step(0.02);  // settled, every list grown once
    int frame = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = benchsupport::Allocations();
        arena.world.Step(0.02);
        allocations += benchsupport::Allocations() - before;
        // Throw the bodies up again now and then, so that they are not all asleep.
        if (++frame % 100 == 0) {
            // Finding and pushing the bodies is kept out of the time, and it also falls outside
            // the allocation window above. At 100 steps of 0.02 s this happens every two simulated
            // seconds.
            state.PauseTiming();
            for (Rigidbody* rb : arena.world.FindObjectsOfType<Rigidbody>())
                rb->AddForce({random.Range(-3.0f, 3.0f), 6, random.Range(-3.0f, 3.0f)},
                             ForceMode::VelocityChange);
            state.ResumeTiming();
        }
    }
    // Heap allocations per step: new contacts when the thrown bodies land still make their
    // collision records; a step without new contacts makes none.
    state.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // Share of the 20 ms step budget: seconds per step × 100 / 0.020.
    state.counters["budgetPercent"] = benchmark::Counter(
        0.020 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// As an example for the budget figure, a step that takes 100 microseconds gives 0.0001 / 0.0002 =
// 0.5 percent.
BENCHMARK(BM_PhysicsStep16Movers20Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
