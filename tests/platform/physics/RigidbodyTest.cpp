/*
 * Steps small spheres through the TestArena scene to check bouncing, force modes, torque,
 * kinematic bodies, the ways to switch collisions off, and the refusal of non-finite input. Ball
 * builds a sphere that a test then adjusts, the world advances in steps of 0.02 s, and the checks
 * read the transform, the velocity or what a collision callback recorded.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/physics/ArenaWorld.h"

using namespace phys;
using eng::Vector3;

namespace {

struct ContactLog : eng::Behaviour {
    int enters = 0;
    Collision first;
    void OnCollisionEnter(const Collision& c) override {
        // Keeps a copy of the first collision alone: later bounces do not replace it, and the
        // delivered object is not relied on after the callback.
        if (enters++ == 0) first = c;
    }
};

class RigidbodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::UseSceneFiles(world, {"TestArena"});
        ASSERT_TRUE(world.LoadSceneNow("TestArena"));
    }
    Rigidbody& Ball(Vector3 position, float radius = 0.1f, float bounciness = 0.6f) {
        eng::GameObject& o = world.CreateGameObject("Grenade");
        o.transform().SetPosition(position);
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.radius = radius;
        sphere.bounciness = bounciness;
        auto& rb = o.AddComponent<Rigidbody>();
        rb.mass = 0.5f;
        return rb;
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) world.Step(0.02);
    }
    eng::World world{kxtest::ArenaOptions("bodies")};
    eng::WorldScope scope{world};
};

}  // namespace

TEST_F(RigidbodyTest, GrenadeBouncesAndComesToRestOnTheFloor) {
    Rigidbody& rb = Ball({0, 3, -30});
    auto& contacts = rb.gameObject().AddComponent<ContactLog>();
    float lowest = 10, bounceTop = 0;
    bool bounced = false;
    for (int i = 0; i < 400; ++i) {
        world.Step(0.02);
        float y = rb.transform().position().y;
        // Upward speed counts as a bounce only once a contact was reported. The top is tracked
        // from then on, so the starting height of 3 cannot pass for a bounce.
        if (contacts.enters > 0 && rb.velocity().y > 0) bounced = true;
        if (bounced) bounceTop = std::max(bounceTop, y);
        lowest = std::min(lowest, y);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(bounceTop, 0.2f);
    // The centre rests at the radius, 0.1; an impact may press it lower, but by less than half of
    // that.
    EXPECT_GT(lowest, 0.05f);  // never sinks through the floor
    EXPECT_NEAR(rb.transform().position().y, 0.1f, 0.02f);
    EXPECT_LT(rb.velocity().magnitude(), 0.05f);
    ASSERT_GE(contacts.enters, 1);
    EXPECT_EQ(contacts.first.gameObject()->name(), "Floor");
    // Fatal on failure, because the next line reads contact 0.
    ASSERT_GT(contacts.first.contactCount(), 0);
    // The normal points from the floor towards the ball, so its y is close to 1.
    EXPECT_GT(contacts.first.GetContact(0).normal.y, 0.9f);
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expected;  // z velocity after one step, for (0, 0, 2) on a 2 kg body
    };
    // With 2 applied to mass 2 for 0.02 s, Force gives 2 / 2 * 0.02 = 0.02 and Acceleration 2 *
    // 0.02 = 0.04. The other two ignore the step length: Impulse gives 2 / 2 = 1, and
    // VelocityChange gives 2 whatever the mass.
    for (Case c : {Case{ForceMode::Force, 0.02f}, Case{ForceMode::Acceleration, 0.04f},
                   Case{ForceMode::Impulse, 1.0f}, Case{ForceMode::VelocityChange, 2.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody& rb = Ball({0, 20, 0});
        rb.useGravity = false;
        rb.mass = 2;
        world.Step(0.02);
        rb.AddForce({0, 0, 2}, c.mode);
        world.Step(0.02);
        EXPECT_NEAR(rb.velocity().z, c.expected, 1e-4f);
        // The next ball appears at the same spot and would otherwise overlap this one.
        world.DestroyImmediate(rb.gameObject());
    }
}

TEST_F(RigidbodyTest, RelativeTorqueTurnsAboutTheLocalAxis) {
    Rigidbody& rb = Ball({0, 20, 0});
    rb.useGravity = false;
    // Damping would shrink the angular velocity before it is compared.
    rb.angularDrag = 0;
    rb.transform().SetRotation(eng::Quaternion::Euler(0, 90, 0));
    rb.AddRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);
    world.Step(0.02);
    Vector3 w = rb.angularVelocity();
    // A quarter turn about y carries the local x axis onto the world's z axis, so a torque wrongly
    // taken in world space would show up in w.x.
    Vector3 expected = eng::Quaternion::Euler(0, 90, 0) * Vector3{1, 0, 0};
    EXPECT_NEAR(w.x, expected.x, 1e-3f);
    EXPECT_NEAR(w.z, expected.z, 1e-3f);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransform) {
    Rigidbody& rb = Ball({0, 2, -30});
    rb.isKinematic = true;
    Run(0.5);
    // A free body would have fallen about 1.2 in that half second.
    EXPECT_NEAR(rb.transform().position().y, 2, 1e-5f);
    rb.transform().SetPosition({5, 2, -30});
    RaycastHit hit;
    // No step runs after the move, so the ray has to find the body where its transform was just
    // put.
    ASSERT_TRUE(Physics::Raycast({5, 10, -30}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody(), &rb);
}

TEST_F(RigidbodyTest, PairLayerAndDetectSwitchesLetABodyFallThrough) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing and so convert to a plain function pointer; the world
        // and body reach them as arguments.
        void (*apply)(eng::World&, Rigidbody&);
    };
    const Case cases[] = {
        {"detectCollisions off", [](eng::World&, Rigidbody& rb) { rb.detectCollisions = false; }},
        {"layer pair ignored",
         [](eng::World&, Rigidbody& rb) {
             rb.gameObject().SetLayer(9);
             Physics::IgnoreLayerCollision(9, 0);
         }},
        {"collider pair ignored",
         [](eng::World& w, Rigidbody& rb) {
             Physics::IgnoreCollision(*rb.GetComponent<SphereCollider>(),
                                      *w.Find("Floor")->GetComponent<BoxCollider>());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody& rb = Ball({0, 1, -30}, 0.2f, 0);
        c.apply(world, rb);
        Run(1.0);
        // One second of free fall from y = 1 ends near -3.9, while a ball stopped by the floor
        // would stay at its radius, 0.2.
        EXPECT_LT(rb.transform().position().y, -1.0f);
        world.DestroyImmediate(rb.gameObject());
        // The layer rule is not tied to the ball that needed it, so it is lifted after each case,
        // even where it was not set.
        Physics::IgnoreLayerCollision(9, 0, false);
    }
    Rigidbody& rb = Ball({0, 1, -30}, 0.2f, 0);
    Run(1.0);
    EXPECT_NEAR(rb.transform().position().y, 0.2f, 0.02f);  // and with none of them it lands
}

TEST_F(RigidbodyTest, NonFiniteInputIsRejectedAndTheBodyKeepsItsState) {
    Rigidbody& rb = Ball({0, 20, 0});
    rb.useGravity = false;
    rb.SetVelocity({1, 0, 0});
    auto& log = world.CaptureLog();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    rb.SetVelocity({nan, 0, 0});
    rb.AddForce({0, nan, 0}, ForceMode::Impulse);
    // One error for each of the two refused calls.
    EXPECT_EQ(log.Count(core::LogLevel::Error), 2u);
    world.Step(0.02);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-5f);
    // The old velocity still drives the body: 1 * 0.02 = 0.02.
    EXPECT_NEAR(rb.transform().position().x, 0.02f, 1e-4f);
}

// Every collision carries its own contact points only, however many collisions came before it
// (the lists of delivered collisions are reused for the next ones).
TEST_F(RigidbodyTest, EachCollisionCarriesOnlyItsOwnContacts) {
    struct Recorder : eng::Behaviour {
        int collisions = 0, strayPoints = 0, foreignColliders = 0;
        void OnCollisionEnter(const Collision& c) override {
            ++collisions;
            const Vector3 at = transform().position();
            for (const ContactPoint& p : c.contacts) {
                // A contact of its own lies about one radius, 0.2, from the centre; the limit of
                // 0.3 allows for movement within the step. The balls stand 3 apart in x, so a
                // point left over from another one would be far outside.
                if (Vector3::Distance(p.point, at) > 0.3f) ++strayPoints;
                // Checks both sides of the pair, as a leftover contact could be close by and still
                // name other colliders.
                if (p.thisCollider != GetComponent<Collider>() || p.otherCollider != c.collider)
                    ++foreignColliders;
            }
        }
    };
    std::vector<Recorder*> recorders;
    for (int i = 0; i < 6; ++i) {
        // Start heights from 1 to 6 spread the landings over time, so the reused lists pass from
        // one ball's collision to another's. In x the balls run from -8 to 7.
        Rigidbody& rb = Ball({static_cast<float>(i) * 3 - 8, 1.0f + static_cast<float>(i), -30}, 0.2f, 0.5f);
        recorders.push_back(&rb.gameObject().AddComponent<Recorder>());
    }
    // The highest ball drops 5.8, which takes about 1.1 s, so there is time for it to land and for
    // others to bounce again.
    Run(4);
    for (size_t i = 0; i < recorders.size(); ++i) {
        EXPECT_GE(recorders[i]->collisions, 1) << i;
        EXPECT_EQ(recorders[i]->strayPoints, 0) << i;
        EXPECT_EQ(recorders[i]->foreignColliders, 0) << i;
    }
}
