/*
 * These tests advance a world in 1/64 s frames and check when animation states, clips, sounds,
 * particles and trails begin, fire events and end. The fixture registers a controller and clips
 * under names, and components then refer to them by those names. Most expectations are frame
 * counts worked out from a length and a speed: one frame before the limit must show the old state,
 * and the next must show the new one. The camera test checks projection arithmetic and takes no
 * steps, and the last test works without the fixture's setup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/presentation/Animation.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/presentation/Effects.h"
#include "platform/engine/presentation/PresentationLog.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/presentation/Renderer.h"

using namespace eng;

namespace {

// A power of two, so sums of frames are exact in binary: 16 frames are precisely 0.25 s. With a
// step such as 0.01 the checks one frame before and at a limit could go either way.
constexpr double kDt = 1.0 / 64;

// A weapon-like controller: Idle loops; Fire (0.5 s) fires "Shot" at half way and returns to Idle;
// the trigger "Reload" leads from any state to Reload (1 s, at half speed); an IK pass on layer 1.
std::shared_ptr<AnimatorControllerDef> WeaponController() {
    auto c = std::make_shared<AnimatorControllerDef>();
    c->name = "Weapon";
    c->parameters = {{"Reload", AnimatorParameterType::Trigger}, {"Speed", AnimatorParameterType::Float}};
    AnimatorLayerDef base;
    base.name = "Base";
    AnimatorStateDef idle{.name = "Idle", .tag = "Calm", .length = 2, .loop = true};
    AnimatorStateDef fire{.name = "Fire", .length = 0.5f};
    fire.events = {{.normalizedTime = 0.5f, .function = "Shot", .intParameter = 7}};
    fire.transitions = {{.to = "Idle", .hasExitTime = true, .exitTime = 1, .duration = 0}};
    // No length is given here, so it comes from the registered clip: 1 s, which at half speed
    // lasts 2 s.
    AnimatorStateDef reload{.name = "Reload", .clip = "reload_clip", .speed = 0.5f};
    // Idle stands first, and it is the state the animator is in right after SetController.
    base.states = {idle, fire, reload};
    base.anyStateTransitions = {
        {.to = "Reload", .conditions = {{"Reload", AnimatorConditionMode::If}}, .duration = 0.25f}};
    AnimatorLayerDef arms{.name = "Arms", .defaultWeight = 0.5f, .ikPass = true};
    arms.states = {{.name = "Hold", .length = 1, .loop = true}};
    c->layers = {base, arms};
    return c;
}

// Stores the world time and the integer of each "Shot" event, together with the layer of the
// latest IK call. It asks for the Animator only when an IK call arrives, so it can be added to the
// object before the Animator.
struct ShotReceiver : Behaviour {
    std::vector<std::pair<double, int>> shots;
    int ikLayer = -1;
    void Awake() override {
        AddAnimationEventHandler(*this, "Shot", [this](const AnimationEvent& e) {
            shots.emplace_back(Time().time, e.intParameter);
        });
    }
    void OnAnimatorIK(int layer) override {
        ikLayer = layer;
        GetComponent<Animator>()->SetIKPositionWeight(AvatarIKGoal::LeftHand, 2);  // clamped to 1
    }
    // Inside this struct the name hides eng::Time, so Time() in the handler means the clock of the
    // world that owns this component.
    const TimeState& Time() const { return world().Time(); }
};

class PresentationTest : public ::testing::Test {
protected:
    PresentationTest() {
        InstallPresentation(world);
        // Names are looked up when a component is given one, so the library has to be filled
        // before a test calls SetController or plays a clip.
        ClipLibrary::Of(world).RegisterController(WeaponController());
        ClipLibrary::Of(world).RegisterAnimationClip("reload_clip", 1);
        ClipLibrary::Of(world).RegisterAudioClip("shot", 0.25f);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    World world{WorldOptions{.name = "present", .echoToConsole = false}};
    // Declared after the world, so it is opened once the world exists and closed before the world
    // is destroyed. It stays open for the whole test, which lets the tests use static calls
    // directly.
    WorldScope scope{world};
};

}  // namespace

TEST_F(PresentationTest, AnimatorStatesLengthsAndClipEventTiming) {
    GameObject& gun = world.CreateGameObject("Gun");
    auto& receiver = gun.AddComponent<ShotReceiver>();
    auto& anim = gun.AddComponent<Animator>();
    anim.SetController("Weapon");
    AnimatorStateInfo idle = anim.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(idle.IsName("Idle"));
    // A state answers to its plain name and to the name with its layer in front.
    EXPECT_TRUE(idle.IsName("Base.Idle"));
    EXPECT_TRUE(idle.IsTag("Calm"));
    EXPECT_FLOAT_EQ(idle.length, 2);
    EXPECT_EQ(anim.GetLayerWeight(1), 0.5f);

    // The arguments after the name are the layer and the normalized start time, so Fire starts
    // from its beginning and frames can be counted from here.
    anim.Play("Fire", 0, 0);
    EXPECT_FLOAT_EQ(anim.GetCurrentAnimatorStateInfo(0).length, 0.5f);
    Steps(15);  // 15/64 s: not yet half of 0.5 s
    EXPECT_TRUE(receiver.shots.empty());
    Steps(1);  // exactly 0.25 s
    ASSERT_EQ(receiver.shots.size(), 1u);
    EXPECT_EQ(receiver.shots[0].second, 7);
    // 16 + 16 frames make 0.5 s, the whole of Fire. Exit time 1 means the end of the state, and a
    // duration of 0 makes the change without a fade. The shot count must stay at 1, so the event
    // is not repeated on the way out.
    Steps(16);  // the end of Fire: back to Idle by its exit-time transition
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_EQ(receiver.shots.size(), 1u);
    // The IK pass runs on the layer that asks for it and records clamped weights.
    EXPECT_EQ(receiver.ikLayer, 1);
    // The receiver asks for 2 from its IK callback, and the animator stores 1.
    EXPECT_EQ(anim.GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_TRUE(PresentationLog::Of(world).Contains("event Shot", "Gun"));
}

TEST_F(PresentationTest, TriggerTransitionCrossFadesAndIsConsumed) {
    GameObject& gun = world.CreateGameObject("Gun");
    auto& anim = gun.AddComponent<Animator>();
    anim.SetController("Weapon");
    anim.SetTrigger("Reload");
    // A trigger that is set but not yet used can be read like a bool.
    EXPECT_TRUE(anim.GetBool("Reload"));
    // The fade starts in this frame with no time on its clock yet, so the 0.25 s take the 16
    // frames that follow.
    Steps(1);
    EXPECT_FALSE(anim.GetBool("Reload")) << "the transition consumes its trigger";
    ASSERT_TRUE(anim.IsInTransition(0));
    AnimatorStateInfo next = anim.GetNextAnimatorStateInfo(0);
    EXPECT_TRUE(next.IsName("Reload"));
    EXPECT_FLOAT_EQ(next.length, 2) << "a 1 s clip at half speed lasts 2 s";
    Steps(16);  // 0.25 s fade
    EXPECT_FALSE(anim.IsInTransition(0));
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Reload"));
    // 16 frames of the fade ran the destination at half speed over 1 s of clip.
    EXPECT_NEAR(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 16 * kDt * 0.5, 1e-5);

    // A scripted cross-fade relative to the current state's length (2 s * 0.25 = 0.5 s).
    anim.CrossFade("Idle", 0.25f);
    Steps(31);
    EXPECT_TRUE(anim.IsInTransition(0));
    Steps(1);
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FALSE(anim.IsInTransition(0));
}

// A wrong name or a wrong parameter type is logged and leaves the state as it was. The hashed
// forms must find the same states and parameters as the plain strings.
TEST_F(PresentationTest, AnimatorRejectsUnknownNamesWithoutChange) {
    auto& log = world.CaptureLog();
    GameObject& gun = world.CreateGameObject("Gun");
    auto& anim = gun.AddComponent<Animator>();
    anim.SetController("Weapon");
    anim.Play("Sprint");
    anim.SetFloat("Missing", 1);
    // "Speed" exists but is a float, so this tests the type check and not the lookup.
    anim.SetBool("Speed", true);
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(log.Contains(core::LogLevel::Warning, "state 'Sprint' not found"));
    EXPECT_TRUE(log.Contains(core::LogLevel::Warning, "parameter 'Missing' does not exist"));
    EXPECT_TRUE(log.Contains(core::LogLevel::Warning, "parameter 'Speed' is not a bool"));
    // Cached ids reach the same parameters and states.
    anim.SetFloat(Animator::StringToHash("Speed"), 2.5f);
    EXPECT_EQ(anim.GetFloat("Speed"), 2.5f);
    // The hash is taken from the name with its layer in front, which must be accepted as the text
    // form is.
    anim.Play(Animator::StringToHash("Base.Fire"), 0, 0);
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Fire"));
    anim.SetTrigger(Animator::StringToHash("Nothing"));
    EXPECT_TRUE(log.Contains(core::LogLevel::Warning, "does not exist"));
    anim.SetController("NoSuchController");
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, "Animator controller 'NoSuchController' not found"));
}

TEST_F(PresentationTest, LegacyClipPlayerStopsAfterItsLength) {
    GameObject& arms = world.CreateGameObject("Arms");
    auto& clips = arms.AddComponent<Animation>();
    clips.AddClip(AnimationClip("draw", 0.5f));
    clips.AddClip(AnimationClip("idle", 1.0f));
    clips["idle"]->wrapMode = WrapMode::Loop;
    // The subscript gives access to the player's own state for the clip, so settings made through
    // it apply to the next Play.
    clips["draw"]->speed = 2;
    ASSERT_TRUE(clips.Play("draw"));
    // At speed 2, 15 frames cover about 0.469 s of the 0.5 s clip, and one more completes it.
    Steps(15);
    EXPECT_TRUE(clips.IsPlaying("draw"));
    Steps(1);  // 16 frames at speed 2 = 0.5 s of clip
    EXPECT_FALSE(clips.IsPlaying("draw"));
    clips.Play("idle");
    clips.CrossFade("draw", 0.25f);
    // 8 of the fade's 16 frames have passed, so idle has lost half its weight. After the other 8
    // it has none left and is stopped, although it loops.
    Steps(8);
    EXPECT_NEAR(clips["idle"]->weight, 0.5f, 1e-5);
    Steps(8);
    EXPECT_FALSE(clips.IsPlaying("idle"));
    EXPECT_EQ(clips.State("run"), nullptr);
}

TEST_F(PresentationTest, AudioStopsWhenTheClipHasPlayed) {
    GameObject& o = world.CreateGameObject("Speaker");
    auto& source = o.AddComponent<AudioSource>();
    // Turned off so that the clip starts with the explicit Play below, from which the frames are
    // counted.
    source.playOnAwake = false;
    source.clip = "shot";
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    Steps(15);
    EXPECT_TRUE(source.isPlaying());
    Steps(1);  // 0.25 s
    EXPECT_FALSE(source.isPlaying());
    // Twice the pitch halves the time; a loop never ends; a one-shot leaves isPlaying alone.
    source.SetPitch(2);
    source.Play();
    // 0.25 s at pitch 2 lasts 0.125 s, which is 8 frames.
    Steps(8);
    EXPECT_FALSE(source.isPlaying());
    source.loop = true;
    source.Play();
    // 40 frames are five passes of the clip at this pitch, well beyond where it would have stopped
    // without the loop.
    Steps(40);
    EXPECT_TRUE(source.isPlaying());
    source.Stop();
    // A one-shot is counted on its own and plays beside the main clip. It uses the source's pitch
    // as well, so it too is over after 8 frames.
    source.PlayOneShot("shot");
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.ActiveOneShots(), 1);
    Steps(8);
    EXPECT_EQ(source.ActiveOneShots(), 0);
    // The count of 3 matches the three Play calls above. The one-shot is not logged under this
    // text.
    EXPECT_EQ(PresentationLog::Of(world).Count("play clip shot", "Speaker"), 3u);
}

TEST_F(PresentationTest, ClipAtPointRemovesItself) {
    AudioSource::PlayClipAtPoint("shot", {1, 2, 3});
    GameObject* temp = world.Find("One shot audio");
    ASSERT_NE(temp, nullptr);
    Ref<GameObject> ref(temp);
    // The clip fills 16 frames, and the extra one leaves room for the temporary object to be
    // removed.
    Steps(17);
    EXPECT_FALSE(ref);
}

// The camera sits at the origin looking along +Z, with a screen of 800 by 600 and so an aspect of
// 4/3. Screen coordinates start at the bottom left, and z carries the distance in front of the
// camera.
TEST_F(PresentationTest, CameraProjectsPointsInFrontAndBehind) {
    Screen::SetResolution(800, 600);
    GameObject& o = world.CreateGameObject("Cam");
    o.SetTag("MainCamera");
    auto& cam = o.AddComponent<Camera>();
    cam.fieldOfView = 90;
    ASSERT_EQ(Camera::main(), &cam);
    EXPECT_EQ(Camera::current(), &cam);

    struct Case {
        Vector3 world;
        Vector3 screen;
    };
    // tan(45) = 1: at 10 m the view spans +-10 m vertically and +-13.33 m horizontally.
    const Case cases[] = {
        {{0, 0, 10}, {400, 300, 10}},
        {{0, 10, 10}, {400, 600, 10}},
        {{10.0f * 4 / 3, -10, 10}, {800, 0, 10}},
        {{0, 5, -10}, {400, 150, -10}},  // behind: z negative and mirrored
    };
    // For the last case y/z is 5 / -10 = -0.5, and half the height times that is -150, so y
    // becomes 300 - 150 = 150. The point is above the camera but lands below the centre.
    for (const auto& c : cases) {
        const Vector3 s = cam.WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.screen.y, 1e-3);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4);
    }
    // Round trip and rays through the centre follow the camera's turn.
    o.transform().SetEulerAngles({0, 90, 0});
    const Vector3 p{7, 1, -2};
    // After the turn the camera looks along +X, so p lies 7 m in front of it. The z from the first
    // call carries that depth, which the way back needs.
    const Vector3 back = cam.ScreenToWorldPoint(cam.WorldToScreenPoint(p));
    EXPECT_NEAR((back - p).magnitude(), 0, 1e-4);
    const core::Ray ray = cam.ScreenPointToRay({400, 300, 0});
    EXPECT_NEAR(ray.direction.x, 1, 1e-5);
    // The ray starts on the near plane and not at the camera itself, so its origin is offset along
    // the new forward axis.
    EXPECT_NEAR(ray.origin.x, cam.nearClipPlane, 1e-5);
}

TEST_F(PresentationTest, ParticlesRenderersAndPostEffectsKeepState) {
    GameObject& o = world.CreateGameObject("Muzzle");
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.main.loop = false;
    ps.main.duration = 0.5f;
    ps.main.startLifetime = 0.25f;
    ps.SetEmissionRate(64);
    // 32 frames are the 0.5 s duration, and a rate of 64 per second emits one particle each frame,
    // hence 32 in all. The last of them lives another 0.25 s, or 16 frames, and the system stops
    // only after that.
    Steps(32);
    EXPECT_EQ(ps.totalEmitted(), 32u);
    EXPECT_TRUE(ps.isPlaying()) << "live particles keep it playing after the duration";
    Steps(16);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(PresentationLog::Of(world).Contains("rate 64"));

    auto& r = o.AddComponent<MeshRenderer>();
    r.SetSharedMaterial(Material::Shared("metal"));
    // material() gives this renderer a material of its own, so the red does not reach others that
    // use "metal".
    r.material().SetColor(Color::red);
    EXPECT_EQ(r.material().color(), Color::red);
    EXPECT_EQ(Material::Shared("metal")->color(), Color::white) << "the shared material is left alone";

    // A trail keeps the points it passed for its time, and none while the object stands still.
    auto& trail = o.AddComponent<TrailRenderer>();
    trail.time = 0.25f;
    // The 8 moves take 0.125 s, less than the trail time of 0.25 s, so no point has expired when
    // they are counted. After 16 frames of standing still even the newest point has reached the
    // limit.
    for (int i = 0; i < 8; ++i) {
        o.transform().SetPosition({static_cast<float>(i), 0, 0});
        Steps(1);
    }
    EXPECT_EQ(trail.positionCount(), 8);
    Steps(16);
    EXPECT_EQ(trail.positionCount(), 0);

    auto& post = o.AddComponent<PostProcessing>();
    EXPECT_TRUE(post.SetEffect("bloom", false));
    EXPECT_FALSE(post.bloom);
    // An unknown effect name is answered with false, so a caller can tell it from a known effect
    // being switched off, which returns true.
    EXPECT_FALSE(post.SetEffect("lensFlare", true));
}

// InstallPresentation is not called here, yet the sound must still run out. The clip lasts 1/32 s,
// which is two frames, and it would go on playing if no presentation system advanced it.
TEST(PresentationSystems, JoinTheWorldWithTheFirstComponent) {
    World world(WorldOptions{.name = "bare", .echoToConsole = false});
    WorldScope scope(world);
    ClipLibrary::Of(world).RegisterAudioClip("beep", 1.0f / 32);
    GameObject& o = world.CreateGameObject("Speaker");
    auto& source = o.AddComponent<AudioSource>();
    source.clip = "beep";
    source.Play();
    ASSERT_NE(world.GetSystem<PresentationSystem>(), nullptr);
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_FALSE(source.isPlaying());
}
