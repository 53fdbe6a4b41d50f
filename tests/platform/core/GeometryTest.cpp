/*
 * Checks the geometric value types: boxes, planes, rectangles and rays, and the text form of these
 * and the vector types. The cases concentrate on boundaries, such as touching faces, shared edges,
 * parallel rays and rays that start inside a box. Boxes count their boundary as inside, whereas
 * rectangles leave out their far edges. Text is compared exactly, so digits, separators and the
 * sign of zero all matter.
 */
#include <gtest/gtest.h>

#include "platform/core/Bounds.h"
#include "platform/core/Plane.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ray.h"
#include "platform/core/Rect.h"
#include "platform/core/ToString.h"
#include "platform/core/Vector2Int.h"
#include "platform/core/Vector3Int.h"
#include "platform/core/Vector4.h"
#include "tests/platform/core/MathAssert.h"

namespace core {
namespace {

using core::testing::Near;

TEST(BoundsTest, ContainsIntersectsAndClosestPoint) {
    // The box spans -1 to 1 in x and z and 0 to 2 in y.
    Bounds b = Bounds::FromCenterSize({0, 1, 0}, {2, 2, 2});
    EXPECT_TRUE(b.Contains({1, 2, -1}));  // corner
    EXPECT_FALSE(b.Contains({1.01f, 1, 0}));
    EXPECT_TRUE(b.Intersects(Bounds::FromMinMax({1, 0, 0}, {3, 1, 1})));  // touching faces
    EXPECT_FALSE(b.Intersects(Bounds::FromMinMax({1.1f, 0, 0}, {3, 1, 1})));
    EXPECT_EQ(b.ClosestPoint({0.5f, 1, 0}), (Vector3{0.5f, 1, 0}));
    EXPECT_EQ(b.ClosestPoint({5, -3, 0.5f}), (Vector3{1, 0, 0.5f}));
    // The nearest point is on the face x = 1, three units away, and the squared distance is 9.
    EXPECT_FLOAT_EQ(b.SqrDistance({4, 1, 0}), 9.0f);
}

TEST(BoundsTest, EncapsulateGrows) {
    // An empty box at the origin still counts as a point, so growing it keeps the origin inside.
    Bounds b{Vector3::zero, Vector3::zero};
    b.Encapsulate(Vector3{2, -1, 0});
    b.Encapsulate(Bounds::FromMinMax({-1, 0, 0}, {0, 3, 1}));
    EXPECT_EQ(b.min(), (Vector3{-1, -1, 0}));
    EXPECT_EQ(b.max(), (Vector3{2, 3, 1}));
}

TEST(BoundsTest, IntersectRay) {
    // The box spans 9 to 11 in z, so a forward ray from the origin enters at distance 9.
    Bounds b = Bounds::FromCenterSize({0, 0, 10}, {2, 2, 2});
    float d = -1;
    EXPECT_TRUE(b.IntersectRay(Ray(Vector3::zero, Vector3::forward), d));
    EXPECT_FLOAT_EQ(d, 9.0f);
    EXPECT_FALSE(b.IntersectRay(Ray(Vector3::zero, Vector3::back), d));
    // At y = 2 the ray passes above the top face at y = 1.
    EXPECT_FALSE(b.IntersectRay(Ray({0, 2, 0}, Vector3::forward), d));
    // A ray starting inside the box counts as a hit at distance 0, not at the exit face.
    EXPECT_TRUE(b.IntersectRay(Ray({0, 0, 10}, Vector3::right), d));
    EXPECT_EQ(d, 0.0f);
}

TEST(PlaneTest, SidesAndRaycast) {
    // The normal is passed with length 3 and must be normalised, otherwise every distance below
    // would come out scaled.
    Plane ground(Vector3::up * 3, Vector3{0, 2, 0});
    EXPECT_EQ(ground.normal, Vector3::up);
    EXPECT_TRUE(ground.GetSide({0, 3, 0}));
    EXPECT_FALSE(ground.GetSide({0, 1, 0}));
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, -1, 5}), -3.0f);
    EXPECT_EQ(ground.ClosestPointOnPlane({4, 7, 1}), (Vector3{4, 2, 1}));

    struct Case {
        Ray ray;
        bool hit;
        float enter;
    };
    // In the last case the direction is normalised, so the ray drops 1/sqrt(2) per unit and needs
    // 2 * sqrt(2) = 2.828 to fall from y = 4 to y = 2.
    const Case cases[] = {
        {Ray({0, 12, 0}, Vector3::down), true, 10},
        {Ray({0, 12, 0}, Vector3::up), false, -10},   // the plane is behind the ray
        {Ray({0, 12, 0}, Vector3::right), false, 0},  // parallel
        {Ray({0, 4, 0}, {0, -1, 1}), true, 2.8284271f},
    };
    for (const auto& c : cases) {
        // The start value 123 matches no case, which proves that the distance is written on a miss
        // too: negative for a plane behind the ray, zero for a parallel one.
        float enter = 123;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit) << ToString(c.ray.direction);
        EXPECT_NEAR(enter, c.enter, 1e-4f) << ToString(c.ray.direction);
    }
    // Three points counter-clockwise seen from above give an upward normal under Cross(b - a, c - a).
    EXPECT_TRUE(Near(Plane(Vector3::zero, Vector3::forward, Vector3::right).normal, Vector3::up));
}

