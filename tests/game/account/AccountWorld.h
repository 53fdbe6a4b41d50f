#pragma once
// A client world for the account road: its own content root with small assets, the "Login" scene
// (index 0) built in C++ from the real components, an empty "MainMenu", and a backend to talk to.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/engine/World.h"

class kx_LoginPro;
class kx_DataBase;
class kx_BanSystem;

namespace kxtest {

struct AccountContent {
    std::string gameVersion = "1.0";
    // Extra fields of the "LoginDataBasePro" asset, as JSON members ("\"DetectBan\": false").
    std::string settings;
    std::string levels = R"([{"Name": "Recruit", "ScoreNeeded": 0}, {"Name": "Private", "ScoreNeeded": 100},
                             {"Name": "Corporal", "ScoreNeeded": 300}])";
};

class AccountWorld {
public:
    AccountWorld(const std::string& baseUrl, const std::string& secretKey, AccountContent content = {});
    ~AccountWorld();

    eng::World& World() { return *m_world; }
    // Loads the sign-in scene (the world's first scene) at once.
    void OpenLogin();
    // Steps frames of 1/60 s (sleeping a little, the backend runs on its own threads) until pred
    // holds; false after maxFrames.
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 3000);
    void StepFrames(int frames);

    kx_LoginPro* Login();
    kx_DataBase* DataBase();
    kx_BanSystem* Ban();
    // The sign-in screen is idle again: start-up, ban list and any request finished.
    bool WaitIdle();

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::unique_ptr<eng::World> m_world;
    std::unique_ptr<eng::WorldScope> m_scope;
};

// The whole outbox as text, newest mail last.
std::string ReadOutbox(const std::string& outboxDir);
// Every "ZT-" reset key mailed so far (mails of one second have no order).
std::set<std::string> ResetKeys(const std::string& outboxDir);

}  // namespace kxtest
