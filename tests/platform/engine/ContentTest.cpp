/*
 * Tests how JSON templates and scenes become live objects, and how live objects are cloned or
 * saved back. The components below and MakeRegistry define what content may say, and the fixture
 * writes a Gun template and a Soldier template that nests it. Most tests instantiate the soldier
 * and then follow its references, because those must land inside the right instance. The failure
 * tests capture the world's log and check both the message and that nothing was created or
 * unloaded. As templates are cached per world, a test that rewrites a file uses a world that has
 * not read it yet.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/SceneLoader.h"
#include "platform/engine/Templates.h"
#include "tests/platform/engine/ContentFixture.h"

using namespace eng;

namespace {

enum class FireMode { Single, Burst, Auto };

struct Ballistics {
    float drop = 0;
    std::vector<int> ranges;
};

struct Health : Behaviour {
    int max = 0;
};

// The grip of 7 set in the soldier template is the mark that Gun::Awake looks for through its hand
// reference.
struct Hand : Behaviour {
    int grip = 0;
    Ref<GameObject> owner;
};

struct Tracer : Behaviour {
    Color color = Color::white;
    float Width() const { return m_width; }
    void SetWidth(float w) { m_width = w < 0 ? 0 : w; }  // a setter that does more than store

private:
    // The default of 1 differs from the clamped 0, so a test can tell whether the setter ran on
    // the loaded value.
    float m_width = 1;
};

// Gathers plain values, an enum, a nested struct, an asset id and references to an object, a
// transform and components, so that one template exercises them together.
struct Gun : Behaviour {
    int ammo = 0;
    FireMode mode = FireMode::Single;
    Ref<Hand> hand;
    Ref<GameObject> body;
    Ref<Transform> muzzle;
    Ref<Tracer> tracer;
    Ballistics ballistics;
    std::string label;
    Vector3 offset;
    AssetId sound;
    int caliberMm = 0;  // written "9mm" in content, through a custom field
    bool awakeSawHand = false;
    // Records whether the reference was already filled in when Awake ran. A gun created from its
    // own template has no hand, so there the flag stays false.
    void Awake() override { awakeSawHand = hand && hand->grip == 7; }
};

// The strings are the names that content files use. FireMode and Ballistics are registered because
// Gun has fields of those types; a field type left out is what UnregisteredFieldTypes reports.
std::shared_ptr<ComponentRegistry> MakeRegistry() {
    auto reg = std::make_shared<ComponentRegistry>();
    RegisterEngineComponents(*reg);
    reg->Enum<FireMode>("FireMode",
                        {{"Single", FireMode::Single}, {"Burst", FireMode::Burst}, {"Auto", FireMode::Auto}});
    reg->Struct<Ballistics>("Ballistics")
        .Field("drop", &Ballistics::drop)
        .Field("ranges", &Ballistics::ranges);
    reg->Component<Health>("Health").Field("max", &Health::max);
    reg->Component<Hand>("Hand").Field("grip", &Hand::grip).Field("owner", &Hand::owner);
    // The width goes through the getter and setter instead of the member, so loaded values are
    // clamped too: -2 in the gun template ends up as 0.
    reg->Component<Tracer>("Tracer")
        .Field("color", &Tracer::color)
        .Property<float>("width", &Tracer::Width, &Tracer::SetWidth);
    reg->Component<Gun>("Gun")
        .Field("ammo", &Gun::ammo)
        .Field("mode", &Gun::mode)
        .Field("hand", &Gun::hand)
        .Field("body", &Gun::body)
        .Field("muzzle", &Gun::muzzle)
        .Field("tracer", &Gun::tracer)
        .Field("ballistics", &Gun::ballistics)
        .Field("label", &Gun::label)
        .Field("offset", &Gun::offset)
        .Field("sound", &Gun::sound)
        .Custom(
            "caliber",
            [](Gun& g, const nlohmann::json& v, std::string& error) {
                // A value that is not a string becomes empty text, so the length check below
                // rejects it without a branch of its own.
                std::string text = v.is_string() ? v.get<std::string>() : std::string();
                // The shortest accepted form has three characters, as in "9mm". The length must be
                // tested first, since substr would throw on a start position wrapped round from a
                // shorter text. "big" is long enough but fails on the ending.
                if (text.size() < 3 || text.substr(text.size() - 2) != "mm" || !std::isdigit(text[0])) {
                    error = "expected a calibre such as \"9mm\"";
                    return false;
                }
                // stoi stops at the first character that is not a digit, so "9mm" gives 9.
                g.caliberMm = std::stoi(text);
                return true;
            },
            [](const Gun& g, nlohmann::json& out) { out = std::to_string(g.caliberMm) + "mm"; });
    return reg;
}

// A gun template on its own, and a soldier nesting it: the gun's hand reference points at a sibling
// of the nested template, and the gun's own references stay inside its template.
constexpr const char* kGun = R"({
  "name": "Gun",
  "components": [{"type": "Gun", "ammo": 10, "mode": "Burst", "muzzle": "Muzzle", "body": ".",
                  "tracer": "Muzzle", "ballistics": {"drop": 0.5, "ranges": [10, 20]}, "sound": "gun_shot",
                  "caliber": "9mm"}],
  "children": [{"name": "Muzzle", "position": [0, 0, 1], "components": [{"type": "Tracer", "width": -2}]}]
})";

// A reference path starts at the root of the template that states it, so "Body/Hand" on the Rifle
// is looked up from the soldier, while the override key "Muzzle" is looked up from the nested gun.
// The Gun entry here adds to the component the nested template already has: ammo goes from 10 to
// 30, and the mode stays Burst.
constexpr const char* kSoldier = R"({
  "name": "Soldier", "tag": "Player", "layer": 8,
  "components": [{"type": "Health", "max": 100}],
  "children": [
    {"name": "Body", "children": [{"name": "Hand", "components": [{"type": "Hand", "grip": 7, "owner": ""}]}]},
    {"template": "Gun", "name": "Rifle", "position": [0, 1, 0], "rotation": [0, 90, 0],
     "components": [{"type": "Gun", "ammo": 30, "hand": "Body/Hand", "label": "rifle"}],
     "overrides": {"Muzzle": [{"type": "Tracer", "color": "#FF0000"}]}}
  ]
})";

class Content : public kxtest::TempContent {
protected:
    // The base SetUp comes first because it creates the templates directory.
    void SetUp() override {
        TempContent::SetUp();
        Write("templates/Gun.json", kGun);
        Write("templates/Soldier.json", kSoldier);
    }
    std::shared_ptr<ComponentRegistry> registry = MakeRegistry();
};

}  // namespace

TEST_F(Content, TemplateWithNestedTemplateResolvesReferencesPerInstance) {
    World world(Options(registry));
    WorldScope scope(world);
    // Two instances of the same template are alive together, so a reference that leaked from one
    // into the other would show up in the loop below.
    GameObject* a = Instantiate("Soldier", Vector3{5, 0, 0}, Quaternion::identity);
    GameObject* b = Instantiate("Soldier", Vector3{-5, 0, 0}, Quaternion::identity);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tag(), "Player");
    EXPECT_EQ(a->layer(), 8);
    EXPECT_EQ(a->GetComponent<Health>()->max, 100);

    for (GameObject* s : {a, b}) {
        Transform* rifle = s->transform().Find("Rifle");
        ASSERT_NE(rifle, nullptr);
        Gun* gun = rifle->gameObject().GetComponent<Gun>();
        ASSERT_NE(gun, nullptr);
        // Overrides on top of the nested template's values; the rest kept from the template.
        EXPECT_EQ(gun->ammo, 30);
        EXPECT_EQ(gun->label, "rifle");
        EXPECT_EQ(gun->mode, FireMode::Burst);
        EXPECT_EQ(gun->ballistics.ranges, (std::vector<int>{10, 20}));
        EXPECT_EQ(gun->sound, AssetId("gun_shot"));
        EXPECT_EQ(gun->caliberMm, 9);
        // A reference to a sibling of the nested template, and references inside it.
        EXPECT_EQ(gun->hand.Get(), s->transform().Find("Body/Hand")->gameObject().GetComponent<Hand>());
        // "." in the gun template means the gun's own object, which is named Rifle here.
        EXPECT_EQ(gun->body.Get(), &rifle->gameObject());
        EXPECT_EQ(gun->muzzle.Get(), rifle->Find("Muzzle"));
        EXPECT_EQ(gun->tracer.Get(), rifle->Find("Muzzle")->gameObject().GetComponent<Tracer>());
        EXPECT_EQ(gun->tracer->color, Color::red);
        // The override states only a colour, so the width still comes from the gun template, as -2
        // clamped to 0 by the setter.
        EXPECT_EQ(gun->tracer->Width(), 0.0f);
        EXPECT_EQ(s->transform().Find("Body/Hand")->gameObject().GetComponent<Hand>()->owner.Get(), s);
        // Built inside one construction scope: Awake already sees the filled-in hand.
        EXPECT_TRUE(gun->awakeSawHand);
        // The muzzle lies 1 along the rifle's z axis. The rifle's yaw of 90 turns that into x, and
        // its own position adds 1 in y, which makes (1, 1, 0) from the soldier.
        EXPECT_TRUE(ApproxEqual(rifle->Find("Muzzle")->position(),
                                s->transform().position() + Vector3{1, 1, 0}, 1e-4f));
    }
}

TEST_F(Content, RegistryReportsFieldTypesNeverRegistered) {
    EXPECT_TRUE(registry->UnregisteredFieldTypes().empty());
    struct Loose {
        Ballistics b;
    };
    struct Holder : Behaviour {
        std::vector<Loose> items;
        FireMode mode{};
    };
    ComponentRegistry partial;
    // This registry knows neither Loose nor FireMode. For items the check has to look at the
    // element type of the vector.
    partial.Component<Holder>("Holder").Field("items", &Holder::items).Field("mode", &Holder::mode);
    auto problems = partial.UnregisteredFieldTypes();
    // Two problems, not three: Loose has no description, so its Ballistics member is not reported
    // separately.
    ASSERT_EQ(problems.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(problems[0].rfind("Holder.items: ", 0), 0u);
    EXPECT_EQ(problems[1].rfind("Holder.mode: ", 0), 0u);
}

TEST_F(Content, TemplatesAreParsedOncePerWorld) {
    World first(Options(registry, "first"));
    World second(Options(registry, "second"));
    ASSERT_NE(Instantiate(first, "Gun", std::nullopt, nullptr), nullptr);
    // The file changes after the first world has read it but before the second has. The first must
    // keep its parsed copy with ammo 10, and the second, though already created, must see 99, so
    // parsing happens on first use and not when a world is made.
    Write("templates/Gun.json", R"({"name": "Gun", "components": [{"type": "Gun", "ammo": 99}]})");
    GameObject* again = Instantiate(first, "Gun", std::nullopt, nullptr);
    GameObject* other = Instantiate(second, "Gun", std::nullopt, nullptr);
    ASSERT_TRUE(again && other);
    EXPECT_EQ(again->GetComponent<Gun>()->ammo, 10);
    EXPECT_EQ(other->GetComponent<Gun>()->ammo, 99);
}

TEST_F(Content, BadContentFailsWithOneLineAndCreatesNothing) {
    struct Case {
        const char* what;
        const char* json;
        std::vector<const char*> fragments;  // all in the one error line
    };
    // Each text is written as Bad.json in turn. The fragments pin down where the message must
    // point: the file, the object's path, the component, and the field down to an index such as
    // ballistics.ranges[1].
    const std::vector<Case> cases = {
        {"syntax",
         R"({"name": "Bad", "children": [ {"name": "A"} })",
         {"templates/Bad.json", "syntax error", "line 1"}},
        {"unknown type",
         R"({"name": "Bad", "children": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         {"templates/Bad.json", "'Bad/A'", "'Nope'", "unknown component type"}},
        {"unknown field",
         R"({"name": "Bad", "components": [{"type": "Gun", "amo": 3}]})",
         {"templates/Bad.json", "'Bad'", "'Gun'", "field 'amo'"}},
        {"wrong value type",
         R"({"name": "Bad", "components": [{"type": "Gun", "ammo": "many"}]})",
         {"'Bad'", "field 'ammo'", "expected a whole number, got a string"}},
        {"nested wrong type",
         R"({"name": "Bad", "components": [{"type": "Gun", "ballistics": {"ranges": [1, true]}}]})",
         {"'Bad'", "field 'ballistics.ranges[1]'", "got a boolean"}},
        {"dangling reference",
         R"({"name": "Bad", "children": [{"name": "A", "components": [{"type": "Gun", "hand": "Body/Hand"}]}]})",
         {"'Bad/A'", "field 'hand'", "dangling reference 'Body/Hand'"}},
        {"reference of the wrong type",
         R"({"name": "Bad", "children": [{"name": "A"}], "components": [{"type": "Gun", "hand": "A"}]})",
         {"'Bad'", "field 'hand'", "no component"}},
        {"unknown enum name",
         R"({"name": "Bad", "components": [{"type": "Gun", "mode": "Laser"}]})",
         {"field 'mode'", "unknown value 'Laser' of enum FireMode"}},
        {"property of the wrong type",
         R"({"name": "Bad", "components": [{"type": "Tracer", "width": [1]}]})",
         {"'Tracer'", "field 'width'", "expected a number, got an array"}},
        {"unknown template",
         R"({"name": "Bad", "children": [{"template": "Missing"}]})",
         {"'Bad'", "unknown template 'Missing'"}},
        {"error inside a nested template",
         R"({"name": "Bad", "children": [{"template": "Broken"}]})",
         {"templates/Broken.json", "field 'ammo'"}},
        {"custom field refuses",
         R"({"name": "Bad", "components": [{"type": "Gun", "caliber": "big"}]})",
         {"'Gun'", "field 'caliber'", "expected a calibre"}},
        {"template nesting itself",
         R"({"name": "Bad", "children": [{"template": "Bad"}]})",
         {"nests itself"}},
        {"bad override path",
         R"({"name": "Bad", "children": [{"template": "Gun", "overrides": {"Barrel": []}}]})",
         {"overrides", "no object 'Barrel'"}},
        // Names and values from the file cannot break the line or close its quotes.
        {"a key holding a line break",
         R"({"name": "Bad", "children": [{"name": "A", "compon\nts": []}]})",
         {"'Bad/A'", "field 'compon\\nts'", "unknown key"}},
        {"a name holding a quote and a tab",
         R"({"name": "Bad", "children": [{"name": "it's\t", "components": [{"type": "No\rpe"}]}]})",
         {"object 'Bad/it\\'s\\t'", "component 'No\\rpe'"}},
        {"a reference holding a line break",
         R"({"name": "Bad", "components": [{"type": "Gun", "hand": "Body\nkx: [error] forged"}]})",
         {"dangling reference 'Body\\nkx: [error] forged'"}},
    };
    // Used by the nested template case: 1.5 is not a whole number, and the error must name this
    // file instead of the Bad.json that nests it.
    Write("templates/Broken.json", R"({"name": "Broken", "components": [{"type": "Gun", "ammo": 1.5}]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("templates/Bad.json", c.json);
        World world(Options(registry));  // fresh: templates are cached per world
        WorldScope scope(world);
        auto& log = world.CaptureLog();
        EXPECT_EQ(Instantiate("Bad"), nullptr);
        // A failure must leave no half-built objects, not even those listed before the faulty
        // part.
        EXPECT_EQ(world.ObjectCount(), 0u);
        // Exactly one line is allowed, so an error deep in the tree must not be reported again by
        // the levels above it. The assertion also guards the front() below.
        ASSERT_EQ(log.Count(core::LogLevel::Error), 1u);
        const std::string line = log.Texts(core::LogLevel::Error).front();
        // Line breaks taken from the content must appear as escaped text, or one error would be
        // split over several lines of the log.
        EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos) << line;
        for (const char* f : c.fragments)
            EXPECT_NE(line.find(f), std::string::npos) << line << " lacks " << f;
    }
}

TEST_F(Content, SceneFromBuildListKeepsPersistentObjects) {
    // The position in this list is the scene's index: Camp is 0, Field 1 and Broken 2.
    Write("scenes/build.json", R"({"scenes": ["Camp", "Field", "Broken"]})");
    Write("scenes/Camp.json", R"({"objects": [{"name": "Tent"}, {"template": "Soldier", "name": "Guard"}]})");
    // The sign refers to Guard2, which is listed after it, so references can be resolved only once
    // all objects of the scene exist. Paths in a scene begin with the name of a root object.
    Write("scenes/Field.json", R"({"objects": [{"name": "Tree", "children": [{"name": "Branch"}]},
        {"name": "Sign", "components": [{"type": "Gun", "body": "Tree/Branch", "hand": "Guard2/Body/Hand"}]},
        {"template": "Soldier", "name": "Guard2"}]})");
    // Broken is in the build list, so a refusal later on is due to its contents and not to an
    // unknown name.
    Write("scenes/Broken.json",
          R"({"objects": [{"name": "Rock", "components": [{"type": "Gun", "body": "Nowhere"}]}]})");
    World world(Options(registry));
    WorldScope scope(world);
    auto source = std::make_shared<ContentSceneSource>(world);
    world.SetSceneSource(source);
    EXPECT_EQ(source->NameOfIndex(1), "Field");
    ASSERT_TRUE(world.LoadSceneNow("Camp"));
    GameObject& keeper = world.CreateGameObject("Keeper");
    world.DontDestroyOnLoad(keeper);
    // LoadSceneNow takes effect at once: the nested rifle can be found without a step in between.
    ASSERT_NE(world.Find("Guard/Rifle"), nullptr);

    // Loads by index, and the result is checked after a step. Tent must be gone by then, while the
    // keeper must be the very same object.
    ASSERT_TRUE(world.LoadScene(1));
    world.Step(1.0 / 64);
    EXPECT_EQ(world.ActiveSceneName(), "Field");
    EXPECT_EQ(world.Find("Tent"), nullptr);
    EXPECT_EQ(world.Find("Keeper"), &keeper);
    Gun* sign = world.Find("Sign")->GetComponent<Gun>();
    EXPECT_EQ(sign->body.Get(), world.Find("Tree/Branch"));
    EXPECT_EQ(sign->hand.Get(), world.Find("Guard2/Body/Hand")->GetComponent<Hand>());

    // Scene files outside the build list, for tests and tools.
    ContentSceneSource chosen(world, {"Broken", "Camp"});
    // Indices follow the list given to this source, so Camp is 1 here although it is 0 in the
    // build list.
    EXPECT_EQ(chosen.IndexOfName("Camp"), 1);
    std::string error;
    // Field exists on disk and is in the build list, but this source accepts only the names it was
    // given.
    EXPECT_FALSE(chosen.Validate("Field", error));

    // A broken scene is refused before anything is unloaded.
    auto& log = world.CaptureLog();
    // Counted before the attempt, so that both a lost object and a leftover from the broken scene
    // would be noticed.
    size_t before = world.RootObjects().size();
    EXPECT_FALSE(world.LoadScene("Broken"));
    // The step would carry out a load that had been queued despite the refusal.
    world.Step(1.0 / 64);
    EXPECT_EQ(world.ActiveSceneName(), "Field");
    EXPECT_EQ(world.RootObjects().size(), before);
    EXPECT_EQ(world.Find("Rock"), nullptr);
    EXPECT_TRUE(log.Contains(core::LogLevel::Error,
                             "scenes/Broken.json: object 'Rock', component 'Gun', field 'body'"));
}

TEST_F(Content, CloneRemapsInternalReferencesAndKeepsOuterOnes) {
    World world(Options(registry));
    WorldScope scope(world);
    GameObject* original = Instantiate("Soldier", Vector3{1, 2, 3}, Quaternion::Euler(0, 45, 0));
    ASSERT_NE(original, nullptr);
    GameObject& outsider = world.CreateGameObject("Outsider");
    Gun* gun = original->transform().Find("Rifle")->gameObject().GetComponent<Gun>();
    gun->body = &outsider;  // points out of the copied tree
    gun->ammo = 3;          // a run-time change, not the template's value
    gun->SetEnabled(false);
    // 1.5 is neither the default 1 nor the loaded 0, so the copy can get it only from the live
    // object.
    gun->tracer->SetWidth(1.5f);

    // Passing an object instead of a name copies its present state, including the changes made
    // above.
    GameObject* copy = Instantiate(*original);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(ApproxEqual(copy->transform().position(), Vector3{1, 2, 3}, 1e-4f));
    Gun* copied = copy->transform().Find("Rifle")->gameObject().GetComponent<Gun>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, gun);
    EXPECT_EQ(copied->ammo, 3);
    EXPECT_FALSE(copied->enabled());
    // References that point inside the copied tree must lead to the matching object in the copy
    // and not back to the original's hand or muzzle.
    EXPECT_EQ(copied->hand.Get(), copy->transform().Find("Body/Hand")->gameObject().GetComponent<Hand>());
    EXPECT_EQ(copied->muzzle.Get(), copy->transform().Find("Rifle/Muzzle"));
    EXPECT_EQ(copied->body.Get(), &outsider);
    EXPECT_EQ(copied->ballistics.ranges, gun->ballistics.ranges);
    EXPECT_EQ(copied->caliberMm, 9);
    EXPECT_EQ(copied->tracer->color, Color::red);
    EXPECT_EQ(copied->tracer->Width(), 1.5f);
    // The copy's own Awake also has to find a filled hand, so references are set before Awake runs
    // when cloning too.
    EXPECT_TRUE(copied->awakeSawHand);
}

TEST_F(Content, SavedTreeLoadsBackAsATemplate) {
    World world(Options(registry));
    WorldScope scope(world);
    GameObject* original = Instantiate("Soldier", Vector3{1, 0, 0}, Quaternion::identity);
    ASSERT_NE(original, nullptr);
    // Two changes made after loading, a number and a switched-off object, must survive the round
    // trip along with the values that came from the templates.
    original->transform().Find("Rifle")->gameObject().GetComponent<Gun>()->ammo = 4;
    original->transform().Find("Body")->gameObject().SetActive(false);
    // The saved text becomes an ordinary template file, so it goes through the same loader as
    // handwritten content.
    Write("templates/Saved.json", SaveAsTemplate(*original));

    // In a separate world none of the original's objects can be found, so the references must have
    // been saved as paths that resolve in the new tree.
    World fresh(Options(registry));
    GameObject* loaded = Instantiate(fresh, "Saved", std::nullopt, nullptr);
    ASSERT_NE(loaded, nullptr);
    Gun* gun = loaded->transform().Find("Rifle")->gameObject().GetComponent<Gun>();
    EXPECT_EQ(gun->ammo, 4);
    // The mode was never set on the soldier itself; it comes from the nested gun template and must
    // still be there after saving.
    EXPECT_EQ(gun->mode, FireMode::Burst);
    // Find reaches the hand although its parent Body was saved as inactive.
    EXPECT_EQ(gun->hand.Get(), loaded->transform().Find("Body/Hand")->gameObject().GetComponent<Hand>());
    EXPECT_EQ(gun->muzzle.Get(), loaded->transform().Find("Rifle/Muzzle"));
    EXPECT_FALSE(loaded->transform().Find("Body")->gameObject().activeSelf());
    EXPECT_EQ(gun->tracer->color, Color::red);
}