TEST(RectTest, ContainsIsHalfOpen) {
    Rect r{10, 20, 100, 50};
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_TRUE(r.Contains({109.9f, 69.9f}));
    EXPECT_FALSE(r.Contains({110, 30}));
    EXPECT_FALSE(r.Contains({50, 70}));
    // With negative sizes the rectangle spans 0 to 10 in x and 0 to 20 in y, so the point is
    // inside.
    EXPECT_TRUE((Rect{10, 20, -10, -20}).Contains({5, 10}));
    EXPECT_TRUE(r.Overlaps(Rect::MinMaxRect(100, 60, 200, 200)));
    // Rectangles that share only the edge x = 110 do not overlap, unlike boxes with touching
    // faces.
    EXPECT_FALSE(r.Overlaps(Rect::MinMaxRect(110, 20, 200, 200)));
    EXPECT_EQ(r.center(), (Vector2{60, 45}));
}

TEST(RayTest, DirectionIsNormalised) {
    Ray ray({1, 0, 0}, {0, 0, 5});
    EXPECT_EQ(ray.direction, Vector3::forward);
    EXPECT_EQ(ray.GetPoint(2), (Vector3{1, 0, 2}));
}

TEST(ToStringTest, OneDecimalTuples) {
    EXPECT_EQ(ToString(Vector3{1, 2, 3}), "(1.0, 2.0, 3.0)");
    EXPECT_EQ(ToString(Vector2{1.26f, -2.04f}), "(1.3, -2.0)");
    // A small negative number that rounds to zero must print without a minus sign.
    EXPECT_EQ(ToString(Vector3{-0.01f, 0, 0}), "(0.0, 0.0, 0.0)");
    EXPECT_EQ(ToString(Quaternion::identity), "(0.0, 0.0, 0.0, 1.0)");
    EXPECT_EQ(ToString(Vector4{1, 2, 3, 4}, 2), "(1.00, 2.00, 3.00, 4.00)");
    EXPECT_EQ(ToString(Vector3Int{1, -2, 3}), "(1, -2, 3)");
    EXPECT_EQ(ToString(Vector2Int{4, 5}), "(4, 5)");
    EXPECT_EQ(ToString(Color::red), "RGBA(1.000, 0.000, 0.000, 1.000)");
    EXPECT_EQ(ToString(Bounds{Vector3::zero, Vector3::one}),
              "Center: (0.0, 0.0, 0.0), Extents: (1.0, 1.0, 1.0)");
    EXPECT_EQ(ToString(Rect{0, 1, 2, 3}), "(x:0.0, y:1.0, width:2.0, height:3.0)");
}

}  // namespace
}  // namespace core
