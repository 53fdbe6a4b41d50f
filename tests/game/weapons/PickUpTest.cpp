// Weapon drops and pick-ups across peers on the peer host: a weapon dropped on death appears on
// every peer, another player takes it, two takers at once leave it with exactly one, and nothing is
// taken while the match waits for players.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/match/MatchState.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/weapons/kx_Gun.h"
#include "game/weapons/kx_GunManager.h"
#include "game/weapons/kx_GunPickUp.h"
#include "game/weapons/kx_PickGunManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Transform.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/ScriptedInputDriver.h"
#include "platform/net/engine/NetworkView.h"
#include "tests/game/match/MatchPeers.h"

using kxtest::MatchPeers;

namespace {

// Reads a content file whole, in binary mode so that its bytes arrive unchanged. A file that can't
// be opened gives an empty string and no error here.
std::string Shipped(const std::string& relative) {
    std::ifstream in(std::filesystem::path(KX_SOURCE_DIR) / "content" / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A body that carries the shipped default loadout's weapons and the SMG: capsule, two hit boxes,
// camera, weapon manager with its drop point.
const char* kArmedBody = R"({"name": "TestBody", "tag": "Player", "components": [
    {"type": "NetworkView", "synchronization": "Off"},
    {"type": "CharacterController", "height": 2, "radius": 0.4},
    {"type": "kx_PlayerDamageManager", "SpawnProtectedTime": 0}],
  "children": [
    {"name": "Head", "tag": "BodyPart", "position": [0, 0.75, 0], "components": [
        {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "kx_BodyPart", "TakeHeatShot": true}]},
    {"name": "Camera", "position": [0, 0.7, 0], "components": [{"type": "Camera"}], "children": [
      {"name": "Guns", "components": [{"type": "kx_GunManager", "TrowPoint": "Camera/Guns/Drop", "PickUpTime": 0.5}],
       "children": [
         {"name": "Drop", "position": [0, 0, 1.2]},
         {"name": "Rifle", "components": [{"type": "kx_Gun", "GunID": 0, "bulletsPerClip": 30, "numberOfClips": 4}]},
         {"name": "SMG", "components": [{"type": "kx_Gun", "GunID": 1, "bulletsPerClip": 32, "numberOfClips": 5}]},
         {"name": "Pistol", "components": [{"type": "kx_Gun", "GunID": 7, "bulletsPerClip": 15, "numberOfClips": 4}]},
         {"name": "Frag", "components": [{"type": "kx_Gun", "GunID": 11, "bulletsPerClip": 1, "numberOfClips": 2}]},
         {"name": "Knife", "components": [{"type": "kx_Gun", "GunID": 13, "bulletsPerClip": 1, "numberOfClips": 0}]}]}]}]})";

