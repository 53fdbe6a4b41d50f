// The touch controls of Harbor on a touch device, driven by fingers on the screen: the canvas waits
// for the first spawn, the stick, the look pad and the fingers that controls claim.
#include <gtest/gtest.h>

#include <cmath>

#include "game/body/kx_FirstPersonController.h"
#include "game/body/touch/kx_Joystick.h"
#include "game/body/touch/kx_TouchHelper.h"
#include "game/body/touch/kx_TouchPad.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/game/body/BodyPeers.h"

using eng::Vector2;
using kxtest::BodyPeers;

namespace {

// One peer in a mobile room. A lambda that reads an Instance() goes through In, which runs it for
// peer 0, and the tests schedule input with At before they step the host.
struct TouchRoom {
    BodyPeers peers{{.peers = 1, .mobile = true}};

    template <typename F>
    auto In(F&& f) {
        return peers.host.In(0, std::forward<F>(f));
    }
    // Counts from peer 0's current frame, so At(1) is the next frame to run. In a loop, At(1 + i)
    // for i from 1 to 10 spreads the moves over frames 2 to 11, after a touch that began at 1.
    eng::ScriptedInputDriver& At(uint64_t framesFromNow) {
        return peers.Script(0).At(peers.Frame(0) + framesFromNow);
    }
    float Yaw() { return peers.Body(0)->transform().eulerAngles().y; }
    // The path must name an existing object with a RectTransform, since both lookups are
    // dereferenced directly.
    Vector2 Centre(const char* path) {
        return In([&] {
            const core::Rect r =
                peers.host.World(0).Find(path)->GetComponent<eng::RectTransform>()->ScreenRect();
            return Vector2{r.x + r.width / 2, r.y + r.height / 2};
        });
    }
};

}  // namespace

TEST(TouchTest, TheCanvasWaitsForTheFirstSpawn) {
    TouchRoom room;
    // A helper or canvas that does not exist yet counts as disabled, so this can be asked before
    // anyone has joined.
    auto enabled = [&] {
        return room.In([&] {
            kx_TouchHelper* helper = kx_TouchHelper::Instance();
            return helper && helper->m_Canvas && helper->m_Canvas->enabled();
        });
    };
    EXPECT_FALSE(enabled());
    ASSERT_NE(room.peers.Join(0, 1), nullptr);
    // No step lies between: the canvas has to be on by the time Join returns.
    EXPECT_TRUE(enabled());
}

TEST(TouchTest, AFingerFromTheFireButtonNeverTurnsTheViewAndAFreeFingerDoes) {
    TouchRoom room;
    ASSERT_NE(room.peers.Join(0, 1), nullptr);
    room.peers.Seconds(0.5);
    const Vector2 fire = room.Centre("TouchControls/Fire");
    const float before = room.Yaw();
    room.At(1).TouchBegin(5, fire);
    // Ten moves drag the finger 600 pixels left and 200 up from the button. The claim belongs to
    // the finger, not to the place it has reached.
    for (int i = 1; i <= 10; ++i) room.At(1 + i).TouchMove(5, {fire.x - 60.0f * i, fire.y + 20.0f * i});
    room.peers.Seconds(0.3);
    EXPECT_NEAR(room.Yaw(), before, 0.01f) << "the claimed finger turned the view";
    // A second finger on empty screen turns it, while the first stays down.
    const Vector2 free{900, 600};
    room.At(1).TouchBegin(6, free);
    for (int i = 1; i <= 10; ++i) room.At(1 + i).TouchMove(6, {free.x + 20.0f * i, free.y});
    room.peers.Seconds(0.3);
    // DeltaAngle takes the short way round, so a turn from 359 to 1 degree counts as 2 and not
    // 358. Either direction passes.
    EXPECT_GT(std::fabs(core::Mathf::DeltaAngle(before, room.Yaw())), 1.0f);
    room.At(1).TouchEnd(5).TouchEnd(6);
    room.peers.Seconds(0.1);
    // A finger id can return for a later touch, so a lifted finger must not stay on the ignore
    // list.
    EXPECT_TRUE(room.In([] { return kx_TouchHelper::Instance()->ActiveIgnoreTouches.empty(); }));
}

