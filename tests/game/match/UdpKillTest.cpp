// The TDM kill over UDP against a real `kx rooms` process: four hits of 25 kill on both peers and
// the shooter's peer is credited.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/match/PropertiesKeys.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "tests/game/match/MatchPeers.h"
#include "tests/support/RoomsProcess.h"

namespace {

TEST(UdpKill, FourHitsOfTwentyFiveKillAndCreditTheShooter) {
    kxtest::RoomsProcess server(KX_BINARY, "udp-match");
    ASSERT_NE(server.Port(), 0) << "banner: " << server.Banner();
    const uint16_t port = server.Port();
    kxtest::MatchPeers m(kxtest::MatchOptions{
        .appVersion = "udp-match",
        .makeTransport = [port] { return std::make_unique<net::UdpClientTransport>("127.0.0.1", port); },
        .afterStep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }});
    int a = 0, b = 0;
    ASSERT_TRUE(m.StartTwo(a, b));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.Hit(a, b, 25)) << i;
        m.RunSeconds(0.1);
    }
    // Over a real socket each peer hears the writes in its own time: wait until both agree.
    auto settled = [&] {
        for (int viewer : {a, b})
            if (m.Kills(viewer, a) != 1 || m.Score(viewer, a) != 50 || m.Deaths(viewer, b) != 1 ||
                m.RoomInt(viewer, PropertiesKeys::Team1Score) != 1)
                return false;
        return true;
    };
    ASSERT_TRUE(m.RunUntil(settled, 64 * 10));
    for (int viewer : {a, b}) {
        EXPECT_EQ(m.Kills(viewer, a), 1) << viewer;
        EXPECT_EQ(m.Score(viewer, a), 50) << viewer;
        EXPECT_EQ(m.Deaths(viewer, b), 1) << viewer;
        EXPECT_EQ(m.RoomInt(viewer, PropertiesKeys::Team1Score), 1) << viewer;
    }
}

}  // namespace
