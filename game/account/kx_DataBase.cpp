/*
 * Holds the signed-in user's record and sends changes to it to the backend as form posts, each in
 * its own task. OnLogin installs the record and session; the public calls then check their
 * preconditions and start a task, which adds the session and waits for the reply. A new sign-in
 * can replace LocalUser during that wait, so tasks that write to the record keep their own shared
 * pointer and ask IsCurrentUser first. Awake has to come before all this, because it sets Data,
 * which the tasks use without a test.
 */
#include "game/account/kx_DataBase.h"

#include <cmath>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/clans/kx_ClanInfo.h"
#include "game/core/kx_GameData.h"
#include "game/levels/kx_LevelManager.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/http/HttpSystem.h"

namespace {

const eng::SceneInstance<kx_DataBase> s_instance;
const eng::WorldLocal<eng::Event<LoginUserInfo&>> s_onUpdateData;

// Scheduling and cancelling have to use the same name, or a failed check would leave the timer
// running.
constexpr const char* kBanSchedule = "BanComprobation";

}  // namespace

kx_DataBase* kx_DataBase::Instance() {
    return s_instance.Get(true);
}

eng::Event<LoginUserInfo&>& kx_DataBase::OnUpdateData() {
    return s_onUpdateData.Get();
}

void kx_DataBase::Awake() {
    eng::World::Current().DontDestroyOnLoad(gameObject());
    s_instance.Set(this);
    Data = kx_LoginProDataBase::InstanceShared();
    // The layers below read the signed-in user through these, per world.
    kx_LevelManager::SetLocalScoreSource([] {
        kx_DataBase* db = kx_DataBase::Instance();
        return db && db->LocalUser ? db->LocalUser->Score : 0;
    });
    kx_GameData::SetClanNameSource([]() -> std::optional<std::string> {
        kx_DataBase* db = kx_DataBase::Instance();
        // Each link is tested in turn, so a missing user or clan gives nullopt, which callers can
        // tell apart from a clan with an empty name.
        if (!db || !db->isLogged || !db->LocalUser || !db->LocalUser->Clan ||
            !db->LocalUser->Clan->haveClan())
            return std::nullopt;
        return db->LocalUser->Clan->Name;
    });
}

bool kx_DataBase::HasUser() const {
    // Guests fail this test, so the saves that depend on it do nothing for them even when a record
    // exists.
    return isLogged && LocalUser && !isGuest;
}

bool kx_DataBase::IsCurrentUser(const LoginUserInfo& user) const {
    // A sign-in replaces the record, so a reply to a request of the record before is not ours.
    if (LocalUser.get() == &user) return true;
    core::LogMessage(
        core::Format("A reply for {0} came after another sign-in and is dropped", user.LoginName));
    return false;
}

void kx_DataBase::OnLogin(std::shared_ptr<LoginUserInfo> info, std::string session) {
    // The cached clan tag belongs to whoever signed in before.
    const bool otherUser = !LocalUser || !info || LocalUser->LoginName != info->LoginName;
    isLogged = true;
    LocalUser = std::move(info);
    isGuest = false;
    m_session = std::move(session);
    if (otherUser)
        if (kx_GameData* gameData = kx_GameData::Instance()) gameData->ClearRolePrefix();

    if (Data && Data->BanComprobationInMid) {
        // Each sign-in adds its own schedule; a transport failure of a check cancels them all.
        InvokeRepeating(kBanSchedule, Data->CheckBanEach, Data->CheckBanEach, [this] { BanComprobation(); });
    }
    if (!LocalUser) return;
    const Status status = LocalUser->UserStatus;
    if (status != Status::Admin && status != Status::Moderator) return;
    kx_GameData* gameData = kx_GameData::Instance();
    if (!gameData) return;
    // A nick name already in the team list ends the call, so repeated sign-ins add no duplicate
    // entry.
    for (const GameTeamInfo& member : gameData->GameTeam)
        if (member.UserName == LocalUser->NickName) return;
    GameTeamInfo entry;
    entry.UserName = LocalUser->NickName;
    entry.m_Role = status == Status::Admin ? Role::Admin : Role::Moderator;
    entry.m_Color = status == Status::Admin ? core::Color{1, 0, 0, 1} : core::Color{0, 0, 1, 1};
    gameData->GameTeam.push_back(entry);
    gameData->CurrentTeamUser = entry;
}

http::Form& kx_DataBase::AddSession(http::Form& form) const {
    // Without a session the field is left out altogether, not sent empty.
    if (!m_session.empty()) form.Add("session", m_session);
    return form;
}

std::string kx_DataBase::GetUserToken() const {
    return kx_DataBaseUtils::RequestHash({}, Data ? Data->SecretKey : std::string());
}

std::string kx_DataBase::GetUserTokenComplete() const {
    return kx_DataBaseUtils::RequestHash({LocalUser ? LocalUser->LoginName : std::string()},
                                         Data ? Data->SecretKey : std::string());
}

