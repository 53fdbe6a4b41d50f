/*
 * Builds a throwaway game world in a temporary folder, with small JSON assets and a sign-in scene
 * made in code, so that account tests can run without the real content. The constructor writes the
 * assets, creates the world and makes it current, and the sign-in scene appears only when
 * OpenLogin is called. After that a test alternates between calling the screen and stepping
 * frames, since replies from the backend take effect while the world steps. The destructor closes
 * the world before it deletes the folder. Two free functions read the mails a backend has left in
 * a folder and pick the reset keys out of them.
 */
#include "tests/game/account/AccountWorld.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "game/account/AccountComponents.h"
#include "game/account/kx_BanSystem.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/account/kx_SignIn.h"
#include "game/core/CoreComponents.h"
#include "game/core/kx_GameData.h"
#include "game/levels/kx_LevelManager.h"
#include "platform/engine/FunctionSceneSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace kxtest {

namespace {

// Creates missing parent folders first, because an output stream creates the file but not its
// directories. An existing file is replaced.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::shared_ptr<eng::ComponentRegistry> MakeRegistry() {
    auto registry = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*registry);
    RegisterCoreComponents(*registry);
    RegisterLevelComponents(*registry);
    RegisterAccountComponents(*registry);
    return registry;
}

eng::GameObject& Child(eng::World& world, eng::GameObject& parent, const std::string& name) {
    eng::GameObject& object = world.CreateGameObject(name);
    object.transform().SetParent(&parent.transform());
    return object;
}

// The sign-in scene as the content file lays it out, without widgets.
bool BuildLogin(eng::World& world, std::string&) {
    // Lives until the function returns, so it covers both the adding of components and the filling
    // in of their references below.
    eng::World::ConstructionScope construction(world);
    eng::GameObject& canvas = world.CreateGameObject("LoginCanvas");
    auto& login = canvas.AddComponent<kx_LoginPro>();
    // The position in this list is the panel number that ActivePanel() reports: 0 holds the
    // sign-in form, and the tests expect 2 for an account that is not active yet.
    for (int i = 0; i < 8; ++i) login.Panels.emplace_back(&Child(world, canvas, "Panel" + std::to_string(i)));
    login.LoadingUI = eng::Ref<eng::GameObject>(&Child(world, canvas, "Loading"));
    login.OutdatedUI = eng::Ref<eng::GameObject>(&Child(world, canvas, "Outdated"));
    login.AuthorizingUI = eng::Ref<eng::GameObject>(&Child(world, canvas, "Authorizing"));
    login.AdminPanelButon = eng::Ref<eng::GameObject>(&Child(world, canvas, "AdminButton"));
    login.ClanButton = eng::Ref<eng::GameObject>(&Child(world, canvas, "ClanButton"));
    login.OutdatedUI->SetActive(false);
    login.AuthorizingUI->SetActive(false);
    // The form hangs under panel 0, so it is active only while that panel is.
    eng::GameObject& signIn = Child(world, *login.Panels[0], "SignIn");
    signIn.AddComponent<kx_SignIn>().Login = eng::Ref<kx_LoginPro>(&login);
    eng::GameObject& ban = Child(world, canvas, "BanSystem");
    auto& banSystem = ban.AddComponent<kx_BanSystem>();
    banSystem.Login = eng::Ref<kx_LoginPro>(&login);
    banSystem.BannedUI = eng::Ref<eng::GameObject>(&Child(world, ban, "Banned"));
    banSystem.CheckingBanUI = eng::Ref<eng::GameObject>(&Child(world, ban, "CheckingBan"));
    banSystem.BannedUI->SetActive(false);
    // The two components refer to each other, so this link can only be set once the ban system
    // exists.
    login.Ban = eng::Ref<kx_BanSystem>(&banSystem);
    return true;
}

}  // namespace

