#pragma once
// Kick voting in the map scene: any player may open a vote on another; everyone else votes yes
// or no with two keys; the master counts one vote per player who was in the room when the vote
// opened (the target excepted) and, on a majority, has the room service tell the target to leave.
#include <set>
#include <string>

#include "game/core/kx_GameBehaviour.h"
#include "platform/engine/Ref.h"
#include "platform/engine/input/KeyCode.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/Rpc.h"

class kx_KickVotationUI;

class kx_KickVotation : public kx_GameBehaviour, public net::RpcReceiver, public net::NetworkCallbacks {
public:
    eng::KeyCode YesKey = eng::KeyCode::F1;
    eng::KeyCode NoKey = eng::KeyCode::F2;
    bool IsOpen = false;
    int YesCount = 0;
    int NoCount = 0;
    int32_t TargetPlayer = 0;  // actor; 0: none
    bool isAgainMy = false;
    bool Voted = false;
    int AllVoters = 0;
    eng::Ref<kx_KickVotationUI> UI;

    static kx_KickVotation* Instance();

    void Awake() override;
    void OnUpdate() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;

    // From the player pop-up's kick button.
    void RequestKick(int32_t actor);
    void SendVote(bool yes);

    void RpcRequestKick(net::PlayerRef player, const net::NetworkMessageInfo& info);
    void RPCReceiveVote(bool yes, const net::NetworkMessageInfo& info);
    void EndVotation(bool kicked);
    void OnPlayerLeftRoom(const net::Player& player) override;

private:
    bool SendAll(const char* method, bool value);
    std::set<int32_t> m_eligible;  // who may vote in the open vote
    std::set<int32_t> m_voted;
};
