#pragma once
// The scene's weapon pick-up hub: drops a weapon as a pick-up on every peer ("TrowGunRPC") and
// hands a pick-up to exactly one taker. A taker asks the master ("PickUp"); the master, which sees
// requests in the order the room service delivers them, grants the first one while the object
// still exists ("PickUpTaken" to everyone), and every later request finds it gone.
#include <string>
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "game/weapons/kx_GunManager.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/net/engine/Rpc.h"

class kx_GunPickUp;

class kx_PickGunManager : public kx_GameBehaviour, public net::RpcReceiver {
public:
    float ForceImpulse = 5;
    eng::Ref<kx_GunPickUp> LastTrigger;

    static kx_PickGunManager* Instance();

    void RegisterRpcs(net::RpcTable& rpcs) override;

    void TrownGun(int id, eng::Vector3 point, m_Info info, bool AutoDestroy);
    void SendPickUp(const std::string& name, int id, m_Info info);

    // Remote calls.
    void TrowGunRPC(int id, core::Vector3 point, std::string suffix, std::vector<int32_t> info,
                    bool AutoDestroy, const net::NetworkMessageInfo& msg);
    void PickUp(std::string name, int id, std::vector<int32_t> info, const net::NetworkMessageInfo& msg);
    void PickUpTaken(std::string name, int id, std::vector<int32_t> info, int32_t taker,
                     const net::NetworkMessageInfo& msg);

    // Calls refused because the sender had no right to make them.
    int RefusedCalls() const { return m_refused; }

private:
    int m_refused = 0;
};

void RegisterPickUpTypes(eng::ComponentRegistry& registry);
