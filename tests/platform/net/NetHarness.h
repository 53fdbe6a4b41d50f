#pragma once
// Peers for the room tests: a Client with a listener that records everything it hears, and a
// harness that steps the wire. The same tests run over the in-process hub and over UDP.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Client.h"
#include "platform/net/InProcessHub.h"

namespace net::test {

inline constexpr const char* kTestVersion = "test-1";

struct Recorder : ClientListener {
    bool connected = false;
    bool joinedLobby = false;
    int joinedRoom = 0;
    int leftRoom = 0;
    std::vector<DisconnectCause> disconnects;
    std::vector<OperationError> joinFailures;  // join by name and join random
    std::vector<OperationError> createFailures;
    std::vector<RoomInfo> roomList;
    int roomListUpdates = 0;
    std::vector<int32_t> entered, left, masters;
    std::vector<Table> roomChanges;
    std::vector<std::pair<int32_t, Table>> playerChanges;
    std::vector<std::pair<int32_t, RefuseReason>> refusals;
    std::vector<RemoteCall> calls;
    std::vector<ObjectRecord> created;
    std::vector<int32_t> destroyed;
    std::vector<StreamRecord> streams;
    std::vector<CustomEvent> events;
    std::vector<FriendInfo> friends;
    int friendResults = 0;

    void OnConnected() override { connected = true; }
    void OnDisconnected(DisconnectCause cause) override { disconnects.push_back(cause); }
    void OnJoinedLobby() override { joinedLobby = true; }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override {
        roomList = rooms;
        ++roomListUpdates;
    }
    void OnJoinedRoom() override { ++joinedRoom; }
    void OnLeftRoom() override { ++leftRoom; }
    void OnCreateRoomFailed(OperationError e) override { createFailures.push_back(e); }
    void OnJoinRoomFailed(OperationError e) override { joinFailures.push_back(e); }
    void OnJoinRandomFailed(OperationError e) override { joinFailures.push_back(e); }
    void OnPlayerEnteredRoom(const Player& p) override { entered.push_back(p.actor); }
    void OnPlayerLeftRoom(const Player& p) override { left.push_back(p.actor); }
    void OnMasterClientSwitched(const Player& p) override { masters.push_back(p.actor); }
    void OnRoomPropertiesUpdate(const Table& t) override { roomChanges.push_back(t); }
    void OnPlayerPropertiesUpdate(const Player& p, const Table& t) override {
        playerChanges.emplace_back(p.actor, t);
    }
    void OnPropertiesRefused(int32_t actor, RefuseReason r) override { refusals.emplace_back(actor, r); }
    void OnRemoteCall(const RemoteCall& c) override { calls.push_back(c); }
    void OnInstantiate(const ObjectRecord& o) override { created.push_back(o); }
    void OnDestroy(int32_t viewId, int32_t) override { destroyed.push_back(viewId); }
    void OnStream(const StreamRecord& s) override { streams.push_back(s); }
    void OnEvent(const CustomEvent& e) override { events.push_back(e); }
    void OnFriendList(const std::vector<FriendInfo>& f) override {
        friends = f;
        ++friendResults;
    }

    std::vector<std::string> CallNames() const {
        std::vector<std::string> out;
        for (const RemoteCall& c : calls) out.push_back(c.method);
        return out;
    }
};

struct Peer {
    Peer(std::unique_ptr<ClientTransport> transport, ClientSettings settings, const std::string& name)
        : wire(transport.get()), client(std::move(transport), std::move(settings)) {
        client.SetNickname(name);
        client.SetUserId("id-" + name);
        client.AddListener(events);
    }
    ~Peer() { client.RemoveListener(events); }
    ClientTransport* wire;  // owned by the client; for tests that send raw bytes
    Client client;
    Recorder events;
};

// The wire under test.
class Wire {
public:
    virtual ~Wire() = default;
    virtual std::unique_ptr<ClientTransport> NewTransport() = 0;
    // One frame: the wire moves on (the hub by its clock; UDP by a short real wait).
    virtual void Step() = 0;
    // Frames a condition may take before a test gives up.
    virtual int PatienceFrames() const = 0;
    virtual std::string Name() const = 0;
};

class HubWire final : public Wire {
public:
    explicit HubWire(ServiceSettings settings = {}) : hub(std::move(settings)) {}
    std::unique_ptr<ClientTransport> NewTransport() override { return hub.CreateTransport({0.02, 0.0, 0.0}); }
    void Step() override { hub.Step(1.0 / 64.0); }
    int PatienceFrames() const override { return 600; }
    std::string Name() const override { return "hub"; }
    InProcessHub hub;
};

// Bytes past the client's own checks, as a hostile peer would send them.
inline void RawSend(Peer& peer, const std::vector<uint8_t>& bytes) {
    peer.wire->Send(Channel::Reliable, bytes);
}

// The wires this build can test ("hub", and "udp" where ENet is built in).
std::vector<std::string> AvailableWires();
std::unique_ptr<Wire> MakeWire(const std::string& name, ServiceSettings settings);

// Settings the suites use: the room service serves kTestVersion only.
inline ServiceSettings TestServiceSettings() {
    ServiceSettings s;
    s.appVersion = kTestVersion;
    s.maxBadMessages = 8;
    return s;
}

}  // namespace net::test