TEST(TouchTest, LiftingTheLookFingerHandsThePadToAnotherFreeFingerAtOnce) {
    TouchRoom room;
    ASSERT_NE(room.peers.Join(0, 1), nullptr);
    // The second At is called on the driver itself and takes an absolute frame number, hence
    // Frame(0) + 2. Finger 1 lands a frame earlier and gets the pad.
    room.At(1).TouchBegin(1, {800, 600}).At(room.peers.Frame(0) + 2).TouchBegin(2, {1000, 700});
    room.peers.Seconds(0.1);
    EXPECT_EQ(room.In([] { return kx_TouchPad::Instance()->m_TouchID; }), 1);
    room.At(1).TouchEnd(1);
    // Only the frame of the lift runs. Finger 2 sends no new event in it, so the pad must pick up
    // a finger that is already down.
    room.peers.host.Step(1);
    EXPECT_EQ(room.In([] { return kx_TouchPad::Instance()->m_TouchID; }), 2);
}

TEST(TouchTest, TheStickGivesAtMostOneAndBelongsToTheFirstFinger) {
    TouchRoom room;
    ASSERT_NE(room.peers.Join(0, 1), nullptr);
    const Vector2 centre = room.Centre("TouchControls/Joystick");
    // To the upper-right corner of the stick's square: length 1, not the square root of 2.
    room.At(1).TouchBegin(0, centre);
    room.At(2).TouchMove(0, {centre.x + 150, centre.y + 150});
    room.peers.host.Step(3);
    // Equal offsets on both axes give about 0.707 each at length 1. The stick's vertical axis ends
    // up in z.
    const eng::Vector3 v = room.In([] { return kx_Joystick::Instance()->_inputVector; });
    EXPECT_NEAR(v.magnitude(), 1.0f, 1e-3f);
    EXPECT_NEAR(v.x, v.z, 1e-3f);
    // A second finger on the stick changes nothing.
    room.At(1).TouchBegin(3, {centre.x - 140, centre.y - 140});
    // This is the opposite corner: if the stick followed finger 3, x would flip from about 0.7 to
    // a negative value.
    room.At(2).TouchMove(3, {centre.x - 150, centre.y - 150});
    room.peers.host.Step(3);
    EXPECT_EQ(room.In([] { return kx_Joystick::Instance()->lastId; }), 0);
    EXPECT_NEAR(room.In([] { return kx_Joystick::Instance()->_inputVector.x; }), v.x, 1e-4f);
    // Walking: the body moves forward while the stick is held up.
    room.At(1).TouchMove(0, {centre.x, centre.y + 100});
    const eng::Vector3 start = room.peers.Body(0)->transform().position();
    room.peers.Seconds(1.0);
    EXPECT_GT((room.peers.Body(0)->transform().position() - start).magnitude(), 1.5f);
    room.At(1).TouchEnd(0).TouchEnd(3);
    room.peers.host.Step(2);
    // Compared exactly, because letting go must reset the vector and not merely let it shrink.
    EXPECT_EQ(room.In([] { return kx_Joystick::Instance()->_inputVector.magnitude(); }), 0.0f);
}

TEST(TouchTest, AFingerLiftedOverAControlThatWentAwayMeanwhileIsHarmless) {
    TouchRoom room;
    ASSERT_NE(room.peers.Join(0, 1), nullptr);
    const Vector2 fire = room.Centre("TouchControls/Fire");
    room.At(1).TouchBegin(7, fire);
    // The button has to receive the press before it is destroyed, or there would be no press left
    // to end.
    room.peers.host.Step(2);
    room.In([&] { room.peers.host.World(0).Destroy(*room.peers.host.World(0).Find("TouchControls/Fire")); });
    room.peers.host.Step(2);
    room.At(1).TouchEnd(7);  // lifted where it went down: nothing under it now
    room.peers.host.Step(2);
    EXPECT_EQ(room.In([] { return kx_TouchHelper::Instance() != nullptr; }), true);
}
