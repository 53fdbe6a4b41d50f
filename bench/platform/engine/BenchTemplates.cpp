// Making a five-object template instance from the cached parse, against copying a live instance
// through the registry's writers and readers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench/support/AllocationCounter.h"
#include "platform/engine/Templates.h"
#include "platform/engine/World.h"

using namespace eng;

namespace {

// Together with Gun this gives the registry a spread of field kinds to read and write: numbers, a
// list, an asset id, and references to an object, a component and a transform.
struct Hand : Behaviour {
    int grip = 0;
    Ref<GameObject> owner;
};
struct Gun : Behaviour {
    int ammo = 0;
    float spread = 0;
    Ref<Hand> hand;
    Ref<Transform> muzzle;
    std::vector<int> ranges;
    AssetId sound;
};
struct Health : Behaviour {
    int max = 0;
    void Awake() override {}
};

// Owns a temporary content folder with two templates and the world that reads it. The files and
// the registry are ready before the world is built from them.
class Fixture {
public:
    Fixture() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // pattern holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        m_root = pattern;
        std::filesystem::create_directories(m_root / "templates");
        std::ofstream(m_root / "templates" / "Gun.json") << R"({"name": "Gun",
            "components": [{"type": "Gun", "ammo": 10, "spread": 0.5, "muzzle": "Muzzle", "ranges": [10, 20, 40],
                            "sound": "shot"}],
            "children": [{"name": "Muzzle", "position": [0, 0, 1]}]})";
        // Soldier nests the Gun template as Rifle and adds only the hand reference to its Gun
        // component. Root, Body, Hand, Rifle and Rifle's Muzzle make the five objects.
        std::ofstream(m_root / "templates" / "Soldier.json") << R"({"name": "Soldier",
            "components": [{"type": "Health", "max": 100}],
            "children": [{"name": "Body", "children": [{"name": "Hand", "components": [{"type": "Hand", "grip": 7, "owner": ""}]}]},
                         {"template": "Gun", "name": "Rifle", "components": [{"type": "Gun", "hand": "Body/Hand"}]}]})";
        // The names given here are the ones the JSON uses for component types and fields, so the
        // two must be changed together.
        auto reg = std::make_shared<ComponentRegistry>();
        reg->Component<Health>("Health").Field("max", &Health::max);
        reg->Component<Hand>("Hand").Field("grip", &Hand::grip).Field("owner", &Hand::owner);
        reg->Component<Gun>("Gun")
            .Field("ammo", &Gun::ammo)
            .Field("spread", &Gun::spread)
            .Field("hand", &Gun::hand)
            .Field("muzzle", &Gun::muzzle)
            .Field("ranges", &Gun::ranges)
            .Field("sound", &Gun::sound);
        WorldOptions o;
        o.echoToConsole = false;
        o.contentRoot = m_root;
        o.registry = reg;
        world = std::make_unique<World>(o);
    }
    ~Fixture() {
        // Members are destroyed only after this body has run, so the world is released by hand to
        // be gone before its content folder is deleted.
        world.reset();
        // With an error code remove_all reports failure instead of throwing filesystem errors,
        // which in a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::unique_ptr<World> world;

private:
    std::filesystem::path m_root;
};

void BM_InstantiateTemplate(benchmark::State& state) {
    Fixture f;
    WorldScope scope(*f.world);
    Instantiate("Soldier");  // the first one parses and caches
    uint64_t allocations = 0;
    for (auto _ : state) {
        uint64_t before = benchsupport::Allocations();
        GameObject* made = Instantiate("Soldier", Vector3{1, 2, 3}, Quaternion::identity);
        // Only the making is counted here. The destruction below is in the measured time but not
        // in the allocation figure.
        allocations += benchsupport::Allocations() - before;
        if (!made) state.SkipWithError("instantiate failed");
        benchmark::DoNotOptimize(made);
        // Removing the instance each time keeps the world the same size, so later iterations don't
        // get slower as objects pile up.
        f.world->DestroyImmediate(*made);
    }
    state.counters["allocs/instance"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InstantiateTemplate);

void BM_CloneLiveObject(benchmark::State& state) {
    Fixture f;
    WorldScope scope(*f.world);
    // Stays alive for the whole run, and every clone is taken from it rather than from an earlier
    // clone.
    GameObject* original = Instantiate("Soldier");
    uint64_t allocations = 0;
    for (auto _ : state) {
        uint64_t before = benchsupport::Allocations();
        GameObject* made = Instantiate(*original);
        allocations += benchsupport::Allocations() - before;
        if (!made) state.SkipWithError("clone failed");
        benchmark::DoNotOptimize(made);
        f.world->DestroyImmediate(*made);
    }
    state.counters["allocs/instance"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CloneLiveObject);

}  // namespace

BENCHMARK_MAIN();
