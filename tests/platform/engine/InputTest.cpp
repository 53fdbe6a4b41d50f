/*
 * These tests script key, mouse, touch and gyroscope events by frame number, step a world, and
 * read the results through the static Input calls. Events queued on the driver take effect when a
 * Step latches input, so a script has to be queued before the frame it names. The whole suite runs
 * twice, as a desktop world and as a mobile one, and the touch and gyroscope tests expect
 * different answers in each. Frames are 1/64 s long and counted from 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/input/ScriptedInputDriver.h"

using namespace eng;

namespace {

// The bool parameter becomes WorldOptions::isMobile. Tests of keys and axes ignore it, so they
// must hold for both kinds of device.
class InputTest : public ::testing::TestWithParam<bool> {
protected:
    InputTest() : world(WorldOptions{.name = "input", .isMobile = GetParam(), .echoToConsole = false}) {
        auto d = std::make_unique<ScriptedInputDriver>();
        // Keep the raw pointer before the move: the world's input owns the driver afterwards, and
        // this pointer is valid only as long as that driver stays installed.
        driver = d.get();
        Input::Of(world).SetDriver(std::move(d));
    }
    // Steps one frame and runs `check` inside the world, as game code would read input.
    template <typename F>
    void Frame(F&& check) {
        // Step comes first so that the check sees the state latched for this frame. The scope is
        // what lets the static Input calls find this world.
        world.Step(1.0 / 64);
        WorldScope scope(world);
        check();
    }
    World world;
    ScriptedInputDriver* driver = nullptr;
};

// Expected answers of GetKeyDown, GetKey and GetKeyUp for one frame.
struct KeyFrame {
    bool down, held, up;
};

}  // namespace

TEST_P(InputTest, KeyEdgesAcrossFrames) {
    // The table below covers frames 1 to 5: down is true only in frame 2, held in frames 2 and 3,
    // and up only in frame 4. The tap falls into frame 6, which the last check reads.
    driver->At(2).Press(KeyCode::Space).At(4).Release(KeyCode::Space).At(6).Tap(KeyCode::E);
    const KeyFrame space[] = {{false, false, false},
                              {true, true, false},
                              {false, true, false},
                              {false, false, true},
                              {false, false, false}};
    for (const auto& expect : space) {
        Frame([&] {
            EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), expect.down) << "frame " << world.Time().frameCount;
            EXPECT_EQ(Input::GetKey(KeyCode::Space), expect.held) << "frame " << world.Time().frameCount;
            EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), expect.up) << "frame " << world.Time().frameCount;
            // The "Jump" button follows the Space key, and at this point of the script Space is
            // the only key down, so both lines share the held column.
            EXPECT_EQ(Input::GetButton("Jump"), expect.held);
            EXPECT_EQ(Input::anyKey(), expect.held);
        });
    }
    // A tap within one frame is seen as down and up, never as held.
    Frame([] {
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::E));
        EXPECT_TRUE(Input::GetKeyUp("e"));
        EXPECT_FALSE(Input::GetKey(KeyCode::E));
        EXPECT_TRUE(Input::anyKeyDown());
    });
}

TEST_P(InputTest, HoldReleasesAfterItsFrames) {
    Frame([] {});
    // Given without a frame: pressed at the next latch (frame 2), released three frames later.
    driver->At(0).Hold(KeyCode::W, 3);
    std::vector<bool> held;
    // The loop covers frames 2 to 6. The key is held in frames 2, 3 and 4 and released in frame 5,
    // which gives three true values and then two false.
    for (int i = 0; i < 5; ++i) Frame([&] { held.push_back(Input::GetKey(KeyCode::W)); });
    EXPECT_EQ(held, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(driver->Done());
}

TEST_P(InputTest, AxesFromKeysSmoothAndSnap) {
    // Sensitivity and gravity 3 per second, frames of 1/64 s.
    driver->At(1).Press(KeyCode::D).At(23).Release(KeyCode::D).Press(KeyCode::LeftArrow);
    // 21 empty frames and the checked one make 22. The axis must be full before frame 23, where
    // the keys are swapped, or the snap would start from another value.
    for (int i = 0; i < 21; ++i) Frame([] {});
    Frame([] {
        EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);  // 22 * 3/64 > 1: settled by frame 22
    });
    // Pressing the opposite key snaps through 0, then moves one step toward -1.
    Frame([] {
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
        // Had the axis moved back gradually, it would still be near 1 - 3/64 here. The snap sets
        // it to 0 first, so one step of 3/64 already leaves it at -3/64.
        EXPECT_NEAR(Input::GetAxis("Horizontal"), -3.0f / 64, 1e-6);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
    });
}

TEST_P(InputTest, AxisOverrideAndMouseAxes) {
    // The first MoveMouse only gives frame 2 a starting position. From (100, 50) to (130, 40) is
    // 30 px right and 10 px down, which at 0.1 per pixel reads 3 and -1. Scroll uses the same
    // factor: 2 becomes 0.2.
    driver->At(1).SetAxis("Vertical", 0.5f).MoveMouse({100, 50}).At(2).MoveMouse({130, 40}).Scroll(2);
    Frame([] { EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.5f); });
    Frame([] {
        EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);  // 30 px * 0.1
        EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
        EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
        EXPECT_EQ(Input::mousePosition(), (Vector3{130, 40, 0}));
    });
    // Mouse axes are per-frame deltas. With no event in frame 3 the value drops to 0, although the
    // pointer stays where it is.
    Frame([] { EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f); });
}

TEST_P(InputTest, UnknownAxisLogsAndReadsZero) {
    auto& log = world.CaptureLog();
    // GetAxis and GetAxisRaw share the one report: the second frame asks through the other call
    // and must not add another error.
    Frame([] { EXPECT_EQ(Input::GetAxis("Strafe"), 0.0f); });
    Frame([] { EXPECT_EQ(Input::GetAxisRaw("Strafe"), 0.0f); });
    EXPECT_EQ(log.Texts(core::LogLevel::Error),
              (std::vector<std::string>{"Input axis 'Strafe' is not set up"}))
        << "reported once, not every frame";
}

// An ended touch is still counted in its last frame, so a reader can see the Ended phase before
// the touch disappears. A desktop world is fed the same script and must report no touches.
TEST_P(InputTest, TouchPhasesIncludeTheEndFrame) {
    const bool mobile = GetParam();
    driver->At(1).TouchBegin(3, {10, 10}).At(3).TouchMove(3, {14, 13}).At(4).TouchEnd(3);
    // A finger that goes down and up within one frame is still seen beginning, then ending.
    driver->At(6).TouchBegin(5, {50, 50}).TouchEnd(5);
    struct Step {
        int count;
        TouchPhase phase;
        Vector2 delta;
    };
    // One row per frame, 1 to 8. The finger moves from (10, 10) to (14, 13) in frame 3, hence the
    // delta (4, 3). The short touch of frame 6 has its end put off to frame 7. In rows with count
    // 0 the phase is only a filler and is not compared.
    const Step steps[] = {{1, TouchPhase::Began, {}},     {1, TouchPhase::Stationary, {}},
                          {1, TouchPhase::Moved, {4, 3}}, {1, TouchPhase::Ended, {}},
                          {0, TouchPhase::Began, {}},     {1, TouchPhase::Began, {}},
                          {1, TouchPhase::Ended, {}},     {0, TouchPhase::Began, {}}};
    for (const auto& s : steps) {
        Frame([&] {
            const uint64_t f = world.Time().frameCount;
            if (!mobile) {
                EXPECT_EQ(Input::touchCount(), 0) << "a desktop world has no touch screen";
                return;
            }
            // A failed ASSERT leaves just this lambda, which keeps GetTouch(0) from being called
            // without a touch. The loop still goes on to the next frame.
            ASSERT_EQ(Input::touchCount(), s.count) << "frame " << f;
            if (s.count == 0) return;
            Touch t = Input::GetTouch(0);
            EXPECT_EQ(t.phase, s.phase) << "frame " << f;
            EXPECT_EQ(t.deltaPosition, s.delta) << "frame " << f;
        });
    }
}

// On mobile the first touch acts as mouse button 0 and moves the pointer, while on desktop the
// same events leave both alone.
TEST_P(InputTest, TouchDrivesThePointerOnlyOnATouchDevice) {
    const bool mobile = GetParam();
    driver->At(1).TouchBegin(0, {200, 300}).At(2).TouchEnd(0);
    Frame([&] {
        EXPECT_EQ(Input::GetMouseButtonDown(0), mobile);
        EXPECT_EQ(Input::mousePosition(), mobile ? (Vector3{200, 300, 0}) : Vector3{});
        EXPECT_EQ(Cursor::lockState(), mobile ? CursorLockMode::Locked : CursorLockMode::None);
    });
    Frame([&] { EXPECT_EQ(Input::GetMouseButtonUp(0), mobile); });
    // The gyroscope reads only when switched on, and only a phone has one.
    const Quaternion tilt = Quaternion::Euler(10, 0, 0);
    driver->SetGyro(tilt, {0, 1, 0});
    Frame([] { EXPECT_EQ(Input::gyro().attitude, Quaternion::identity); });
    Input::Of(world).Gyro().enabled = true;
    // The reading is supplied again once the gyroscope is enabled, because the earlier one arrived
    // while it was off.
    driver->SetGyro(tilt, {0, 1, 0});
    Frame([&] { EXPECT_EQ(Input::gyro().attitude == tilt, mobile); });
}

// The resolution is given as landscape, 1280 by 720, and both portrait orientations swap width and
// height.
TEST_P(InputTest, ScreenTurnsWithOrientation) {
    WorldScope scope(world);
    Screen::SetResolution(1280, 720);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    Screen::SetOrientation(ScreenOrientation::PortraitUpsideDown);
    EXPECT_EQ(Screen::width(), 720);
    auto& log = world.CaptureLog();
    // A zero width is refused as a whole: the earlier size stays in force, and a single error is
    // logged.
    Screen::SetResolution(0, 100);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(log.Count(core::LogLevel::Error), 1u);
}

INSTANTIATE_TEST_SUITE_P(Device, InputTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Touch" : "Desktop"; });
