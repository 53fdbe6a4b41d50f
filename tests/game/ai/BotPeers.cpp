/*
 * Takes peers through what a player would do: connect, create or join the room, load Harbor, then
 * pick a team and a character. Calls that reach a peer's network or singletons run inside the
 * host's In for that peer, so Instance() and Network answer for it and not for another. The peer
 * with index 0 must enter first, because the others join the room it creates. The queries hand out
 * plain pointers into a peer's world, so use them before that bot's body can go away.
 */
#include "tests/game/ai/BotPeers.h"

#include <algorithm>

#include "apps/kx/GameContent.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/match/RoomCreation.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "platform/engine/FunctionSceneSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TemplatesPrototype.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/nav/NavWorld.h"
#include "platform/net/engine/Network.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/game/ai/BotArena.h"

namespace kxtest {

namespace {

// Creator and joiners share this name, since a join finds its room by name alone.
constexpr const char* kRoom = "bots-room";

// Null when the path is missing or the button is hidden by itself or a parent, so a click can only
// reach what the player could press.
eng::Button* ButtonAt(eng::World& world, const std::string& path) {
    eng::GameObject* o = world.Find(path);
    return o && o->activeInHierarchy() ? o->GetComponent<eng::Button>() : nullptr;
}

void SetUpWorld(eng::World& world) {
    phys::PhysicsWorld::Of(world);
    nav::NavWorld::Of(world);
    auto source = std::make_shared<eng::FunctionSceneSource>();
    // Returning false makes the load fail with the text in error. The bot objects come last
    // because they fill in what the built scene lacks.
    source->Add("Harbor", [](eng::World& w, std::string& error) {
        auto proto = eng::content::TemplatesOf(w).CompileScene("Harbor", error);
        if (!proto) return false;
        std::vector<eng::GameObject*> roots;
        if (!eng::content::BuildPrototype(w, *proto, nullptr, roots, error)) return false;
        AddMissingBotObjects(w);
        return true;
    });
    world.SetSceneSource(source);
}

}  // namespace

// The pause on join pairs with SetPaused(false) in Enter. The host gets the same dt that Seconds
// divides by, so Seconds(1) at 1/64 is 64 steps.
BotPeers::BotPeers(BotPeersOptions options)
    : m_options(options),
      m_host(PeerHostOptions{.dt = options.dt,
                             .seed = options.seed,
                             .pauseDeliveryOnJoin = true,
                             .registry = kxapp::MakeGameRegistry(),
                             .contentRoot = KX_SOURCE_DIR "/content",
                             .setUp = &SetUpWorld}) {}

// Stops at the first step that fails and leaves the peer as it is then.
bool BotPeers::Enter(int i) {
    if (!m_host.Connect(i)) return false;
    bool asked = m_host.In(i, [&] {
        if (i != 0) return net::Network::JoinRoom(kRoom);
        CreateRoomForm form;
        form.roomName = kRoom;
        form.maxPlayers = m_options.maxPlayers;
        form.mode = m_options.mode;
        form.killGoal = 0;
        form.withBots = true;
        form.map.RealSceneName = "Harbor";
        RoomRequest request = RoomCreation::FromForm(form);
        return net::Network::CreateRoom(request.name, request.options);
    });
    // A true answer only means the request went out; the host has to step before the peer is in
    // the room.
    if (!asked || !m_host.RunUntil([&] { return m_host.Client(i).InRoom(); })) return false;
    return m_host.In(i, [&] {
        bool loaded = m_host.World(i).LoadSceneNow("Harbor");
        net::Network::SetPaused(false);  // in case the scene has no game manager to do it
        return loaded;
    });
}

// Bots exist on return only if every peer got in; a failure ends the loop at once and skips the
// settling time.
bool BotPeers::Start(int count) {
    for (int i = 0; i < count; ++i)
        if (!Enter(Add())) return false;
    Seconds(0.5);
    return true;
}

// Asks again on each poll, as the HUD and the selector may appear some frames apart. At dt 1/64 it
// gives up after 640 steps.
bool BotPeers::SpawnHuman(int i, const std::string& button) {
    return m_host.RunUntil(
        [&] {
            return m_host.In(i, [&] {
                eng::World& w = m_host.World(i);
                kx_GameManager* gm = kx_GameManager::Instance();
                if (gm && gm->OurPlayer) return true;
                if (eng::Button* b = ButtonAt(w, "Match/MatchHUD/TeamButtons/" + button)) b->Click();
                if (kx_PlayerSelector* selector = kx_PlayerSelector::Instance()) {
                    auto options = selector->Options();
                    if (!options.empty() && options.front()->SelectButton)
                        options.front()->SelectButton->Click();
                }
                return false;
            });
        },
        static_cast<int>(10 / m_options.dt));
}

kx_AIMananger* BotPeers::Manager(int i) {
    return m_host.In(i, [] { return kx_AIMananger::Instance(); });
}

std::vector<kx_AIShooterAgent*> BotPeers::Bots(int i) {
    return m_host.In(i, [&] { return m_host.World(i).FindObjectsOfType<kx_AIShooterAgent>(); });
}

// Filters the returned copy by the death flag and keeps its order; a killed body can still be in
// the scene.
std::vector<kx_AIShooterAgent*> BotPeers::LivingBots(int i) {
    auto all = Bots(i);
    all.erase(std::remove_if(all.begin(), all.end(), [](auto* b) { return b->death; }), all.end());
    return all;
}

// Null also while the named bot is dead and waiting for its respawn.
kx_AIShooterAgent* BotPeers::BotNamed(int i, const std::string& name) {
    for (auto* b : LivingBots(i))
        if (b->AIName == name) return b;
    return nullptr;
}

std::string BotPeers::Stats(int i) {
    return m_host.In(i, [] { return kx_AIMananger::Instance()->StatsText(); });
}

// Names that occur twice collapse in the set, so a size of 8 means eight different bots. The peer
// must have its manager by now.
std::set<std::string> BotPeers::StatNames(int i) {
    std::set<std::string> names;
    for (const auto& s : Manager(i)->BotsStatistics) names.insert(s.Name);
    return names;
}

}  // namespace kxtest