void kx_DataBase::FireUpdateData() {
    auto& event = OnUpdateData();
    // Listeners get a reference to the live record, not a copy, and are not called when there is
    // no user.
    if (LocalUser && !event.Empty()) event.Raise(*LocalUser);
}

// --- play time

void kx_DataBase::RecordTime() {
    StartPlayTime = static_cast<float>(eng::Time::time());
    core::LogMessage("Start track play time on : " + core::Format("{0}", StartPlayTime));
}

void kx_DataBase::StopAndSaveTime() {
    // A start time of 0 means that RecordTime has not run, so there is no interval to report.
    if (!LocalUser || isGuest || StartPlayTime <= 0 || !Data) return;
    const double elapsed = eng::Time::time() - StartPlayTime;
    // Whole seconds are sent, rounded down: a start at 10.0 and a stop at 75.8 give 65. The lower
    // bound of 0 covers a clock reading below the stored start.
    StartTask(PlayTimeTask(static_cast<int>(std::floor(std::max(0.0, elapsed)))), "PlayTime");
}

eng::Task kx_DataBase::PlayTimeTask(int seconds) {
    // Each path below must reach the matching decrement, or IsRunningTask would stay true. That is
    // why failures are nested here and do not return early.
    ++TasksRunning;
    const std::shared_ptr<LoginUserInfo> user = LocalUser;
    http::Form form;
    form.Add("playTime", seconds)
        .Add("name", user->LoginName)
        .Add("typ", 3)
        .Add("hash", kx_DataBaseUtils::RequestHash({user->LoginName}, Data->SecretKey));
    auto request = Data->Post(URLType::DataBase, AddSession(form));
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (!kx_DataBaseUtils::TransportFailed(reply, true) && IsCurrentUser(*user)) {
        if (kx_DataBaseUtils::Contains(reply.body, "successpt")) {
            // Added only after confirmation, so a failed request leaves the local total as it was.
            user->PlayTime += seconds;
            core::LogMessage(core::Format("Save Time: {0} Total Play Time: {1}", seconds,
                                          kx_DataBaseUtils::TimeFormat(user->PlayTime)));
            FireUpdateData();
        } else {
            core::LogMessage(reply.body);
        }
    }
    --TasksRunning;
}

// --- statistics

eng::TaskHandle kx_DataBase::SaveData(int score, int kills, int deaths) {
    if (!HasUser() || !Data) return {};
    // The match goes into the record before the task starts, so it is kept even if the task finds
    // another save in flight and ends at once.
    LocalUser->SetNewData(score, kills, deaths);
    return StartTask(SaveDataTask(), "SaveData");
}

void kx_DataBase::SaveData() {
    if (!HasUser() || !Data) return;
    StartTask(SaveDataTask(), "SaveData");
}

eng::Task kx_DataBase::SaveDataTask() {
    // The totals added locally go with the next save.
    if (isSavingData) co_return;
    ++TasksRunning;
    isSavingData = true;
    const std::shared_ptr<LoginUserInfo> user = LocalUser;
    http::Form form;
    // The form takes the totals as they are now. A match added while the request is waiting is not
    // in it and needs a later save.
    user->AddData(form);
    form.Add("name", user->LoginName)
        .Add("typ", 1)
        .Add("hash", kx_DataBaseUtils::RequestHash({user->LoginName}, Data->SecretKey));
    auto request = Data->Post(URLType::DataBase, AddSession(form));
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (!kx_DataBaseUtils::TransportFailed(reply, true) && IsCurrentUser(*user)) {
        if (kx_DataBaseUtils::Contains(reply.body, "success")) {
            core::LogMessage("<color=green>User data save!</color>");
            if (kx_LevelManager* levels = kx_LevelManager::Instance()) levels->Check(user->Score);
            FireUpdateData();
        } else {
            core::LogMessage(reply.body);
        }
    }
    --TasksRunning;
    // Cleared after failures and dropped replies too; a path that skipped this would block all
    // later statistics saves.
    isSavingData = false;
}

// --- coins

void kx_DataBase::SaveNewCoins(int newCoins) {
    if (!HasUser() || !Data || newCoins <= 0) return;
    // The sum is made in 64 bits and then capped: 2147483000 plus 1000 is 2147484000, which would
    // overflow an int, so 2147483647 is sent.
    const long long balance = static_cast<long long>(LocalUser->Coins) + newCoins;
    StartTask(CoinTask(static_cast<int>(std::min<long long>(balance, INT32_MAX))), "Coins");
}

void kx_DataBase::SavenAllCoins(int Coins) {
    if (!HasUser() || !Data) return;
    // The argument is the new balance itself, not an amount to add.
    StartTask(CoinTask(Coins), "Coins");
}