// Three peers in one match, each with a living body once the constructor returns. The helpers act
// inside one peer's context through Host().In, because every peer has its own world, input device
// and settings.
struct Peers {
    // A (Delta, master) carries the SMG; B and C (Recon) the rifle.
    Peers() {
        // The body template and the class defaults are written before a peer joins, so they are in
        // place when the first body is built from them.
        m.Host().WriteContent("templates/TestBody.json", kArmedBody);
        m.Host().WriteContent("assets/ClassManager.json", Shipped("assets/ClassManager.json"));
        for (int i = 0; i < 3; ++i) {
            // The returned index has to equal i, since a, b and c are used as the fixed peer
            // numbers 0, 1 and 2.
            EXPECT_EQ(m.AddPeer(), i);
            EXPECT_TRUE(m.Enter(i));
        }
        // Set in A's context and before its spawn, because the loadout is read when the body
        // starts. B and C keep the default primary, id 0, the rifle.
        m.Host().In(a, [] { eng::Prefs::SetInt("PrimaryIDAssault", 1); });
        EXPECT_TRUE(m.Spawn(a, 1));
        EXPECT_TRUE(m.Spawn(b, 2));
        EXPECT_TRUE(m.Spawn(c, 2));
        m.RunSeconds(0.5);
    }
    // Peer i's own view of its own body. The result is null while that player has no body, for
    // example after dying.
    kx_GunManager* Manager(int i) {
        kx_PlayerDamageManager* body = m.Body(i, i);
        return body ? body->GetComponentInChildren<kx_GunManager>() : nullptr;
    }
    // Finds a drop in one viewer's world by the start of its name, because the rest is a suffix
    // chosen at the time of the throw. Null means that this viewer has no such drop. Don't keep
    // the pointer across steps in which the weapon may be taken; ask again.
    eng::GameObject* Dropped(int viewer, const std::string& prefix) {
        return m.Host().In(viewer, [&]() -> eng::GameObject* {
            for (auto* p : m.Host().World(viewer).FindObjectsOfType<kx_GunPickUp>())
                if (p->gameObject().name().rfind(prefix, 0) == 0) return &p->gameObject();
            return nullptr;
        });
    }
    // Moves the body only on the peer that owns it. The body must be alive, as it is not checked,
    // and the other peers learn of the move only while time runs.
    void MoveTo(int i, eng::Vector3 point) {
        m.Host().In(i, [&] { m.Body(i, i)->transform().SetPosition(point); });
    }
    // The key goes straight to the device instead of through a timed script, so several players
    // can be holding E before the next shared step.
    void PressE(int i) {
        m.Host().In(i, [&] {
            auto* input = eng::Input::Find(m.Host().World(i));
            input->Device().KeyDown(eng::KeyCode::E);
        });
    }
    void ReleaseE(int i) {
        m.Host().In(i, [&] { eng::Input::Find(m.Host().World(i))->Device().KeyUp(eng::KeyCode::E); });
    }
    // The players press E in the same frame, let go and wait for the outcome.
    void Take(std::initializer_list<int> takers) {
        // All keys go down before the single step, so with two takers both requests start before
        // either has an outcome. Pressing and stepping player by player would give the first one a
        // head start.
        for (int i : takers) PressE(i);
        m.Step();
        for (int i : takers) ReleaseE(i);
        m.RunSeconds(1.5);
    }
    // B kills A with four scripted hits; A's weapon in hand (the SMG) drops.
    void KillA() {
        // Four hits of 25 make 100 damage. They count from the start because the template sets
        // SpawnProtectedTime to 0.
        for (int k = 0; k < 4; ++k) {
            // ASSERT_TRUE needs a void function and on failure leaves only KillA, not the test
            // that called it.
            ASSERT_TRUE(m.Hit(b, a, 25)) << k;
            m.RunSeconds(0.1);
        }
        m.RunSeconds(0.5);
    }
    MatchPeers m;
    int a = 0, b = 1, c = 2;
};

}  // namespace

TEST(PickUp, AWeaponDroppedOnDeathIsTakenByAnotherPlayer) {
    Peers p;
    kx_GunManager* ma = p.Manager(p.a);
    ASSERT_NE(ma, nullptr);
    ASSERT_EQ(ma->CurrentGun->GunID, 1);
    // A partly used magazine tells the dropped rounds apart from a fresh one of 32.
    ma->CurrentGun->bulletsLeft = 20;  // spent 12 of the magazine
    const int spare = ma->CurrentGun->numberOfClips;
    // The template says 5 clips and the running gun holds 160 rounds. The same 160 must reach the
    // pick-up and then the taker; multiplying by the clip size once more would give 5120.
    EXPECT_EQ(spare, 5 * 32);  // counted in rounds
    p.KillA();
    for (int viewer : {p.a, p.b, p.c}) {
        eng::GameObject* drop = p.Dropped(viewer, "PickUpRangerSMG");
        ASSERT_NE(drop, nullptr) << viewer;
        auto* pickup = drop->GetComponent<kx_GunPickUp>();
        EXPECT_EQ(pickup->GunID, 1);
        EXPECT_EQ(pickup->Info.Bullets, 20) << "the dropped magazine travels with it";
        EXPECT_EQ(pickup->Info.Clips, spare) << "spare rounds travel as rounds";
    }
    // The prefix alone would match any SMG drop, so the full name is compared to show that the
    // peers mean the same object.
    const std::string name = p.Dropped(p.a, "PickUpRangerSMG")->name();
    EXPECT_EQ(p.Dropped(p.b, "PickUpRangerSMG")->name(), name);  // named alike everywhere

    const eng::Vector3 at =
        p.m.Host().In(p.b, [&] { return p.Dropped(p.b, "PickUpRangerSMG")->transform().position(); });
    p.m.RunSeconds(2.5);  // a pick-up reacts only after its first two seconds
    // The capsule is 2 high, so raising the body's origin by 1 puts its foot level with the drop.
    p.MoveTo(p.b, at + eng::Vector3{0, 1, 0});
    p.m.RunSeconds(0.25);
    p.Take({p.b});
    for (int viewer : {p.a, p.b, p.c}) EXPECT_EQ(p.Dropped(viewer, "PickUpRangerSMG"), nullptr) << viewer;
    kx_GunManager* mb = p.Manager(p.b);
    ASSERT_NE(mb->CurrentGun.Get(), nullptr);
    EXPECT_EQ(mb->CurrentGun->GunID, 1);
    // The taker gets the dropped weapon's own rounds, not the full magazine that its SMG would
    // start with.
    EXPECT_EQ(mb->CurrentGun->bulletsLeft, 20);
    EXPECT_EQ(mb->CurrentGun->numberOfClips, spare);
    // B's rifle went down in its place.
    EXPECT_NE(p.Dropped(p.c, "PickUpVanguardAR"), nullptr);
}

