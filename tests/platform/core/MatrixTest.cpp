#include <gtest/gtest.h>

#include "platform/core/Matrix4x4.h"
#include "tests/platform/core/MathAssert.h"

namespace core {
namespace {

using core::testing::Near;

TEST(MatrixTest, TrsScalesThenRotatesThenTranslates) {
    Vector3 pos{1, 2, 3};
    Quaternion rot = Quaternion::Euler(10, 70, -20);
    Vector3 scale{2, 0.5f, 3};
    Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    Vector3 p{0.3f, -1, 4};
    Vector3 expected = pos + rot * Vector3::Scale(scale, p);
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected));
    EXPECT_TRUE(Near(m.MultiplyPoint(p), expected));
    EXPECT_TRUE(Near(m.MultiplyVector(p), rot * Vector3::Scale(scale, p)));
    EXPECT_TRUE(Near(m.GetPosition(), pos));
    EXPECT_TRUE(Near(m.rotation(), rot));
    EXPECT_TRUE(Near(m.lossyScale(), scale));
}

TEST(MatrixTest, InverseUndoesAndSingularGivesZero) {
    Matrix4x4 m = Matrix4x4::TRS({5, -2, 1}, Quaternion::Euler(30, 40, 50), {1, 2, 4});
    EXPECT_TRUE(ApproxEqual(m * m.inverse(), Matrix4x4::identity, 1e-5f));
    EXPECT_TRUE(ApproxEqual(m.inverse() * m, Matrix4x4::identity, 1e-5f));
    EXPECT_NEAR(m.determinant(), 8.0f, 1e-4f);
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero);
}

TEST(MatrixTest, ProductAppliesTheRightOperandFirst) {
    Matrix4x4 a = Matrix4x4::Translate({10, 0, 0});
    Matrix4x4 b = Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0));
    // Rotate forward into right, then move.
    EXPECT_TRUE(Near((a * b).MultiplyPoint(Vector3::forward), Vector3{11, 0, 0}));
    EXPECT_TRUE(Near((b * a).MultiplyPoint(Vector3::forward), Vector3{1, 0, -10}));
}

TEST(MatrixTest, PerspectiveMapsTheFrustumToTheUnitCube) {
    Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 101);
    struct Case {
        Vector3 view, ndc;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, -1}},        // centre of the near plane
        {{0, 0, 101}, {0, 0, 1}},       // centre of the far plane
        {{0, 10, 10}, {0, 1, 0.818f}},  // top edge: tan(45) * z
        {{20, 0, 10}, {1, 0, 0.818f}},  // right edge: aspect * tan(45) * z
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(p.MultiplyPoint(c.view), c.ndc)) << ToString(c.view);
}

TEST(MatrixTest, WorldToScreenThroughACamera) {
    // A camera at (0, 1, -10) looking at the origin sees the origin at the view centre.
    Matrix4x4 cameraToWorld = Matrix4x4::LookAt({0, 1, -10}, Vector3::zero);
    Matrix4x4 clip = Matrix4x4::Perspective(60, 16.0f / 9, 0.3f, 1000) * cameraToWorld.inverse();
    Vector3 ndc = clip.MultiplyPoint(Vector3::zero);
    EXPECT_NEAR(ndc.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ndc.y, 0.0f, 1e-5f);
    // Something to the world's right lands on the right of the screen.
    EXPECT_GT(clip.MultiplyPoint({1, 0, 0}).x, 0.0f);
}

}  // namespace
}  // namespace core