bool kx_DataBase::SubtractCoins(int coins) {
    if (!HasUser() || !Data) return false;
    const long long balance = static_cast<long long>(LocalUser->Coins) - coins;
    // A spend that would leave 0 is refused as well: with 50 coins, 49 is accepted and 50 is not.
    if (balance < 1) {
        core::LogWarning("User wallet can't be negative, coins will not be saved!.");
        return false;
    }
    StartTask(CoinTask(static_cast<int>(std::min<long long>(balance, INT32_MAX))), "Coins");
    // True means that the request was started. LocalUser->Coins changes only when CoinTask gets
    // its confirmation.
    return true;
}

eng::Task kx_DataBase::CoinTask(int newBalance) {
    const std::shared_ptr<LoginUserInfo> user = LocalUser;
    // Unlike the other user requests, this one puts the numeric ID in the "name" field. The hash
    // is built from the same ID, so the two must change together.
    const std::string id = std::to_string(user->ID);
    http::Form form;
    form.Add("coins", newBalance)
        .Add("name", id)
        .Add("typ", 6)
        .Add("hash", kx_DataBaseUtils::RequestHash({id}, Data->SecretKey));
    auto request = Data->Post(URLType::DataBase, AddSession(form));
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    // Returning early is fine here because this task does not touch TasksRunning.
    if (kx_DataBaseUtils::TransportFailed(reply, false)) co_return;
    if (!IsCurrentUser(*user)) co_return;
    if (kx_DataBaseUtils::Contains(reply.body, "save")) {
        user->Coins = newBalance;
        core::LogMessage("Player coins store successfully!");
        FireUpdateData();
    } else {
        core::LogMessage(reply.body);
    }
}

// --- clan score

void kx_DataBase::SetClanScore(int newScore) {
    // The clan is tested here because ClanScoreTask reads its ID without a check.
    if (!HasUser() || !Data || !LocalUser->Clan || !LocalUser->Clan->haveClan()) return;
    StartTask(ClanScoreTask(newScore), "ClanScore");
}

eng::Task kx_DataBase::ClanScoreTask(int newScore) {
    http::Form form;
    form.Add("type", 99)
        .Add("hash", GetUserToken())
        .Add("clanID", LocalUser->Clan->ID)
        .Add("settings", newScore);
    auto request = Data->Post(URLType::Clans, AddSession(form));
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (kx_DataBaseUtils::TransportFailed(reply, false)) co_return;
    // The reply is only logged and the record is not touched, so no IsCurrentUser test is needed.
    core::LogMessage(kx_DataBaseUtils::Contains(reply.body, "done") ? std::string("Clan Score update")
                                                                    : reply.body);
}

// --- bans

void kx_DataBase::BanComprobation() {
    if (!LocalUser || !Data) return;
    StartTask(BanCheckTask(), "BanCheck");
}

eng::Task kx_DataBase::BanCheckTask() {
    const std::shared_ptr<LoginUserInfo> user = LocalUser;
    http::Form form;
    form.Add("typ", 1).Add("name", user->LoginName);
    auto request = Data->Post(URLType::BanList, AddSession(form));
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (kx_DataBaseUtils::TransportFailed(reply, true)) {
        // No further periodic checks until the next sign-in.
        CancelInvoke(kBanSchedule);
        co_return;
    }
    // The order matters: IsCurrentUser logs a dropped reply, so it is asked only after a "yes". It
    // also keeps a late answer about the previous user from sending the new one to level 0.
    if (kx_DataBaseUtils::Contains(reply.body, "yes") && IsCurrentUser(*user)) {
        core::LogMessage("You're banned");
        kx_DataBaseUtils::LoadLevel(0);
    }
}

void kx_DataBase::BanLocalUser(const std::string& reason) {
    if (!HasUser() || !Data) return;
    StartTask(BanTask(reason), "Ban");
}

// The reason is taken by value so that the coroutine owns its text and does not depend on the
// caller's string.
eng::Task kx_DataBase::BanTask(std::string reason) {
    http::Form form;
    form.Add("name", LocalUser->LoginName)
        .Add("reason", reason)
        .Add("myIP", LocalUser->IP)
        .Add("mBy", "Admin")
        .Add("type", 1)
        .Add("hash", kx_DataBaseUtils::RequestHash({LocalUser->LoginName}, Data->SecretKey));
    auto request = Data->Post(URLType::Ban, AddSession(form));
    co_await http::Await(request);
    const http::Reply& reply = request->GetReply();
    if (!kx_DataBaseUtils::TransportFailed(reply, true)) {
        if (kx_DataBaseUtils::Contains(reply.body, "success")) {
            core::LogMessage("Banned");
            FireUpdateData();
        } else {
            core::LogMessage(reply.body);
        }
    }
    // Level 0 is loaded whatever the outcome, even when the request failed or was refused.
    kx_DataBaseUtils::LoadLevel(0);
}
