/*
 * Runs the account backend inside this process and lets an autopilot take a world through the
 * sign-in scene against it. StartBackend fills in a config and starts the server; Play reads the
 * server's address and key, so it must follow a StartBackend that returned true. Play then hands
 * the world's input to the autopilot and steps the world until the active scene changes, the
 * autopilot is stuck or the time is up. The outcome is read from the kx_DataBase instance, which
 * tells a guest from a signed-in user.
 */
#include "apps/kx/AccountRoad.h"

#include <chrono>
#include <ostream>
#include <random>
#include <thread>

#include "game/account/LoginUserInfo.h"
#include "game/account/autopilot/AccountAutopilot.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/clans/kx_ClanInfo.h"
#include "game/levels/kx_LevelManager.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "servers/backend/Config.h"
#include "servers/backend/Server.h"

namespace kxapp {

namespace {

// Used once, to register the profile's account; afterwards the credential store remembers it.
std::string NewPassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device device;
    // Both ends of the range are included and sizeof counts the closing NUL: 57 characters give
    // sizeof 58, so the last index is 56.
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string password;
    for (int i = 0; i < 20; ++i) password += kAlphabet[pick(device)];
    return password;
}

}  // namespace

// The prefix counts towards the 15 characters, which leaves ten for the profile: "my-profile 2024"
// becomes "pilotmyprofile2". A profile without letters or digits gives plain "pilot".
std::string ProfileLoginName(const std::string& profile) {
    std::string name = "pilot";
    for (char c : profile)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    return name.substr(0, 15);
}

AccountRoad::AccountRoad(AccountRoadOptions options)
    : m_options(std::move(options)), m_server(std::make_unique<backend::Server>()) {}

// Also runs when the backend never started, so Stop has to accept that.
AccountRoad::~AccountRoad() {
    m_server->Stop();
}

std::string AccountRoad::BaseUrl() const {
    return m_server->BaseUrl();
}

bool AccountRoad::StartBackend(std::ostream& err) {
    backend::Config config;
    config.listen = "127.0.0.1";
    config.port = 0;
    config.dataDir = (m_options.dataDir / "backend").string();
    config.accessLog = "";
    config.threads = 4;
    config.emailVerification = false;  // nobody reads the embedded backend's outbox
    config.contentDir = m_options.contentRoot.empty() ? std::string(KX_SOURCE_DIR "/content")
                                                      : m_options.contentRoot.string();
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    std::string error;
    // ResolveConfig is skipped when the directory could not be made, and the message then takes
    // its text from ec instead of error.
    if (ec || !backend::ResolveConfig(config, error)) {
        err << "kx: the embedded backend cannot use " << config.dataDir << ": " << (ec ? ec.message() : error)
            << "\n";
        return false;
    }
    if (!m_server->Start(config)) {
        err << "kx: the embedded backend did not start: " << m_server->Error() << "\n";
        return false;
    }
    return true;
}

bool AccountRoad::Play(eng::World& world, std::ostream& out) {
    eng::WorldScope scope(world);
    kx_LoginProDataBase::SetDeployment({m_server->BaseUrl(), m_server->SecretKey()});
    AccountAutopilotOptions pilot;
    pilot.loginName = ProfileLoginName(m_options.profile);
    // Skips the five letters of "pilot", so "pilotdefault" gives "Pilot_default". The login name
    // always has that prefix, so the offset is never past its end.
    pilot.nickName = "Pilot_" + pilot.loginName.substr(5, 10);
    pilot.password = NewPassword();
    pilot.email = pilot.loginName + "@players.example";
    pilot.guest = m_options.guest;
    auto driver = std::make_unique<AccountAutopilot>(world, pilot);
    // The input system owns the autopilot after the move; this reference may be used only until
    // SetDriver(nullptr) below.
    AccountAutopilot& autopilot = *driver;
    eng::Input::Of(world).SetDriver(std::move(driver));

    const std::string first = world.GetSceneSource() ? world.GetSceneSource()->NameOfIndex(0) : std::string();
    if (first.empty() || !world.LoadSceneNow(first)) {
        out << "kx play: the sign-in scene did not load\n";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(m_options.maxRealSeconds * 1000));
    while (world.ActiveSceneName() == first && !autopilot.Stuck() &&
           std::chrono::steady_clock::now() < deadline) {
        // A turn advances the world by about 16.7 ms but sleeps only about 0.2 ms, so world time
        // can run ahead of the wall clock that the deadline uses.
        world.Step(1.0 / 60);
        // The backend answers on its own threads; give it a moment between frames.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // What the autopilot saw is read before the driver (and with it the autopilot) goes.
    const bool registered = autopilot.Registered();
    const std::string stuck = autopilot.Stuck() ? autopilot.StuckReason() : std::string("timed out");
    eng::Input::Of(world).SetDriver(nullptr);
    // The scene decides, not the autopilot: a sign-in that gets through on the very last step
    // still counts.
    if (world.ActiveSceneName() == first) {
        out << "kx play: sign-in did not get through: " << stuck << "\n";
        return false;
    }
    kx_DataBase* db = kx_DataBase::Instance();
    if (db && db->isGuest) {
        out << "kx play: playing as a guest; nothing is saved\n";
        return true;
    }
    if (!db || !db->LocalUser) {
        out << "kx play: the next scene opened without a signed-in user\n";
        return false;
    }
    const LoginUserInfo& user = *db->LocalUser;
    out << "kx play: signed in as " << user.NickName << " (" << user.LoginName << ")"
        << (registered ? ", a new account registered through the form" : "") << "\n";
    // Stays null without a level manager, and the level is then printed as "-".
    const LevelInfo* level =
        kx_LevelManager::Instance() ? kx_LevelManager::Instance()->GetLevel(user.Score) : nullptr;
    out << "  stored totals     kills " << user.Kills << ", deaths " << user.Deaths << ", score "
        << user.Score << ", coins " << user.Coins << ", play time "
        << kx_DataBaseUtils::TimeFormat(user.PlayTime) << "\n";
    out << "  level             " << (level ? level->Name : std::string("-"));
    if (user.Clan && user.Clan->haveClan()) out << ", clan " << user.Clan->Name;
    out << "\n";
    return true;
}

}  // namespace kxapp