// Both takers ask in the same frame, and A's peer, the master, settles it although A's body is
// dead. The first request removes the drop and the second finds nothing.
TEST(PickUp, TwoTakersAtOnceLeaveTheWeaponWithExactlyOne) {
    Peers p;
    p.KillA();
    const eng::Vector3 at =
        p.m.Host().In(p.b, [&] { return p.Dropped(p.b, "PickUpRangerSMG")->transform().position(); });
    p.m.RunSeconds(2.5);
    // B and C stand 0.3 to either side of the drop, so neither is nearer to it.
    p.MoveTo(p.b, at + eng::Vector3{0.3f, 1, 0});
    p.MoveTo(p.c, at + eng::Vector3{-0.3f, 1, 0});
    p.m.RunSeconds(0.25);
    p.Take({p.b, p.c});
    const bool bTook = p.Manager(p.b)->CurrentGun->GunID == 1;
    const bool cTook = p.Manager(p.c)->CurrentGun->GunID == 1;
    // Comparing the two flags for inequality fails when both took the weapon and also when nobody
    // did.
    EXPECT_NE(bTook, cTook) << "exactly one taker";
    for (int viewer : {p.a, p.b, p.c}) EXPECT_EQ(p.Dropped(viewer, "PickUpRangerSMG"), nullptr) << viewer;
    bool told = false;
    // The line is looked for in A's log because the late request is turned down there. It shows
    // that the second taker did ask, and did not merely miss the key press.
    for (const std::string& line : p.m.Host().LogLines(p.a))
        told = told || line.find("This Gun does not exist in this scene") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST(PickUp, NothingIsTakenWhileTheMatchWaitsForPlayers) {
    Peers p;
    p.KillA();
    const eng::Vector3 at =
        p.m.Host().In(p.c, [&] { return p.Dropped(p.c, "PickUpRangerSMG")->transform().position(); });
    // Only C's own match manager is set to Waiting. The state on A and B is left alone, and the
    // drop itself appeared normally before.
    p.m.GM(p.c)->GameMatchState = MatchState::Waiting;
    p.m.RunSeconds(2.5);
    p.MoveTo(p.c, at + eng::Vector3{0, 1, 0});
    p.m.RunSeconds(0.5);
    p.Take({p.c});
    EXPECT_NE(p.Dropped(p.a, "PickUpRangerSMG"), nullptr);
    EXPECT_EQ(p.Manager(p.c)->CurrentGun->GunID, 0);
}

TEST(PickUp, ADropNamingAnotherPlayersBodyIsRefused) {
    Peers p;
    // B's view id is read in B's context; a value above 0 confirms that B has a body to name.
    const int bView = p.m.Host().In(p.b, [&] { return kx_GameManager::Class().m_view; });
    ASSERT_GT(bView, 0);
    p.m.Host().In(p.c, [&] {
        // The call goes out directly through the network view, past C's gun manager, so only the
        // check on the receiving side can stop it.
        auto* pum = kx_PickGunManager::Instance();
        auto* view = pum->GetComponent<net::NetworkView>();
        // C claims to be throwing from B's body.
        view->Rpc("TrowGunRPC", net::RpcTarget::All, 1, eng::Vector3{0, 1, 0}, std::string("forged"),
                  std::vector<int32_t>{1, 10, bView}, false);
    });
    p.m.RunSeconds(0.5);
    // RpcTarget::All includes the sender, so C's own peer must refuse the call too. A count of
    // exactly 1 shows that the call arrived and was turned down; a missing drop alone could also
    // mean that it got lost.
    for (int viewer : {p.a, p.b, p.c}) {
        EXPECT_EQ(p.Dropped(viewer, "PickUpRangerSMGforged"), nullptr) << viewer;
        EXPECT_EQ(p.m.Host().In(viewer, [] { return kx_PickGunManager::Instance()->RefusedCalls(); }), 1)
            << viewer;
    }
}
