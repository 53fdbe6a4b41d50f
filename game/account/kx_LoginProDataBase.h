#pragma once
// The backend settings record: base address, shared request key, script names and the
// switches of the account features. Loaded by the engine as the data asset "LoginDataBasePro";
// the base address and the request key are deployment settings and have no built-in value.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace http {
class Form;
class Request;
}  // namespace http

enum class URLType : int {
    Login = 0,
    Register = 1,
    DataBase = 2,
    Ranking = 3,
    Init = 4,
    BanList = 5,
    Ban = 6,
    ResetPassword = 7,
    ChangePassword = 8,
    RequestUser = 9,
    Support = 10,
    Creator = 11,
    Clans = 12,
    Shop = 13,
};

// Where this installation's backend is and the key it shares with it. Set by the application from
// its configuration or command-line flags; without them, KX_PHP_HOST_PATH and KX_SECRET_KEY from
// the environment. Never part of the shipped content.
struct AccountDeployment {
    std::string PhpHostPath;
    std::string SecretKey;
};

class kx_LoginProDataBase {
public:
    // Base of the script addresses; the script name and ".php" are appended as they are, so it
    // ends with "/".
    std::string PhpHostPath;
    // Mixed into every request hash; identical on client and server.
    std::string SecretKey;
    // Scene loaded after sign-in or guest play.
    std::string OnLoginLoadLevel = "NextLevelName";
    // Compare the backend's version string with ours at start.
    bool CheckGameVersion = true;
    // Load OnLoginLoadLevel right after sign-in instead of showing the welcome panel.
    bool AutomaticallyLoadScene = false;
    // Check the account name against the downloaded ban list after sign-in.
    bool DetectBan = true;
    // Registration asks for an e-mail address and new accounts are activated from it.
    bool RequiredEmailVerification = true;
    // Sent with a registration: the server may accept several accounts per e-mail address.
    bool CanRegisterSameEmail = false;
    // Ask the backend periodically whether the signed-in account was banned.
    bool BanComprobationInMid = true;
    // The profile panel offers a nick-name change.
    bool PlayerCanChangeNick = true;
    // A lobby or clan screen opened without a backend client object loads "Login" instead.
    bool ForceLoginScene = true;
    // Minimum password length in characters (registration, password change).
    int MinPasswordLenght = 5;
    // Seconds between two periodic ban checks.
    int CheckBanEach = 10;
    // Reject nick names that contain a filtered word.
    bool FilterUserNames = true;
    // Coins that founding a clan costs.
    int CreateClanPrice = 1500;
    // A clan whose last member leaves is deleted.
    bool DeleteEmptyClans = true;

    // Script names, one per URLType.
    std::string LoginPhp = "kx_Login";
    std::string RegisterPhp = "kx_Register";
    std::string DataBasePhp = "kx_DataBase";
    std::string RankingPhp = "kx_Ranking";
    std::string InitPhp = "kx_Init";
    std::string BanListPhp = "kx_BanList";
    std::string BanPhp = "kx_Ban";
    std::string ResetPassword = "kx_ResetPassword";
    std::string ChangePassword = "kx_ChangePassword";
    std::string RequestUser = "kx_RequestUser";
    std::string SupportPhp = "kx_Support";
    std::string DataBaseCreator = "kx_DatabaseCreator";
    std::string ClanPhp = "kx_Clan";
    std::string ShopPhp = "kx_Shop";

    // Lower-case words a nick name may not contain; the list is content of the shipped asset.
    std::vector<std::string> UserNameFilters;

    // The current world's record: the asset loaded on first use with the deployment settings
    // applied; nullptr (logged once) when the asset is missing.
    static kx_LoginProDataBase* Instance();
    static std::shared_ptr<kx_LoginProDataBase> InstanceShared();
    // For the current world; applied to a record already loaded as well.
    static void SetDeployment(AccountDeployment deployment);

    // PhpHostPath + script name + ".php"; nothing, with an error line, when PhpHostPath is empty or
    // the address is not a well-formed absolute URI (a request to it would go to a host named
    // after the script).
    std::optional<std::string> GetUrl(URLType type) const;
    // The script's request on the current world's HTTP client. Without an address nothing is sent:
    // the request is done at once as a network failure.
    std::shared_ptr<http::Request> Post(URLType type, const http::Form& form) const;
    std::shared_ptr<http::Request> Get(URLType type) const;
    // True when the nick name contains a filtered word, ignoring case.
    bool FilterName(const std::string& userName) const;
};
