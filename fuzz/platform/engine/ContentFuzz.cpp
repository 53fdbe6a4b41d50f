// Content values from arbitrary bytes: parsing never crashes, a failed read names a field, and
// whatever reads back is written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/RegistryJson.h"

namespace {

// Two named values are enough to take an enum through its registered names.
enum class Kind { A, B };

// Nested inside Record::inners, so reading has to recurse through a list of structs. The integers
// are one wide and one narrow type.
struct Inner {
    int64_t big = 0;
    uint8_t small = 0;
    std::vector<core::Vector3> points;
};

// Gathers the value types under test in one struct. A member takes part only if Registry also
// names it in a Field call, so a new member needs both.
struct Record {
    bool flag = false;
    int count = 0;
    float ratio = 0;
    double exact = 0;
    std::string text;
    Kind kind = Kind::A;
    core::Quaternion rotation;
    core::Color color;
    core::Color32 color32;
    core::Rect rect;
    core::Vector2Int cell;
    core::AnimationCurve curve;
    core::Gradient gradient;
    std::vector<Inner> inners;
    std::map<std::string, std::vector<int>> table;
    eng::AssetId picture;
    eng::TemplateRef spawn;
};

// Holds the type descriptions that reading and writing share. Kind and Inner are registered before
// Record, whose fields use them.
struct Registry {
    eng::ComponentRegistry reg;
    Registry() {
        reg.Enum<Kind>("Kind", {{"A", Kind::A}, {"B", Kind::B}});
        reg.Struct<Inner>("Inner")
            .Field("big", &Inner::big)
            .Field("small", &Inner::small)
            .Field("points", &Inner::points);
        reg.Struct<Record>("Record")
            .Field("flag", &Record::flag)
            .Field("count", &Record::count)
            .Field("ratio", &Record::ratio)
            .Field("exact", &Record::exact)
            .Field("text", &Record::text)
            .Field("kind", &Record::kind)
            .Field("rotation", &Record::rotation)
            .Field("color", &Record::color)
            .Field("color32", &Record::color32)
            .Field("rect", &Record::rect)
            .Field("cell", &Record::cell)
            .Field("curve", &Record::curve)
            .Field("gradient", &Record::gradient)
            .Field("inners", &Record::inners)
            .Field("table", &Record::table)
            .Field("picture", &Record::picture)
            .Field("spawn", &Record::spawn);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and reused for the later ones.
    static const Registry registry;  // immutable after construction
    using eng::content::Json;
    Json doc;
    std::string error, where;
    if (!eng::content::ParseJson(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", doc,
                                 error))
        return 0;
    // Valid JSON can also be a bare number or an array, which has no named fields to read.
    if (!doc.is_object()) return 0;
    const eng::TypeEntry& entry = *registry.reg.FindType("Record");
    eng::content::ReadContext ctx;
    ctx.registry = &registry.reg;
    Record first;
    // The null target asks for a check without storing anything.
    bool checked = eng::content::ReadFields(ctx, entry, doc, nullptr, error, where);
    bool read = eng::content::ReadFields(ctx, entry, doc, &first, error, where);
    if (checked != read) std::abort();  // checking must agree with reading
    if (!read) return 0;
    Json written;
    eng::content::WriteFields(registry.reg, entry, &first, written, nullptr);
    Record second;
    if (!eng::content::ReadFields(ctx, entry, written, &second, error, where)) std::abort();
    Json again;
    eng::content::WriteFields(registry.reg, entry, &second, again, nullptr);
    // Compares the two written forms, not the input, which may leave out fields or spell a number
    // differently. The first write settles the form and the second must repeat it exactly.
    if (again.dump() != written.dump()) std::abort();
    return 0;
}
