/*
 * Downloads the ban list after a short delay and compares it with the client's address, and on
 * request with a login name. A reply with records is added to BanList and handed to CheckBan,
 * which shows the ban panel through OnBan or enables guest play. Start supplies the Login
 * reference that gives CheckBan the address, so it has to run earlier.
 */
#include "game/account/kx_BanSystem.h"

#include "game/account/kx_DataBaseUtils.h"
#include "game/account/kx_LoginPro.h"
#include "game/account/kx_LoginProDataBase.h"
#include "game/core/kx_GameData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/Transform.h"
#include "platform/http/HttpSystem.h"

void kx_BanSystem::Start() {
    if (!Login) Login = eng::Ref<kx_LoginPro>(kx_LoginPro::Instance());
    if (BannedUI) BannedUI->transform().SetAsLastSibling();
}

void kx_BanSystem::Process() {
    StartTask(BanListTask(), "BanList");
}

std::vector<BanUserInfo> kx_BanSystem::ParseBanList(std::string_view reply) {
    std::vector<BanUserInfo> list;
    for (const std::string& line : kx_DataBaseUtils::SplitRecords(reply)) {
        if (line.find("result") != std::string::npos) continue;
        const auto fields = kx_DataBaseUtils::Split(line, '|');
        BanUserInfo entry;
        entry.User = fields[0];
        // Trailing fields are optional: "bob|spam" fills User and Reason and leaves the rest
        // empty. Such an entry can still match by name but not by address, since CheckBan ignores
        // an empty client address.
        if (fields.size() > 1) entry.Reason = fields[1];
        if (fields.size() > 2) entry.IP = fields[2];
        if (fields.size() > 3) entry.BannedBy = fields[3];
        list.push_back(std::move(entry));
    }
    return list;
}

eng::Task kx_BanSystem::BanListTask() {
    // The start-up request sets this client's address first.
    co_await eng::Seconds(1);
    if (kx_LoginProDataBase* data = kx_LoginProDataBase::Instance()) {
        http::Form form;
        form.Add("typ", 0);
        auto request = data->Post(URLType::BanList, form);
        co_await http::Await(request);
        const http::Reply& reply = request->GetReply();
        if (reply.networkError) {
            core::LogError("Error: " + reply.error);
        } else if (reply.body.find("result") != std::string::npos) {
            auto entries = ParseBanList(reply.body);
            BanList.insert(BanList.end(), entries.begin(), entries.end());
            CheckBan();
        } else if (reply.body.find("empty") != std::string::npos) {
            core::LogMessage("Don't have banned users.");
            if (kx_LoginPro* login = Login.Get()) login->SetGuestAllowed(true);
        } else {
            core::LogMessage(reply.body);
        }
    }
    if (!kx_GameData::Instance()) co_await eng::Until([] { return kx_GameData::isDataCached(); });
    accountui::SetActive(CheckingBanUI, false);
    // Set last and on every outcome, transport errors included. ListExamined therefore means that
    // the attempt is over, not that a list arrived.
    m_examined = true;
}

void kx_BanSystem::CheckBan() {
    kx_LoginPro* login = Login.Get();
    const std::string ip = login ? login->CurrentIp() : std::string();
    bool matched = false;
    // An unknown address matches nothing: no start-up reply, no address ban.
    for (size_t i = 0; i < BanList.size() && !ip.empty(); ++i) {
        if (BanList[i].IP == ip) {
            // The loop goes on after a match, so with several entries for one address the last one
            // supplies the text shown.
            OnBan(i);
            matched = true;
        }
    }
    if (!matched && login) login->SetGuestAllowed(true);
}

bool kx_BanSystem::CheckBanAccount(const std::string& username) {
    for (size_t i = 0; i < BanList.size(); ++i) {
        // The name must match exactly, including case, and the first matching entry supplies the
        // message.
        if (BanList[i].User == username) {
            core::LogMessage("Ban detected!");
            OnBan(i);
            return true;
        }
    }
    return false;
}

void kx_BanSystem::OnBan(size_t index) {
    // OnBan is public and takes a plain index, so an index past the end is ignored instead of
    // read.
    if (index >= BanList.size()) return;
    const BanUserInfo& entry = BanList[index];
    m_bannedText = core::Format("You has been permanently <b>banned</b> from the game due {0} by {1}.",
                                entry.Reason, entry.BannedBy);
    accountui::SetText(BannedText, m_bannedText);
    accountui::SetActive(BannedUI, true);
}
