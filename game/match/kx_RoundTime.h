#pragma once
// The round clock of a map scene, identical on every peer: one room property ("RoomTime", the
// round's start on the service clock) and the service's synchronised time give the remaining
// time; the round's end, the countdown to the next round or to the results, and the
// battle-royale start and end.
#include "game/match/kx_NetworkHelper.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/Rpc.h"

class kx_RoundTime : public kx_NetworkHelper, public net::RpcReceiver, public net::NetworkCallbacks {
public:
    RoundStyle m_RoundStyle = RoundStyle::OneMacht;
    int RoundDuration = 600;
    float CurrentTime = 0;
    static constexpr const char* StartTimeKey = "RoomTime";
    float m_Reference = 0;
    int m_countdown = 10;
    bool isFinish = false;
    bool roomClose = false;
    bool Initialized = false;
    bool Pause = false;
    bool IsBRStarted = false;

    static kx_RoundTime* Instance();

    void Awake() override;
    void Start() override;
    void OnPhysicsStep() override;
    void OnUpdate() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;
    void OnRoomPropertiesUpdate(const net::Table& changed) override;

    void Init();
    void GetTime(bool ResetReference);
    void Refresh();
    void StartRound();
    void FinishRound();
    void Countdown();
    void FinishGame();
    void StartTime();
    void RpcStartTime(int wait, const net::NetworkMessageInfo& info);
    void BRStart(const net::NetworkMessageInfo& info);
    void SetRoundEnd();
    void BRRoundEnd(const net::NetworkMessageInfo& info);
    void StartNewRoundAndKeepData();
    void RestartTime();
    // More than 7 seconds since the scene loaded.
    bool GetTimeServed() const;
    // "{0:00}:{1:00}" of the remaining whole minutes (mod 60) and seconds.
    static std::string FormatClock(float seconds);

private:
    double m_sceneStart = 0;
    float m_finishedReference = 0;
    bool m_hasFinishedReference = false;
    void ReadReferenceFromRoom();
};