AccountWorld::AccountWorld(const std::string& baseUrl, const std::string& secretKey, AccountContent content) {
    // mkdtemp replaces the six X characters in place and creates the folder. If it fails, m_root
    // stays empty, which the destructor checks before it deletes anything.
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-account-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_root = pattern;
    const auto assets = m_root / "content" / "assets";
    WriteFile(assets / "GameData.json", R"({"GameVersion": ")" + content.gameVersion + R"("})");
    // The closing brace is left off so that a test's extra fields can follow. With "DetectBan":
    // false the text ends in ["badword"], "DetectBan": false and the brace added when the file is
    // written.
    std::string settings = R"({"OnLoginLoadLevel": "MainMenu", "RequiredEmailVerification": false,
        "UserNameFilters": ["badword"])";
    if (!content.settings.empty()) settings += ", " + content.settings;
    WriteFile(assets / "LoginDataBasePro.json", settings + "}");
    WriteFile(assets / "LevelManager.json", R"({"Levels": )" + content.levels + "}");
    std::filesystem::create_directories(m_root / "data");

    eng::WorldOptions options;
    options.name = "account";
    options.echoToConsole = false;
    options.contentRoot = m_root / "content";
    options.dataDir = m_root / "data";
    options.registry = MakeRegistry();
    m_world = std::make_unique<eng::World>(options);
    m_scope = std::make_unique<eng::WorldScope>(*m_world);
    // Capturing starts before any scene is loaded, so the lines logged during start-up can be
    // checked too.
    m_world->CaptureLog();
    auto scenes = std::make_shared<eng::FunctionSceneSource>();
    scenes->Add("Login", BuildLogin);
    scenes->Add("MainMenu", [](eng::World&, std::string&) { return true; });
    m_world->SetSceneSource(scenes);
    // This is a static setting and not part of the world object, so each new AccountWorld puts its
    // own address and key in place. It has to happen before OpenLogin, whose scene sends the first
    // requests.
    kx_LoginProDataBase::SetDeployment({baseUrl, secretKey});
}

AccountWorld::~AccountWorld() {
    // The scope refers to the world, so it goes first. The folder is removed only when the world
    // no longer uses it, and the error code keeps a failed removal from throwing out of the
    // destructor.
    m_scope.reset();
    m_world.reset();
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
}

void AccountWorld::OpenLogin() {
    m_world->LoadSceneNow("Login");
}

bool AccountWorld::StepUntil(const std::function<bool()>& pred, int maxFrames) {
    // The backend answers on its own threads in real time: on a loaded machine (the sanitizer
    // build, every test at once) the frames may run out before it does, so the wait also lasts
    // at least a generous stretch of wall-clock time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop goes on while either limit is still open, so it gives up only when both the frames
    // and the 20 seconds are used up. A small maxFrames such as 200 therefore does not shorten the
    // wait.
    for (int i = 0; i < maxFrames || std::chrono::steady_clock::now() < deadline; ++i) {
        if (pred()) return true;
        // 1/64 is exact in binary floating point, so 64 steps add up to exactly one second.
        m_world->Step(1.0 / 64);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Looks once more, because the last step may have made the condition true.
    return pred();
}

void AccountWorld::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) m_world->Step(1.0 / 64);
}

kx_LoginPro* AccountWorld::Login() {
    return kx_LoginPro::Instance();
}
kx_DataBase* AccountWorld::DataBase() {
    return kx_DataBase::Instance();
}
kx_BanSystem* AccountWorld::Ban() {
    return m_world->FindObjectOfType<kx_BanSystem>(true);
}

bool AccountWorld::WaitIdle() {
    return StepUntil([this] {
        kx_LoginPro* login = Login();
        kx_BanSystem* ban = Ban();
        // A missing screen counts as not idle, so the wait also fails when the scene was never
        // opened. A scene without a ban system is accepted.
        return login && !login->isRequesting && login->State() != LoginScreenState::Starting &&
               login->State() != LoginScreenState::Authorising && (!ban || ban->ListExamined());
    });
}

std::string ReadOutbox(const std::string& outboxDir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(outboxDir, ec))
        files.push_back(entry.path());
    // A directory is listed in no particular order, so the paths are sorted. The mails are in
    // order of time only as far as their file names are.
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
        // The line feed keeps the end of one mail from joining the start of the next into a false
        // match.
        all += "\n";
    }
    return all;
}

std::set<std::string> ResetKeys(const std::string& outboxDir) {
    const std::string all = ReadOutbox(outboxDir);
    // Takes exactly eight characters after the prefix, so a longer run is cut: "ZT-AbCd123456"
    // gives "ZT-AbCd1234". The set keeps a key mailed twice only once.
    const std::regex key("ZT-[A-Za-z0-9]{8}");
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), key); it != std::sregex_iterator(); ++it)
        keys.insert(it->str());
    return keys;
}

}  // namespace kxtest
