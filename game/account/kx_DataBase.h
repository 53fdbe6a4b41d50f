#pragma once
// The backend client object: created by the sign-in screen, kept across scene changes, holding the
// signed-in user's record and keeping it in step with the account backend. Every save leaves the
// local record unchanged until the backend confirms it, except the match statistics, which are
// added locally first.
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Task.h"

namespace http {
class Form;
struct Reply;
}  // namespace http
class LoginUserInfo;
class kx_LoginProDataBase;

class kx_DataBase : public eng::Behaviour {
public:
    std::shared_ptr<LoginUserInfo> LocalUser;
    float StartPlayTime = 0;  // game clock when play-time tracking last started
    bool isLogged = false;
    bool isSavingData = false;  // a statistics save is in flight
    // The password typed at sign-in, in memory only (the profile panel's password check). Never
    // stored, logged or sent by this object.
    std::string CacheAccessToken;
    std::shared_ptr<kx_LoginProDataBase> Data;
    bool isGuest = false;
    int TasksRunning = 0;  // statistics and play-time saves in flight

    // The current world's object, found in the scene (inactive ones too) and cached.
    static kx_DataBase* Instance();
    // Raised with the user record after each confirmed change.
    static eng::Event<LoginUserInfo&>& OnUpdateData();

    void Awake() override;

    // The sign-in task hands over the user record and the session token the backend issued.
    void OnLogin(std::shared_ptr<LoginUserInfo> info, std::string session = {});
    bool IsRunningTask() const { return TasksRunning > 0; }

    void RecordTime();
    void StopAndSaveTime();
    // Adds the match to the record and saves the totals; no handle when nobody is signed in.
    eng::TaskHandle SaveData(int score, int kills, int deaths);
    void SaveData();
    void SaveNewCoins(int newCoins);
    void SavenAllCoins(int Coins);
    bool SubtractCoins(int coins);
    void SetClanScore(int newScore);
    void BanComprobation();
    void BanLocalUser(const std::string& reason);

    // Request hashes of the shared key alone (clan requests) and of login name and key (shop).
    std::string GetUserToken() const;
    std::string GetUserTokenComplete() const;
    void FireUpdateData();

    // The session token of the signed-in user; empty for guests and before sign-in.
    bool HasSession() const { return !m_session.empty(); }
    // Appends the session as the last field; every request after sign-in carries it.
    http::Form& AddSession(http::Form& form) const;

private:
    bool HasUser() const;
    // True when user is still the signed-in record; otherwise logs that its reply is dropped.
    bool IsCurrentUser(const LoginUserInfo& user) const;
    eng::Task PlayTimeTask(int seconds);
    eng::Task SaveDataTask();
    eng::Task CoinTask(int newBalance);
    eng::Task ClanScoreTask(int newScore);
    eng::Task BanCheckTask();
    eng::Task BanTask(std::string reason);

    std::string m_session;
};
