/*
 * Forwards static calls from game code to the network system of the current world, or to that
 * system's client. The system is looked up again on every call and nothing is cached, so a call
 * follows whichever world is current at that moment. Queries take the client silently and fall
 * back to a neutral answer, while most operations go through a helper that logs a warning when no
 * system is found. Object creation, destruction and view lookup go to the system itself rather
 * than to its client.
 */
#include "platform/net/engine/Network.h"

#include "platform/core/Log.h"
#include "platform/engine/World.h"
#include "platform/net/engine/NetworkSystem.h"
#include "platform/net/engine/NetworkView.h"

namespace net {

namespace {

// Null has two causes, no current world or a world without a system, and callers treat them alike.
NetworkSystem* Current() {
    eng::World* world = eng::World::CurrentOrNull();
    return world ? NetworkSystem::Of(*world) : nullptr;
}

// Lookup for operations: `what` names the call in the warning, so a request that went nowhere can
// be traced in the log. The same text is logged when there is no current world at all.
Client* Need(const char* what) {
    NetworkSystem* system = Current();
    if (!system) {
        core::LogWarning(std::string("network: ") + what + ": this world has no network system");
        return nullptr;
    }
    return &system->GetClient();
}

}  // namespace

NetworkSystem* Network::System() {
    return Current();
}

// The silent counterpart of Need, for queries that may run every frame and must not fill the log.
Client* Network::GetClient() {
    NetworkSystem* system = Current();
    return system ? &system->GetClient() : nullptr;
}

bool Network::Connect(const std::string& appVersion) {
    Client* c = Need("Connect");
    if (!c) return false;
    // The version is applied only while disconnected. In any other state the argument is dropped,
    // yet Connect is still called and its result returned.
    if (c->State() == ClientState::Disconnected) c->SetAppVersion(appVersion);
    return c->Connect();
}

bool Network::ConnectToRegion(const std::string& region) {
    Client* c = Need("ConnectToRegion");
    if (!c) return false;
    // Same rule as for the version in Connect: a region given while not disconnected has no
    // effect.
    if (c->State() == ClientState::Disconnected) c->SetRegion(region);
    return c->Connect();
}

// Uses the silent lookup, since without a client there is nothing to close and nothing to warn
// about.
void Network::Disconnect() {
    if (Client* c = GetClient()) c->Disconnect();
}

// Switches offline mode on or off and can be repeated: asking for the mode already in force
// returns true and changes nothing. It fails without a current world, and otherwise only when
// ConnectOffline does.
bool Network::SetOfflineMode(bool offline) {
    eng::World* world = eng::World::CurrentOrNull();
    if (!world) return false;
    // Takes the system from InstallOffline instead of Need, so a world where Current finds none is
    // not turned away with a warning. This runs for both values of `offline`.
    Client& c = NetworkSystem::InstallOffline(*world).GetClient();
    if (!offline) {
        // Only an offline session is ended; a client connected to a real service keeps its
        // connection when offline mode is switched off.
        if (c.IsOfflineMode()) c.Disconnect();
        return true;
    }
    // Returning early avoids a second ConnectOffline on a session that is already offline.
    if (c.IsOfflineMode()) return true;
    return c.ConnectOffline();
}

bool Network::IsOfflineMode() {
    Client* c = GetClient();
    return c && c->IsOfflineMode();
}

// Having no client reads as Disconnected, so callers need no separate case for a world without
// networking.
ClientState Network::State() {
    Client* c = GetClient();
    return c ? c->State() : ClientState::Disconnected;
}

bool Network::IsConnected() {
    Client* c = GetClient();
    return c && c->IsConnected();
}

bool Network::InLobby() {
    Client* c = GetClient();
    return c && c->InLobby();
}

bool Network::InRoom() {
    Client* c = GetClient();
    return c && c->InRoom();
}

// None is also the answer when there is no client, so it does not prove that a connection ever
// existed.
DisconnectCause Network::LastDisconnectCause() {
    Client* c = GetClient();
    return c ? c->LastDisconnectCause() : DisconnectCause::None;
}

std::string Network::NickName() {
    Client* c = GetClient();
    return c ? c->Nickname() : std::string();
}

void Network::SetNickName(const std::string& nickname) {
    if (Client* c = Need("SetNickName")) c->SetNickname(nickname);
}

std::string Network::UserId() {
    Client* c = GetClient();
    return c ? c->UserId() : std::string();
}

void Network::SetUserId(const std::string& userId) {
    if (Client* c = Need("SetUserId")) c->SetUserId(userId);
}

// False can mean that no client was found or that the client turned the call down; only the first
// case logs the warning from Need. The other operations of this form work the same way.
bool Network::JoinLobby() {
    Client* c = Need("JoinLobby");
    return c && c->JoinLobby();
}

bool Network::LeaveLobby() {
    Client* c = Need("LeaveLobby");
    return c && c->LeaveLobby();
}

std::vector<RoomInfo> Network::RoomList() {
    Client* c = GetClient();
    return c ? c->RoomList() : std::vector<RoomInfo>{};
}

bool Network::CreateRoom(const std::string& name, const RoomOptions& options) {
    Client* c = Need("CreateRoom");
    return c && c->CreateRoom(name, options);
}

bool Network::JoinRoom(const std::string& name, const std::string& password) {
    Client* c = Need("JoinRoom");
    return c && c->JoinRoom(name, password);
}

bool Network::JoinRandomRoom(const Table& expected, uint8_t maxPlayers) {
    Client* c = Need("JoinRandomRoom");
    return c && c->JoinRandomRoom(expected, maxPlayers);
}

bool Network::LeaveRoom() {
    Client* c = Need("LeaveRoom");
    return c && c->LeaveRoom();
}

bool Network::FindFriends(const std::vector<std::string>& userIds) {
    Client* c = Need("FindFriends");
    return c && c->FindFriends(userIds);
}

const CurrentRoom* Network::Room() {
    Client* c = GetClient();
    return c ? c->Room() : nullptr;
}

const std::vector<Player>& Network::Players() {
    // The function returns a reference, so the empty list must outlive the call; a static does,
    // where a local or temporary would dangle.
    static const std::vector<Player> kNone;
    Client* c = GetClient();
    return c ? c->Players() : kNone;
}

const Player* Network::LocalPlayer() {
    Client* c = GetClient();
    return c ? c->LocalPlayer() : nullptr;
}

// Resolves the master's actor number through FindPlayer on each call, so the answer follows a
// change of master. Ask again rather than keep the pointer.
const Player* Network::MasterClient() {
    Client* c = GetClient();
    return c ? c->FindPlayer(c->MasterActor()) : nullptr;
}

const Player* Network::FindPlayer(int32_t actor) {
    Client* c = GetClient();
    return c ? c->FindPlayer(actor) : nullptr;
}

// 0 stands for no client, so don't treat it as a player's number.
int32_t Network::LocalActor() {
    Client* c = GetClient();
    return c ? c->LocalActor() : 0;
}

bool Network::IsMasterClient() {
    Client* c = GetClient();
    return c && c->IsMasterClient();
}

// Returned by value, so editing the result does not write to the room; changes go through
// SetRoomProperties.
Table Network::RoomPropertiesWithPending() {
    Client* c = GetClient();
    return c ? c->RoomPropertiesWithPending() : Table{};
}

Table Network::PlayerPropertiesWithPending(int32_t actor) {
    Client* c = GetClient();
    return c ? c->PlayerPropertiesWithPending(actor) : Table{};
}

bool Network::SetRoomProperties(const Table& changes, const Table* expected) {
    Client* c = Need("SetRoomProperties");
    return c && c->SetRoomProperties(changes, expected);
}

bool Network::SetLocalPlayerProperties(const Table& changes, const Table* expected) {
    Client* c = Need("SetLocalPlayerProperties");
    return c && c->SetLocalPlayerProperties(changes, expected);
}

bool Network::SetRoomOpen(bool isOpen) {
    Client* c = Need("SetRoomOpen");
    return c && c->SetRoomOpen(isOpen);
}

bool Network::SetRoomVisible(bool isVisible) {
    Client* c = Need("SetRoomVisible");
    return c && c->SetRoomVisible(isVisible);
}

bool Network::SetMasterClient(int32_t actor) {
    Client* c = Need("SetMasterClient");
    return c && c->SetMasterClient(actor);
}

// `content` is taken by value and moved on, so a caller that has finished with a large table can
// move it in and avoid a copy.
bool Network::RaiseEvent(uint8_t code, Value content, EventReceivers receivers,
                         const std::vector<int32_t>& targetActors) {
    Client* c = Need("RaiseEvent");
    return c && c->RaiseEvent(code, std::move(content), receivers, targetActors);
}

// Needs the system rather than the client, so it makes its own check with Need's wording. The
// final false marks an ordinary object; InstantiateRoomObject passes true and is otherwise the
// same. Null is returned when no system is found.
eng::GameObject* Network::Instantiate(const std::string& templateName, core::Vector3 position,
                                      core::Quaternion rotation, Array data) {
    NetworkSystem* system = Current();
    if (!system) {
        core::LogWarning("network: Instantiate: this world has no network system");
        return nullptr;
    }
    return system->Instantiate(templateName, position, rotation, std::move(data), false);
}

eng::GameObject* Network::InstantiateRoomObject(const std::string& templateName, core::Vector3 position,
                                                core::Quaternion rotation, Array data) {
    NetworkSystem* system = Current();
    if (!system) {
        core::LogWarning("network: InstantiateRoomObject: this world has no network system");
        return nullptr;
    }
    return system->Instantiate(templateName, position, rotation, std::move(data), true);
}

// Without a system this returns false and leaves the object untouched, so the caller still has to
// deal with it.
bool Network::Destroy(eng::GameObject& object) {
    NetworkSystem* system = Current();
    if (!system) {
        core::LogWarning("network: Destroy: this world has no network system");
        return false;
    }
    return system->Destroy(object);
}

bool Network::Destroy(NetworkView& view) {
    NetworkSystem* system = Current();
    if (!system) {
        core::LogWarning("network: Destroy: this world has no network system");
        return false;
    }
    return system->Destroy(view);
}

NetworkView* Network::FindView(int32_t viewId) {
    NetworkSystem* system = Current();
    return system ? system->FindView(viewId) : nullptr;
}

// Nothing is remembered when no client exists: the request is logged and lost, and a system added
// later does not receive it.
void Network::SetPaused(bool paused) {
    if (Client* c = Need("SetPaused")) c->SetPaused(paused);
}

bool Network::IsPaused() {
    Client* c = GetClient();
    return c && c->IsPaused();
}

// Without a client this is 0.0, so check for a client before computing an age or a deadline from
// it.
double Network::ServerTime() {
    Client* c = GetClient();
    return c ? c->ServerTime() : 0.0;
}

int Network::Ping() {
    Client* c = GetClient();
    return c ? c->Ping() : 0;
}

// Falls back to the default rate instead of 0, unlike ServerTime and Ping.
double Network::SerializationRate() {
    NetworkSystem* system = Current();
    return system ? system->SerializationRate() : kDefaultSerializationRate;
}

// Ignored without a warning when there is no system, and the rate is not kept for a later one; set
// it once the system exists.
void Network::SetSerializationRate(double perSecond) {
    if (NetworkSystem* system = Current()) system->SetSerializationRate(perSecond);
}

}  // namespace net
