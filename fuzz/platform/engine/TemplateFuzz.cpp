// Template and scene files from arbitrary bytes: the compiler never crashes, and whatever it accepts
// builds into a world without an error and is removed again without a trace.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/TemplatesPrototype.h"
#include "platform/engine/World.h"

namespace {

// Registered under the names "Off" and "On" for the mode field.
enum class Mode { Off, On };

// The component that inputs can place. Its fields cover references to an object, to a component of
// its own type, to a transform, to a list of objects and to a template.
struct Part : eng::Behaviour {
    int count = 0;
    Mode mode = Mode::Off;
    eng::Ref<eng::GameObject> target;
    eng::Ref<Part> partner;
    eng::Ref<eng::Transform> anchor;
    std::vector<eng::Ref<eng::GameObject>> links;
    eng::TemplateRef spawn;
};

// Owns the content folder, the registry and the world. The world is declared last, so it is
// destroyed before the registry pointer and the path.
struct Harness {
    std::filesystem::path root;
    std::shared_ptr<eng::ComponentRegistry> registry = std::make_shared<eng::ComponentRegistry>();
    std::unique_ptr<eng::World> world;

    Harness() {
        // mkdtemp rewrites the six X characters in place, so the string must be writable. A
        // pattern ending in kx-fuzz-XXXXXX might come back ending in kx-fuzz-a1B2c3.
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "templates");
        // Gives inputs a real template to refer to. The temporary stream closes at the end of this
        // statement, so the file is complete before the world is created.
        std::ofstream(root / "templates" / "Leaf.json")
            << R"({"name": "Leaf", "children": [{"name": "Tip", "components": [{"type": "Part", "target": "."}]}]})";
        registry->Enum<Mode>("Mode", {{"Off", Mode::Off}, {"On", Mode::On}});
        registry->Component<Part>("Part")
            .Field("count", &Part::count)
            .Field("mode", &Part::mode)
            .Field("target", &Part::target)
            .Field("partner", &Part::partner)
            .Field("anchor", &Part::anchor)
            .Field("links", &Part::links)
            .Field("spawn", &Part::spawn);
        eng::WorldOptions o;
        o.echoToConsole = false;
        o.contentRoot = root;
        o.registry = registry;
        world = std::make_unique<eng::World>(o);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;  // the fuzzer's own process-wide fixture
    eng::World& world = *harness.world;
    eng::WorldScope scope(world);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same text is tried first as a template, then as a scene.
    for (bool isScene : {false, true}) {
        std::string error;
        auto proto = eng::content::TemplatesOf(world).CompileText(text, "fuzz.json", isScene, error);
        if (!proto) {
            if (error.empty() || error.find('\n') != std::string::npos) std::abort();  // one line, always
            continue;
        }
        std::vector<eng::GameObject*> roots;
        {
            // Building and removal share one construction scope, which has ended before the root
            // objects are counted.
            eng::World::ConstructionScope construction(world);
            if (!eng::content::BuildPrototype(world, *proto, nullptr, roots, error)) std::abort();
            for (eng::GameObject* r : roots) world.DestroyImmediate(*r);
        }
        // The world is kept between inputs, so a leftover object would make later runs depend on
        // earlier ones.
        if (!world.RootObjects().empty()) std::abort();
    }
    return 0;
}
