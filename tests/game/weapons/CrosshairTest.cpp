// The shipped crosshair: shapes, breathing between rest and aimed size, crouch, aim fade, shot
// pulses and hit markers, read back from its UI state.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/hud/kx_UCrosshair.h"
#include "platform/engine/Templates.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/game/weapons/WeaponWorld.h"

using namespace kxtest;

namespace {
class Crosshair : public WeaponWorld {
protected:
    void SetUp() override {
        WeaponWorld::SetUp();
        std::ifstream in(std::string(KX_SOURCE_DIR) + "/content/templates/Crosshair.json");
        std::stringstream text;
        text << in.rdbuf();
        Write("templates/Crosshair.json", text.str());
        MakeWorld();
        ASSERT_NE(eng::Instantiate("Crosshair"), nullptr);
        cross = kx_UCrosshair::Instance();
        ASSERT_NE(cross, nullptr);
    }
    core::Vector2 Size() const { return cross->RootContent->sizeDelta; }
    float Alpha() const { return cross->CrossAlpha->alpha(); }
    float HitAlpha() const { return cross->m_HitAlpha->alpha(); }
    kx_UCrosshair* cross = nullptr;
};
}  // namespace

TEST_F(Crosshair, AimingCrouchingAndFiringChangeTheSize) {
    ASSERT_GE(cross->Crosshairs.size(), 4u);
    const core::Vector2 rest = Size();
    cross->OnAim(true);
    Run(3);
    EXPECT_NEAR(Size().x, 20, 0.01);  // the default shape's aimed size
    EXPECT_NEAR(Alpha(), 0, 0.01);
    cross->OnCrouch(true);
    Run(3);
    EXPECT_NEAR(Size().x, 20 - 8, 0.01);
    EXPECT_NEAR(Size().y, 20 - 8, 0.01);
    cross->OnAim(false);
    cross->OnCrouch(false);
    Run(3);
    EXPECT_NEAR(Size().x, rest.x, 0.01);
    EXPECT_NEAR(Alpha(), 1, 0.01);

    // Firing every frame pulses at most every 0.1 s.
    for (int f = 0; f < 64; ++f) {
        cross->OnFire();
        Step();
    }
    EXPECT_EQ(cross->Pulses(), 10);
    Run(0.25);
    cross->OnFire();
    EXPECT_FLOAT_EQ(Size().x, 60);  // the pulse size, then it shrinks back
}

TEST_F(Crosshair, ShapesAndTheirLimits) {
    cross->Change(2);
    EXPECT_EQ(cross->currentCross, 2);
    EXPECT_TRUE(cross->Crosshairs[2]->gameObject().activeSelf());
    EXPECT_FALSE(cross->Crosshairs[0]->gameObject().activeSelf());
    const int count = static_cast<int>(cross->Crosshairs.size());
    for (int bad : {count, -1}) {
        SCOPED_TRACE(bad);
        cross->Change(bad);
        EXPECT_EQ(cross->currentCross, 2);
        EXPECT_TRUE(log->Contains(core::LogLevel::Warning, bad < 0 ? "negative" : "more bigger"));
    }
    // The knife's shape is static: it keeps its size and opacity whatever the player does.
    cross->Change(1);
    const core::Vector2 size = Size();
    cross->OnAim(true);
    cross->OnFire();
    Run(1);
    EXPECT_EQ(Size().x, size.x);
    EXPECT_FLOAT_EQ(Alpha(), 1);
}

TEST_F(Crosshair, ASecondHitRestartsTheMarkerAtFullOpacity) {
    EXPECT_FLOAT_EQ(HitAlpha(), 0);
    cross->OnHit();
    Run(0.5);
    const float fading = HitAlpha();
    EXPECT_LT(fading, 1);
    EXPECT_GT(cross->HitMarkerRoot->sizeDelta.x, 10);
    cross->OnHit();
    EXPECT_FLOAT_EQ(HitAlpha(), 1);
    EXPECT_FLOAT_EQ(cross->HitMarkerRoot->sizeDelta.x, 10);
    Run(1.1);
    EXPECT_NEAR(HitAlpha(), 0, 0.01);
    EXPECT_EQ(cross->HitMarkers(), 2);
}
