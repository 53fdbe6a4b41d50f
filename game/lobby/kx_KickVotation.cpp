/*
 * Runs a vote to remove a player, with every peer keeping its own copy of the vote. RequestKick
 * only sends a request; RpcRequestKick opens the vote on each peer, and RPCReceiveVote counts the
 * votes everywhere. Only the master acts on the totals, by kicking the target if yes wins and
 * sending EndVotation to all. IsOpen guards the whole sequence: votes are ignored while it is
 * false, and new requests while it is true.
 */
#include "game/lobby/kx_KickVotation.h"

#include "game/lobby/kx_KickVotationUI.h"
#include "game/lobby/kx_NetworkGame.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"

namespace {

// Falls back to a label such as "Player 7" when the actor is gone or has an empty nickname, so the
// panel has text to show.
std::string NameOf(int32_t actor) {
    const net::Player* p = net::Network::FindPlayer(actor);
    if (!p) return "Player " + std::to_string(actor);
    return p->nickname.empty() ? "Player " + std::to_string(actor) : p->nickname;
}

}  // namespace

kx_KickVotation* kx_KickVotation::Instance() {
    return eng::World::Current().FindObjectOfType<kx_KickVotation>(true);
}

void kx_KickVotation::Awake() {
    // A panel already assigned is kept; otherwise the world is searched. The link back to this
    // object is set in both cases.
    if (!UI.Get())
        UI = eng::Ref<kx_KickVotationUI>(eng::World::Current().FindObjectOfType<kx_KickVotationUI>(true));
    if (kx_KickVotationUI* ui = UI.Get()) ui->KickManager = eng::Ref<kx_KickVotation>(this);
}

void kx_KickVotation::RegisterRpcs(net::RpcTable& rpcs) {
    rpcs.Add("RpcRequestKick", &kx_KickVotation::RpcRequestKick);
    rpcs.Add("RPCReceiveVote", &kx_KickVotation::RPCReceiveVote);
    // Restricted to the master because its message closes the vote; the two RPCs above may come
    // from any player and check the sender themselves.
    rpcs.Add("EndVotation", &kx_KickVotation::EndVotation, net::RpcRule::MasterOnly);
}

bool kx_KickVotation::SendAll(const char* method, bool value) {
    net::NetworkView* view = gameObject().GetComponent<net::NetworkView>();
    if (!view) {
        eng::Debug::LogError("The kick vote has no network view.");
        return false;
    }
    return view->Rpc(method, net::RpcTarget::All, value);
}

void kx_KickVotation::RequestKick(int32_t actor) {
    // These checks spare a useless message and tell the requester why nothing happened. IsOpen is
    // not set here: the requester's vote opens through the RPC, as on the other peers.
    if (actor == 0 || IsOpen || !net::Network::FindPlayer(actor)) return;
    if (net::Network::Players().size() < 3) {
        eng::Debug::Log("there are not enough players.");
        return;
    }
    if (actor == net::Network::LocalActor()) {
        eng::Debug::Log("You can not send a vote for yourself.");
        return;
    }
    if (net::NetworkView* view = gameObject().GetComponent<net::NetworkView>())
        view->Rpc("RpcRequestKick", net::RpcTarget::All, net::PlayerRef{actor});
}

void kx_KickVotation::RpcRequestKick(net::PlayerRef player, const net::NetworkMessageInfo& info) {
    if (IsOpen) return;
    // Every peer checks the request as the requester had to: no vote on oneself, none in a room
    // of fewer than three, none on someone who is not here.
    if (player.actor == info.sender || net::Network::Players().size() < 3 ||
        !net::Network::FindPlayer(player.actor))
        return;
    TargetPlayer = player.actor;
    YesCount = NoCount = 0;
    Voted = false;
    isAgainMy = player.actor == net::Network::LocalActor();
    // The target has no vote, so a room of five gives four voters.
    AllVoters = static_cast<int>(net::Network::Players().size()) - 1;
    m_eligible.clear();
    m_voted.clear();
    // The voters are fixed now, so someone who joins during the vote is not counted.
    for (const net::Player& p : net::Network::Players())
        if (p.actor != player.actor) m_eligible.insert(p.actor);
    IsOpen = true;
    if (kx_KickVotationUI* ui = UI.Get()) ui->Open(NameOf(info.sender), NameOf(player.actor), isAgainMy);
}

void kx_KickVotation::OnUpdate() {
    // The target, and anyone who has voted already, gets no key handling.
    if (!IsOpen || isAgainMy || Voted || TargetPlayer == 0) return;
    if (eng::Input::GetKeyDown(YesKey)) {
        SendVote(true);
    } else if (eng::Input::GetKeyDown(NoKey)) {
        SendVote(false);
    }
}

void kx_KickVotation::SendVote(bool yes) {
    // Set before sending, so later key presses on this machine send no second vote; m_voted
    // enforces the same rule on the receiving side.
    Voted = true;
    SendAll("RPCReceiveVote", yes);
    if (kx_KickVotationUI* ui = UI.Get()) ui->OnLocalVote(yes);
}

// The insert is the last part of the test, so a sender is recorded only for an open vote in which
// they may take part. A second vote finds the actor already in the set and is dropped.
void kx_KickVotation::RPCReceiveVote(bool yes, const net::NetworkMessageInfo& info) {
    // One vote per player who was here when the vote opened; the target has none.
    if (!IsOpen || !m_eligible.count(info.sender) || !m_voted.insert(info.sender).second) return;
    (yes ? YesCount : NoCount) += 1;
    if (kx_KickVotationUI* ui = UI.Get()) ui->SetCounts(YesCount, NoCount);
    if (!net::Network::IsMasterClient()) return;
    // Winning takes more than half, rounded down: four voters give 2, so three votes are needed;
    // three voters give 1, so two are enough.
    const int half = AllVoters / 2;
    if (YesCount > half) {
        // EndVotation clears TargetPlayer, so the kick has to use it first.
        if (kx_NetworkGame* game = kx_NetworkGame::Instance()) game->KickPlayer(TargetPlayer);
        SendAll("EndVotation", true);
    } else if (NoCount > half) {
        SendAll("EndVotation", false);
    }
}

void kx_KickVotation::EndVotation(bool kicked) {
    IsOpen = false;
    Voted = true;
    if (kx_KickVotationUI* ui = UI.Get()) ui->Result(kicked);
    TargetPlayer = 0;
}

// Each peer closes the vote by itself when the target leaves, without waiting for the master.
// After a normal end IsOpen is already false, so the kicked player's departure changes nothing.
void kx_KickVotation::OnPlayerLeftRoom(const net::Player& player) {
    if (!IsOpen || player.actor != TargetPlayer) return;
    EndVotation(true);
}
