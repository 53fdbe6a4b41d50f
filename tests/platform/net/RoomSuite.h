#pragma once
// The fixture of the room suites: peers on the wire under test (the test's parameter), stepped
// frame by frame, with helpers to connect, create, join and wait for a sender's messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/net/NetHarness.h"

namespace net::test {

inline constexpr uint8_t kFlushEvent = 250;
inline constexpr int32_t kSceneView = 5;

class RoomSuite : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { m_wire = MakeWire(GetParam(), TestServiceSettings()); }

    void TearDown() override {
        m_peers.clear();
        m_wire.reset();
    }

    Peer& Add(const std::string& name, const std::string& version = kTestVersion) {
        ClientSettings settings;
        settings.appVersion = version;
        m_peers.push_back(std::make_unique<Peer>(m_wire->NewTransport(), settings, name));
        return *m_peers.back();
    }

    void Frame() {
        m_wire->Step();
        for (auto& p : m_peers) p->client.Service();
    }

    bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < m_wire->PatienceFrames(); ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    Peer& Connected(const std::string& name) {
        Peer& p = Add(name);
        p.client.Connect();
        EXPECT_TRUE(RunUntil([&] { return p.client.IsConnected(); })) << name << " did not connect";
        return p;
    }

    Peer& InNewRoom(const std::string& name, const std::string& room, RoomOptions options = {}) {
        Peer& p = Connected(name);
        p.client.CreateRoom(room, options);
        EXPECT_TRUE(RunUntil([&] { return p.client.InRoom(); })) << name << " did not create " << room;
        return p;
    }

    Peer& Joined(const std::string& name, const std::string& room, const std::string& password = {}) {
        Peer& p = Connected(name);
        p.client.JoinRoom(room, password);
        EXPECT_TRUE(RunUntil([&] { return p.client.InRoom(); })) << name << " did not join " << room;
        return p;
    }

    // Everything `from` sent before now has reached `to` once this returns true: the service
    // keeps each sender's reliable order.
    bool Flush(Peer& from, Peer& to) {
        size_t before = to.events.events.size();
        from.client.RaiseEvent(kFlushEvent, Value(), EventReceivers::Others, {to.client.LocalActor()});
        return RunUntil([&] {
            for (size_t i = before; i < to.events.events.size(); ++i) {
                if (to.events.events[i].code == kFlushEvent) return true;
            }
            return false;
        });
    }

    std::unique_ptr<Wire> m_wire;
    std::vector<std::unique_ptr<Peer>> m_peers;
};

}  // namespace net::test
