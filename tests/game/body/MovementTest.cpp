// A body on the Harbor map driven by keys and mouse as a player drives it: speeds, crouch, jumps,
// walls, the ramp and the ladder.
#include <gtest/gtest.h>

#include <cmath>

#include "game/body/MouseLook.h"
#include "game/body/kx_FirstPersonController.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/KeyCode.h"
#include "platform/engine/presentation/PresentationLog.h"
#include "platform/physics/CharacterController.h"
#include "tests/game/body/BodyWorld.h"

using eng::KeyCode;
using eng::Vector3;
using kxtest::BodyWorld;

namespace {

// Leaves height out, so settling on the ground does not count as movement: from {0, 1, 0} to {3,
// 5, 4} is 5.
float Horizontal(Vector3 a, Vector3 b) {
    Vector3 d = b - a;
    d.y = 0;
    return d.magnitude();
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct SpeedCase {
    const char* name;
    std::vector<KeyCode> keys;
    // A function and not a number, because the speeds are fields of the body and can be read only
    // after it has been spawned.
    float (*expected)(const kx_FirstPersonController&);
};

// The weapon's weight is taken off before the limits apply: a speed of 5 with a weight of 4 gives
// 1, which is raised to 2.
float Clamped(float s, const kx_FirstPersonController& c) {
    return std::clamp(s - static_cast<float>(c.WeaponWeight), 2.0f, 10.0f);
}

const SpeedCase kSpeeds[] = {
    {"walk", {KeyCode::W}, [](const kx_FirstPersonController& c) { return Clamped(c.WalkSpeed, c); }},
    {"run",
     {KeyCode::W, KeyCode::LeftShift},
     [](const kx_FirstPersonController& c) { return Clamped(c.m_RunSpeed, c); }},
    {"crouch",
     {KeyCode::W, KeyCode::C},
     [](const kx_FirstPersonController& c) { return Clamped(c.m_CrouchSpeed, c); }},
    // Shift while going backwards is no run.
    {"back with shift",
     {KeyCode::S, KeyCode::LeftShift},
     [](const kx_FirstPersonController& c) { return Clamped(c.WalkSpeed, c); }},
};

class SpeedTest : public ::testing::TestWithParam<SpeedCase> {};

}  // namespace

// The first second after the keys go down is for getting up to speed. Only the next one is
// measured, so the metres covered in it equal the speed in metres per second.
TEST_P(SpeedTest, ReachesItsSpeedOnFlatGround) {
    const SpeedCase& speedCase = GetParam();
    BodyWorld w;
    // Open ground south of the cover walls, facing +x or -x (backwards walks toward +x).
    const bool back = speedCase.keys.front() == KeyCode::S;
    // Yaw 90 faces +x. The backwards case faces -x, so its S key also leads to +x and one
    // direction check serves every case.
    w.Spawn({-25, 1.05f, -10}, back ? -90.0f : 90.0f);
    w.Seconds(0.5);
    // The world is not stepped in this loop, so all keys go down in the same frame.
    for (KeyCode k : speedCase.keys) w.Script().At(w.Frame() + 1).Press(k);
    w.Seconds(1.0);
    Vector3 a = w.Body().transform().position();
    w.Seconds(1.0);
    Vector3 b = w.Body().transform().position();
    EXPECT_NEAR(Horizontal(a, b), speedCase.expected(w.Controller()), 0.1f) << speedCase.name;
    EXPECT_GT(b.x, a.x) << "moved the wrong way";
    EXPECT_NEAR(b.y, 1.04f, 0.06f) << "kept on the ground (skin width above it)";
    if (back) {
        EXPECT_EQ(w.Controller().State, PlayerState::Idle);
    }
}

INSTANTIATE_TEST_SUITE_P(Body, SpeedTest, ::testing::ValuesIn(kSpeeds), [](const auto& info) {
    // Test names may hold only letters, digits and underscores, so "back with shift" becomes
    // "back_with_shift".
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
});

TEST(MovementTest, CrouchLowersTheCapsuleAndTheCameraAndStandsUpAgain) {
    BodyWorld w;
    w.Spawn({-25, 1.05f, -10}, 90);
    w.Seconds(0.5);
    auto* cc = w.Body().GetComponent<phys::CharacterController>();
    eng::Transform* camera = w.Controller().CameraRoot.Get();
    // Read before crouching, since this is the height the camera has to return to at the end.
    const float standing = camera->localPosition().y;
    w.Script().At(w.Frame() + 1).Press(KeyCode::C);
    w.Seconds(1.0);
    EXPECT_EQ(w.Controller().State, PlayerState::Crouching);
    // Height and centre have to change together. Half of 1.4 below a centre of -0.3 puts the
    // capsule's bottom at -1.0, just where a 2 m capsule centred on the body has it, so the feet
    // neither sink nor hang in the air.
    EXPECT_FLOAT_EQ(cc->height, 1.4f);
    EXPECT_FLOAT_EQ(cc->center.y, -0.3f);
    EXPECT_NEAR(camera->localPosition().y, 0.2f, 0.01f);
    EXPECT_NEAR(w.Body().transform().position().y, 1.0f, 0.05f) << "feet stay on the ground";
    w.Script().At(w.Frame() + 1).Release(KeyCode::C);
    w.Seconds(1.0);
    EXPECT_EQ(w.Controller().State, PlayerState::Idle);
    EXPECT_FLOAT_EQ(cc->height, 2.0f);
    EXPECT_NEAR(camera->localPosition().y, standing, 0.01f);
}

TEST(MovementTest, AJumpWaitsJumpMinRateBeforeTheNext) {
    BodyWorld w;
    w.Spawn({-25, 1.05f, -10}, 90);
    w.Seconds(1.0);
    kx_FirstPersonController& c = w.Controller();
    // Steps the world itself and returns the greatest height seen. The number of steps is rounded
    // down, so 0.70 s is 44 steps and 0.1 s is 6.
    auto peak = [&](double seconds) {
        float top = -1e9f;
        for (int i = 0; i < static_cast<int>(seconds / BodyWorld::kDt); ++i) {
            w.Step();
            top = std::max(top, w.Body().transform().position().y);
        }
        return top;
    };
    w.Script().At(w.Frame() + 1).Tap(KeyCode::Space);
    const float first = peak(0.70);  // up and down again (about 0.61 s in the air)
    EXPECT_GT(first, 1.5f);
    EXPECT_TRUE(c.isGrounded());
    EXPECT_EQ(c.State, PlayerState::Idle) << "landing ends the jump";
    // 0.7 s after the jump: too soon.
    w.Script().At(w.Frame() + 1).Tap(KeyCode::Space);
    // A standing body is at about 1.04, so staying below 1.1 means that it did not leave the
    // ground.
    EXPECT_LT(peak(0.1), 1.1f);
    // Past JumpMinRate: jumps again.
    w.Seconds(0.1);
    // The three waits add up to 44 + 6 + 6 = 56 steps, so this tap comes 0.875 s after the first
    // one. The refused tap came after 44 steps, about 0.69 s.
    w.Script().At(w.Frame() + 1).Tap(KeyCode::Space);
    EXPECT_GT(peak(0.5), 1.5f);
}

TEST(MovementTest, StopsAtAWall) {
    BodyWorld w;
    w.Spawn({-25, 1.05f, 0}, -90);  // facing the west wall, whose face is at x = -30
    w.Seconds(0.5);
    w.Script().At(w.Frame() + 1).Press(KeyCode::W);
    w.Seconds(3.0);
    const Vector3 p = w.Body().transform().position();
    // The body's centre stops 0.4 m in front of the wall's face, at x = -29.6, after 4.6 m of
    // walking. The unchanged z shows that it did not slide along the wall.
    EXPECT_NEAR(p.x, -30.0f + 0.4f, 0.15f);
    EXPECT_NEAR(p.z, 0.0f, 0.05f);
    // W is still held during this half second, so the body keeps pushing against the wall.
    w.Seconds(0.5);
    EXPECT_NEAR(w.Body().transform().position().x, p.x, 0.01f) << "it does not creep into the wall";
}

TEST(MovementTest, WalksUpTheRampOntoTheDeck) {
    BodyWorld w;
    w.Spawn({-5, 1.05f, 12}, 90);
    w.Seconds(0.5);
    w.Script().At(w.Frame() + 1).Press(KeyCode::W);
    w.Seconds(5.0);
    const Vector3 p = w.Body().transform().position();
    EXPECT_GT(p.x, 9.0f);
    // The deck is at 3.64 and the body's origin is 1 m above its feet, which gives 4.64.
    EXPECT_NEAR(p.y, 3.64f + 1.0f, 0.1f);
    EXPECT_TRUE(w.Controller().isGrounded());
}

TEST(MovementTest, ClimbsTheLadderToTheDeckAndJumpsOffIt) {
    BodyWorld w;
    w.Spawn({18, 1.05f, 3}, 0);  // south of the ladder, facing it
    w.Seconds(2.0);              // ladders wait out the first 1.5 s of play
    kx_FirstPersonController& c = w.Controller();
    w.Script().At(w.Frame() + 1).Press(KeyCode::W);
    bool climbed = false;
    // Waits for a counted climb whose scripted move has also finished, for at most 768 steps,
    // which is 12 s. W is released right after that, so the body does not walk on across the deck.
    for (int i = 0; i < 64 * 12 && !climbed; ++i) {
        w.Step();
        climbed = c.LadderClimbs > 0 && !c.MoveToStarted;
    }
    ASSERT_TRUE(climbed) << "state " << static_cast<int>(c.State) << " at "
                         << w.Body().transform().position().y;
    w.Script().At(w.Frame() + 1).Release(KeyCode::W);
    w.Seconds(0.5);
    Vector3 top = w.Body().transform().position();
    EXPECT_FALSE(c.isClimbing);
    EXPECT_GT(top.z, 8.3f) << "on the deck";
    EXPECT_NEAR(top.y, 3.64f + 1.0f, 0.15f);

    // Back down: walk into the top trigger from the deck, climb down, then jump off halfway.
    w.Seconds(1.5);
    // The body still faces +z, so S takes it backwards to the ladder's top without a turn.
    w.Script().At(w.Frame() + 1).Press(KeyCode::S);
    bool onLadder = false;
    for (int i = 0; i < 64 * 4 && !onLadder; ++i) {
        w.Step();
        // Being on the ladder is not enough: the move onto it must be over before the climb down
        // is timed.
        onLadder = c.isClimbing && !c.MoveToStarted;
    }
    ASSERT_TRUE(onLadder);
    w.Seconds(0.3);
    const float before = w.Body().transform().position().z;
    // S is released in the frame of the jump, so no held key leads the body back to the ladder.
    w.Script().At(w.Frame() + 1).Tap(KeyCode::Space).Release(KeyCode::S);
    w.Seconds(2.0);
    EXPECT_FALSE(c.isClimbing);
    EXPECT_NE(c.State, PlayerState::Climbing);
    EXPECT_TRUE(c.isGrounded());
    // Far below the deck's 4.64 and close to the standing height of 1.04, so the body really came
    // down and did not land on the deck again.
    EXPECT_LT(w.Body().transform().position().y, 1.2f) << "back on the ground";
    (void)before;
}

TEST(MovementTest, AHalfTurnFlickOfTheMouseLeavesTheCameraFiniteAndClamped) {
    BodyWorld w;
    w.Spawn({-25, 1.05f, -10}, 90);
    w.Seconds(0.5);
    kx_FirstPersonController& c = w.Controller();
    // At 0.1 mouse units per pixel: a pitch of 180 degrees in one frame.
    const float pixels = 180.0f / (c.m_MouseLook.YSensitivity * 0.1f);
    // Moves the mouse once, in a single frame, so the whole half turn reaches the look at once.
    // With a YSensitivity of 2, pixels is 180 / 0.2 = 900.
    w.Script().At(w.Frame() + 1).Do([pixels](eng::InputDevice& d) { d.MouseMoveBy({0, -pixels}); });
    w.Seconds(0.25);
    const eng::Quaternion q = c.HeatRoot->localRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    const float pitch = c.HeatRoot->localEulerAngles().x;
    // Euler angles may come back as 0 to 360, so 350 is read as -10 before it is compared with the
    // limit.
    const float signed_ = pitch > 180 ? pitch - 360 : pitch;
    EXPECT_LE(std::fabs(signed_), 90.01f);
}

// A half turn about x has w = 0, where a division by w would give infinity or NaN. {1, 0, 0, 0}
// and {-1, 0, 0, 0} describe the same rotation, yet they must end at opposite limits, so the sign
// of x picks the side.
TEST(MouseLookTest, AHalfTurnAboutXIsClampedToTheLimitOnItsSide) {
    MouseLook look;  // limits -90 and 90
    struct Case {
        eng::Quaternion q;
        float pitch;
    };
    for (Case k :
         {Case{{1, 0, 0, 0}, 90}, Case{{-1, 0, 0, 0}, -90}, Case{eng::Quaternion::Euler(30, 0, 0), 30},
          Case{eng::Quaternion::Euler(-120, 0, 0), -90}}) {
        const eng::Quaternion r = look.ClampRotationAroundXAxis(k.q);
        ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w));
        // Turns the quaternion back into degrees. For a pitch of 30, x is sin 15 and w is cos 15,
        // so atan2 gives 15 degrees, which is doubled. Only the ratio and signs count, so the
        // result need not have unit length.
        const float pitch = 2 * std::atan2(r.x, r.w) * 57.29578f;
        EXPECT_NEAR(pitch, k.pitch, 0.01f);
    }
}

