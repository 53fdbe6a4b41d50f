#include <gtest/gtest.h>

#include "platform/net/StreamData.h"
#include "platform/net/TransformInterpolator.h"
#include "tests/platform/net/NetHarness.h"

namespace net {
namespace {

TEST(StreamReader, AWrongTypeStopsTheRestOfTheRecord) {
    Array record = StreamWriter()
                       .Write(core::Vector3{1, 2, 3})
                       .Write(int32_t{4})
                       .Write("oops")  // the reader expects a bool here
                       .Write(int32_t{5})
                       .Take();
    StreamReader r(record);
    EXPECT_EQ(r.ReadVector3(), (core::Vector3{1, 2, 3}));
    EXPECT_EQ(r.ReadInt(), 4);
    EXPECT_FALSE(r.ReadBool());
    EXPECT_TRUE(r.Failed());
    EXPECT_FALSE(r.ReadInt());  // the int after it is not read either
    EXPECT_EQ(r.Position(), 2u);

    StreamReader shortRecord(record);
    for (int i = 0; i < 4; ++i) shortRecord.ReadString();
    EXPECT_TRUE(shortRecord.Failed());
}

TEST(TransformInterpolator, SamplesBetweenRecordsAndBoundsExtrapolation) {
    TransformInterpolator in(0.1, 0.2);
    EXPECT_FALSE(in.Sample(1.0));
    core::Quaternion q0 = core::Quaternion::identity;
    core::Quaternion q1 = core::Quaternion::Euler(0, 90, 0);
    in.Add(1.0, {0, 0, 0}, q0);
    in.Add(1.2, {2, 0, 0}, q1);
    in.Add(1.1, {9, 9, 9}, q0);  // older than the newest: ignored
    struct Case {
        double now;
        float x;
    };
    const Case cases[] = {
        {1.0, 0.0f},  // before the first record: hold it
        {1.2, 1.0f},  // halfway between the two
        {1.3, 2.0f},  // on the newest
        {1.4, 3.0f},  // extrapolated 0.1 s at 10 units per second
        {2.0, 4.0f},  // extrapolation stops after 0.2 s
    };
    for (const Case& c : cases) {
        auto s = in.Sample(c.now);
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->position.x, c.x, 1e-4) << c.now;
    }
    EXPECT_NEAR(core::Quaternion::Angle(in.Sample(1.2)->rotation, core::Quaternion::Euler(0, 45, 0)), 0.0f,
                0.1f);
}

TEST(TransformInterpolator, ARemoteBodyMovesSmoothlyOverTheHub) {
    using namespace net::test;
    InProcessHub hub(TestServiceSettings());
    ClientSettings settings;
    settings.appVersion = kTestVersion;
    Peer owner(hub.CreateTransport({0.03, 0.02, 0.0}), settings, "owner");
    Peer viewer(hub.CreateTransport({0.03, 0.02, 0.0}), settings, "viewer");
    const double frame = 1.0 / 64.0;
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds; t += frame) {
            hub.Step(frame);
            owner.client.Service();
            viewer.client.Service();
        }
    };
    owner.client.Connect();
    viewer.client.Connect();
    run(1.0);
    owner.client.CreateRoom("r", {});
    run(0.5);
    viewer.client.JoinRoom("r");
    run(0.5);
    int32_t body = owner.client.Instantiate("Player", {}, core::Quaternion::identity);

    // The owner walks along +X at 3 units per second and streams at 10 Hz; the viewer samples
    // every frame. Its picture must trail the truth by the delay and never jump.
    TransformInterpolator view;
    double nextRecord = 0, started = hub.Now();
    float lastX = 0, biggestStep = 0;
    double worstError = 0;
    int sampled = 0;
    for (int i = 0; i < 256; ++i) {
        double t = hub.Now() - started;
        if (t >= nextRecord) {
            owner.client.SendStream(body, Array{Value(core::Vector3{static_cast<float>(3 * t), 0, 0})});
            nextRecord += 0.1;
        }
        hub.Step(frame);
        owner.client.Service();
        size_t before = viewer.events.streams.size();
        viewer.client.Service();
        for (size_t k = before; k < viewer.events.streams.size(); ++k) {
            const StreamRecord& r = viewer.events.streams[k];
            view.Add(r.info.serverTime, *r.data[0].AsVector3(), core::Quaternion::identity);
        }
        auto s = view.Sample(viewer.client.ServerTime());
        if (!s || view.Count() < 3) continue;
        if (sampled++ > 0) biggestStep = std::max(biggestStep, s->position.x - lastX);
        lastX = s->position.x;
        // Where the owner was at the sampled moment, one link delay before the service stamp.
        double truth = 3 * (s->time - started);
        worstError = std::max(worstError, std::abs(s->position.x - truth));
    }
    EXPECT_GT(lastX, 5.0f);
    EXPECT_LT(biggestStep, 3.0f * frame * 3);  // no frame moves much more than the walk does
    EXPECT_LT(worstError, 0.3);                // within a record's worth of link delay and jitter
}

}  // namespace
}  // namespace net
