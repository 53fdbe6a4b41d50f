/*
 * These tests write JSON assets and templates, build a world over them, and check that the
 * components come out with the values from the files. The main test then plays the animations, so
 * events from two files arrive at one handler that adds up their integers. Component types must be
 * registered and files written before a world instantiates a template. A second, broken template
 * checks that a bad value stops the load with an error naming the field.
 */
#include <gtest/gtest.h>

#include "platform/engine/Templates.h"
#include "platform/engine/input/KeyCode.h"
#include "platform/engine/input/RegisterInput.h"
#include "platform/engine/presentation/Animation.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/presentation/RegisterPresentation.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RegisterUi.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/platform/engine/ContentFixture.h"

using namespace eng;

namespace {

// The Shoot state has no length of its own and takes it from its clip. Its event adds to those of
// the clip, and the different integers, 2 here and 3 in the clip file, show which source fired. No
// transition leads out of Shoot, so each event fires once per trigger.
constexpr const char* kRifleController = R"({
  "name": "Rifle",
  "parameters": [{"name": "Fire", "type": "Trigger"}],
  "layers": [{
    "name": "Base",
    "states": [
      {"name": "Idle", "length": 1, "loop": true},
      {"name": "Shoot", "clip": "rifle_shoot", "events": [{"normalizedTime": 0.5, "function": "Eject", "intParameter": 2}]}
    ],
    "anyStateTransitions": [{"to": "Shoot", "conditions": [{"parameter": "Fire", "mode": "If"}], "duration": 0}]
  }]
})";

// Several values differ from what an unread field would give: ThrowKey is F while the struct
// defaults to G, and volume 2 lies above the allowed range. The Animation component has automatic
// play off, because otherwise its clip events would raise the shell count early. The path "Hud/Ok"
// starts below the template's root object.
constexpr const char* kSoldier = R"({
  "name": "Soldier",
  "components": [
    {"type": "Animator", "controller": "Rifle"},
    {"type": "AudioSource", "clip": "step", "volume": 2, "loop": false},
    {"type": "Thrower", "ThrowKey": "F"},
    {"type": "Animation", "clip": "rifle_shoot", "playAutomatically": false}
  ],
  "children": [{
    "name": "Hud",
    "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 2}],
    "children": [
      {"name": "Ok", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [50, 20]},
        {"type": "Image", "color": "#00FF00"},
        {"type": "Button", "targetGraphic": "Hud/Ok"}]},
      {"name": "Label", "components": [{"type": "Text", "text": "Welcome <b>Ann</b>", "fontSize": 20}]}
    ]
  }]
})";

struct Thrower : Behaviour {
    KeyCode throwKey = KeyCode::G;
};

// Sums the integer of each "Eject" event, whether it comes from a state, a state's clip or the
// clip player. The total therefore tells which events have fired so far.
struct Ejector : Behaviour {
    int shells = 0;
    void Awake() override {
        AddAnimationEventHandler(*this, "Eject",
                                 [this](const AnimationEvent& e) { shells += e.intParameter; });
    }
};

class PresentationContent : public kxtest::TempContent {
protected:
    void SetUp() override {
        // The base class sets up first, since the writes below need its content directory.
        TempContent::SetUp();
        RegisterEngineComponents(*registry);
        RegisterPresentationComponents(*registry);
        RegisterUiComponents(*registry);
        RegisterInputComponents(*registry);
        // Links the JSON key to the member. The key's spelling differs from the member's, so the
        // templates must use this one.
        registry->Component<Thrower>("Thrower").Field("ThrowKey", &Thrower::throwKey);
        Write("assets/Rifle.json", kRifleController);
        Write("assets/AudioClips.json", R"({"clips": {"step": 0.5}})");
        // The clip lasts 0.25 s, or 16 frames of 1/64 s. Its event at normalized time 1 fires on
        // the last of them.
        Write("assets/AnimationClips.json", R"({"clips": {"rifle_shoot": 0.25},
            "events": {"rifle_shoot": [{"normalizedTime": 1, "function": "Eject", "intParameter": 3}]}})");
        Write("templates/Soldier.json", kSoldier);
    }
    std::shared_ptr<ComponentRegistry> registry = std::make_shared<ComponentRegistry>();
};

}  // namespace

TEST_F(PresentationContent, WidgetsPlayersAndControllersComeFromContent) {
    World world(Options(registry));
    InstallPresentation(world);
    InstallUi(world);
    WorldScope scope(world);
    GameObject* soldier = Instantiate("Soldier");
    ASSERT_NE(soldier, nullptr);
    // Added after the template is built. The object is already active, so Awake registers the
    // handler here, ahead of the first Step.
    auto* ejector = &soldier->AddComponent<Ejector>();

    EXPECT_EQ(soldier->GetComponent<Thrower>()->throwKey, KeyCode::F);
    auto* audio = soldier->GetComponent<AudioSource>();
    EXPECT_EQ(audio->clip.name, "step");
    // The file says 2 and the component reports 1, so loading goes through the setter and does not
    // write the raw value.
    EXPECT_EQ(audio->volume(), 1.0f) << "the volume setter clamps content too";
    EXPECT_TRUE(audio->isPlaying()) << "plays on awake";
    EXPECT_FLOAT_EQ(audio->clip.length(), 0.5f);

    GameObject* ok = world.Find("Soldier/Hud/Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetComponent<Button>()->targetGraphic.Get(), ok->GetComponent<Image>());
    EXPECT_EQ(world.Find("Soldier/Hud/Label")->GetComponent<Text>()->PlainText(), "Welcome Ann");

    auto* anim = soldier->GetComponent<Animator>();
    ASSERT_NE(anim->runtimeAnimatorController(), nullptr);
    anim->SetTrigger("Fire");
    // This frame takes the trigger and, with a fade of 0 s, enters Shoot at once. The time within
    // the state is counted from the frames after it.
    world.Step(1.0 / 64);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Shoot"));
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).length, 0.25f) << "length of the state's clip";
    // 8 frames are 0.125 s, half of the 0.25 s clip, so the state's event adds 2. The next 8 reach
    // the end, where the clip's event adds 3 for a total of 5.
    for (int i = 0; i < 8; ++i) world.Step(1.0 / 64);
    EXPECT_EQ(ejector->shells, 2) << "the state's own event at half time";
    for (int i = 0; i < 8; ++i) world.Step(1.0 / 64);
    EXPECT_EQ(ejector->shells, 5) << "then its clip's event at the end";

    // The clip player takes the same clip's events.
    auto* clips = soldier->GetComponent<Animation>();
    ASSERT_TRUE(clips->Play());
    // 16 frames play the clip once through. Only the clip's own event fires, because the state's
    // event belongs to the controller, and so 5 becomes 8.
    for (int i = 0; i < 16; ++i) world.Step(1.0 / 64);
    EXPECT_EQ(ejector->shells, 8);
    EXPECT_FALSE(clips->isPlaying());
}

TEST_F(PresentationContent, AWrongValueFailsTheLoadNamingTheField) {
    // A number field is given as text. The load has to give up and return null, without leaving a
    // half-built object to the caller.
    Write("templates/Bad.json", R"({"name": "Bad", "components": [{"type": "Slider", "minValue": "low"}]})");
    World world(Options(registry));
    WorldScope scope(world);
    auto& log = world.CaptureLog();
    EXPECT_EQ(Instantiate("Bad"), nullptr);
    // Exactly one error is expected, so a failure may not be reported a second time further up the
    // load.
    ASSERT_EQ(log.Count(core::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "minValue"));
}