TEST(MovementTest, FramesWithoutTimeChangeNothing) {
    BodyWorld w;
    w.Spawn({-25, 1.05f, -10}, 90);
    w.Seconds(0.5);
    w.Script().At(w.Frame() + 1).Press(KeyCode::W).Press(KeyCode::C);
    w.Seconds(0.5);
    const Vector3 before = w.Body().transform().position();
    // Both keys are still held while no time passes. Anything divided by the frame time would
    // become infinite or NaN here, which the checks on position, velocity and RunFov would show.
    for (int i = 0; i < 5; ++i) w.World().Step(0);
    kx_FirstPersonController& c = w.Controller();
    EXPECT_TRUE(Finite(w.Body().transform().position()));
    EXPECT_TRUE(Finite(c.Velocity));
    EXPECT_TRUE(std::isfinite(c.RunFov));
    EXPECT_NEAR(Horizontal(before, w.Body().transform().position()), 0.0f, 1e-4f);
    w.Seconds(0.5);
    EXPECT_GT(Horizontal(before, w.Body().transform().position()), 0.5f) << "and walking goes on after";
}

TEST(MovementTest, StepSoundsPlayFromAnyNumberOfClipsAndNeverTheSameTwiceInARow) {
    struct Case {
        int clips;
        int expectedPlays;  // of 6 steps
    };
    for (Case k : {Case{0, 0}, Case{1, 6}, Case{3, 6}}) {
        BodyWorld w;
        w.Spawn({-25, 1.05f, -10}, 90);
        w.Seconds(0.5);
        kx_FirstPersonController& c = w.Controller();
        // Replaces the template's own clips, so that the number of clips is exactly the one in the
        // case.
        c.FootStepLibrary.m_FootstepSounds.clear();
        for (int i = 0; i < k.clips; ++i)
            c.FootStepLibrary.m_FootstepSounds.emplace_back("step" + std::to_string(i));
        auto& log = eng::PresentationLog::Of(w.World());
        log.Clear();
        std::string last;
        int plays = 0, repeats = 0;
        for (int i = 0; i < 6; ++i) {
            // PlayFootStepAudio is called directly and not from within a world step, so the test
            // has to make the world current itself.
            eng::WorldScope scope(w.World());
            c.PlayFootStepAudio(i % 2 == 0);
            // A longer log means that this step made a sound. With no clips the log stays empty
            // and plays remains 0.
            if (log.Entries().size() > static_cast<size_t>(plays)) {
                const std::string text = log.Entries().back().text;  // Entries() is a copy
                // A single clip cannot avoid following itself, so repeats are counted only when
                // there is a choice.
                if (k.clips > 1 && text == last) ++repeats;
                last = text;
                plays = static_cast<int>(log.Entries().size());
            }
        }
        EXPECT_EQ(plays, k.expectedPlays) << k.clips << " clips";
        EXPECT_EQ(repeats, 0) << k.clips << " clips";
    }
}
