#pragma once
// The ban gate of the sign-in screen: downloads the ban list, blocks banned accounts and addresses,
// and decides when guest play is offered.
#include <string>
#include <vector>

#include "game/account/AccountUi.h"
#include "platform/engine/Component.h"
#include "platform/engine/Task.h"

class kx_LoginPro;

struct BanUserInfo {
    std::string User;  // login name
    std::string Reason;
    std::string IP;
    std::string BannedBy;
};

class kx_BanSystem : public eng::Behaviour {
public:
    accountui::Widget CheckingBanUI;
    accountui::Widget BannedUI;
    accountui::Widget BannedText;
    std::vector<BanUserInfo> BanList;
    eng::Ref<kx_LoginPro> Login;

    void Start() override;
    void Process();
    bool CheckBanAccount(const std::string& username);
    void CheckBan();
    void OnBan(size_t index);

    const std::string& BannedMessage() const { return m_bannedText; }
    bool ListExamined() const { return m_examined; }

    // "result" replies: every non-empty line without "result" is "User|Reason|IP|BannedBy".
    static std::vector<BanUserInfo> ParseBanList(std::string_view reply);

private:
    eng::Task BanListTask();
    std::string m_bannedText;
    bool m_examined = false;
};
