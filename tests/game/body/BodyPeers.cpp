/*
 * Puts several peers, each with its own world, into one room and gives them bodies through the
 * same buttons a player clicks. Entering comes first: a peer connects, makes or joins the room and
 * then loads the map, and the team buttons are looked up in that peer's world afterwards. Peer 0
 * makes the room, so it has to enter before the others. Code that uses the static Instance() and
 * Network calls runs inside host.In, which selects the peer they apply to. Requests take effect
 * over later steps, so the methods step the host until the result shows or a limit is reached.
 */
#include "tests/game/body/BodyPeers.h"

#include <gtest/gtest.h>

#include "apps/kx/GameContent.h"
#include "game/body/kx_FirstPersonController.h"
#include "game/core/kx_GameData.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/RoomCreation.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerSelector.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/presentation/PresentationSystems.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/nav/NavWorld.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/PhysicsWorld.h"

namespace kxtest {

// Members are built in the order of their declaration, host first and m_options last, so the
// options are still whole when host reads them and may be moved from afterwards.
BodyPeers::BodyPeers(BodyPeersOptions options)
    : host(PeerHostOptions{
          .seed = options.seed,
          .link = options.link,
          .pauseDeliveryOnJoin = true,  // the map's game manager lets the messages flow
          .registry = kxapp::MakeGameRegistry(),
          .contentRoot = KX_SOURCE_DIR "/content",
          .configure = [mobile = options.mobile](int, eng::WorldOptions& o) { o.isMobile = mobile; },
          .setUp =
              [this](eng::World& world) {
                  world.SetSceneSource(std::make_shared<eng::ContentSceneSource>(world));
                  phys::PhysicsWorld::Of(world);
                  nav::NavWorld::Of(world);
                  eng::InstallUi(world);
                  eng::InstallPresentation(world);
                  auto script = std::make_unique<eng::ScriptedInputDriver>();
                  // The next free number becomes the key, so it matches the peer's index as long
                  // as this runs once for each peer in order. The plain pointer is kept because
                  // the next line hands ownership to the input system.
                  m_scripts[static_cast<int>(m_scripts.size())] = script.get();
                  eng::Input::Of(world).SetDriver(std::move(script));
              }}),
      m_options(std::move(options)) {
    // The set-up function writes to m_scripts, which is built after host, so peers are added here
    // and not while host is being constructed.
    for (int i = 0; i < m_options.peers; ++i) host.AddPeer();
    // With peers = 3 and present = 2, peers 0 and 1 enter now and peer 2 stays outside until
    // Enter(2).
    const int present = m_options.present < 0 ? m_options.peers : m_options.present;
    for (int i = 0; i < present; ++i) EXPECT_TRUE(Enter(i));
    host.Step(8);
}

// Stops at the first step that fails and returns false. A peer that is already connected is not
// connected again.
bool BodyPeers::Enter(int i) {
    if (!host.Client(i).IsConnected() && !host.Connect(i)) return false;
    const bool asked = host.In(i, [&] {
        if (i != 0) return net::Network::JoinRoom("body");
        CreateRoomForm form;
        form.roomName = "body";
        form.maxPlayers = 16;
        form.roundTime = 900;
        form.mode = m_options.mode;
        form.friendlyFire = m_options.friendlyFire;
        form.map.RealSceneName = m_options.map;
        RoomRequest request = RoomCreation::FromForm(form);
        return net::Network::CreateRoom(request.name, request.options);
    });
    // The result in asked covers only the request. Being in the room comes with later steps, and
    // the map is loaded only after that.
    if (!asked || !host.RunUntil([&] { return host.Client(i).InRoom(); })) return false;
    return host.In(i, [&] { return host.World(i).LoadSceneNow(m_options.map); });
}

eng::GameObject* BodyPeers::Join(int peer, int teamButton) {
    const char* path = teamButton == 1   ? "Match/MatchHUD/TeamButtons/Delta"
                       : teamButton == 2 ? "Match/MatchHUD/TeamButtons/Recon"
                                         : "Match/MatchHUD/TeamButtons/Free";
    eng::World& world = host.World(peer);
    const bool clicked = host.In(peer, [&] {
        eng::GameObject* object = world.Find(path);
        eng::Button* button = object ? object->GetComponent<eng::Button>() : nullptr;
        return button && button->Click();
    });
    // A missing or unclickable button is recorded as a failure but does not end the call, which
    // goes on and can still return nullptr.
    EXPECT_TRUE(clicked) << path;
    host.Step();
    host.In(peer, [&] {
        kx_PlayerSelector* selector = kx_PlayerSelector::Instance();
        // Nothing is left to choose when there is no selector, or when a character is already
        // selected and no change of team is under way.
        if (!selector || (selector->IsSelected() && !selector->isChangeOfTeam)) return;
        auto options = selector->Options();
        if (!options.empty() && options.front()->SelectButton) options.front()->SelectButton->Click();
    });
    host.RunUntil([&] { return Body(peer) != nullptr; }, 64 * 4);
    return Body(peer);
}

eng::GameObject* BodyPeers::Respawn(int peer) {
    // Kept for comparison only, since the object may be gone once the suicide has gone through.
    // With no body at the start, the first one to appear counts as new.
    eng::GameObject* old = Body(peer);
    Seconds(3.2);  // spawn protection
    // The pause menu (what its key opens), then its suicide button.
    host.In(peer, [&] {
        if (kx_UIReferences* ui = kx_UIReferences::Instance()) ui->ShowMenu(true);
    });
    host.Step(2);
    const bool clicked = host.In(peer, [&] {
        eng::GameObject* object = host.World(peer).Find("Match/MatchHUD/Menu/Suicide");
        eng::Button* button = object ? object->GetComponent<eng::Button>() : nullptr;
        return button && button->Click();
    });
    EXPECT_TRUE(clicked) << "the pause menu offers suicide";
    // Between death and respawn there may be no body at all, so the wait needs one that exists and
    // differs from the old one.
    host.RunUntil([&] { return Body(peer) && Body(peer) != old; }, 64 * 10);
    eng::GameObject* body = Body(peer);
    return body != old ? body : nullptr;
}

eng::GameObject* BodyPeers::Body(int peer) {
    return host.In(peer, [&]() -> eng::GameObject* {
        kx_GameManager* manager = kx_GameManager::Instance();
        return manager ? manager->OurPlayer.Get() : nullptr;
    });
}

kx_FirstPersonController* BodyPeers::Controller(int peer) {
    eng::GameObject* body = Body(peer);
    return body ? body->GetComponent<kx_FirstPersonController>() : nullptr;
}

// Does nothing when the peer has no body. Body enters the same peer again from inside host.In, so
// those calls are nested.
void BodyPeers::Place(int peer, eng::Vector3 position, float yaw) {
    host.In(peer, [&] {
        eng::GameObject* body = Body(peer);
        if (!body) return;
        body->transform().SetPositionAndRotation(position, eng::Quaternion::Euler(0, yaw, 0));
        // The look keeps its own target; start it from the new facing.
        if (auto* c = body->GetComponent<kx_FirstPersonController>(); c && c->HeatRoot)
            c->m_MouseLook.Init(body->transform(), *c->HeatRoot, c->GunManager.Get());
    });
}

eng::GameObject* BodyPeers::Copy(int on, int owner) {
    eng::GameObject* body = Body(owner);
    if (!body) return nullptr;
    // The view id is the same on every peer, so the owner's id finds the copy in the other peer's
    // network. The owner's body must carry a NetworkView. A copy that has not arrived gives
    // nullptr.
    const int id = body->GetComponent<net::NetworkView>()->ViewId();
    net::NetworkView* view = host.In(on, [&] { return net::Network::FindView(id); });
    return view ? &view->gameObject() : nullptr;
}

}  // namespace kxtest
