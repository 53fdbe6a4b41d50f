#pragma once
// Our own platform player-account service, standing in for a phone platform's: it is configured with
// the player's id, display name and e-mail, authenticates (or fails, on request) a frame later, and
// issues the server authorisation code that the account backend verifies: "<expiry>.<hex
// HMAC-SHA256(key, playerId|expiry)>" under a key shared with the backend's configuration.
// One service per world; the code is a secret and never reaches a log line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {
class World;
}

struct PlatformPlayer {
    std::string id;
    std::string displayName;
    std::string email;
};

struct PlatformSignInConfig {
    PlatformPlayer player;
    std::string authKey;         // shared with the backend; empty: no code can be issued
    bool succeed = true;         // false: every authentication fails
    int64_t codeLifetime = 300;  // seconds an issued code stays valid
};

// What the game asks of the service before it activates it.
struct PlatformSignInRequest {
    std::string scope;  // OAuth scope, "profile"
    bool requestEmail = false;
    bool requestServerAuthCode = false;
    bool forceRefresh = false;
    bool debugLog = false;
};

class PlatformSignInService {
public:
    // The current world's service.
    static PlatformSignInService& Current();
    static PlatformSignInService& Of(eng::World& world);

    // Set by the application or a test: who the platform says the player is.
    void Configure(PlatformSignInConfig config);
    // The game's set-up; the last activated request is the one in force.
    void Activate(PlatformSignInRequest request);
    bool IsActive() const { return m_active; }
    const PlatformSignInRequest& Request() const { return m_request; }

    // Completes on a later frame with a success flag. Fails when the service was not activated, is
    // set to fail, or has no player id.
    void Authenticate(std::function<void(bool)> onDone);
    bool IsAuthenticated() const { return m_authenticated; }
    void SignOut() { m_authenticated = false; }

    const std::string& PlayerId() const { return m_config.player.id; }
    const std::string& DisplayName() const { return m_config.player.displayName; }
    const std::string& Email() const { return m_config.player.email; }
    // A fresh code for the signed-in player; empty when not authenticated, not asked for at
    // activation, or without a key.
    std::string GetServerAuthCode() const;
    int Authentications() const { return m_authentications; }

    // The code for a player at an expiry time (seconds since the epoch).
    static std::string MakeAuthCode(const std::string& key, const std::string& playerId, int64_t expiresAt);

private:
    friend class PlatformSignInSystem;
    void Complete();

    PlatformSignInConfig m_config;
    PlatformSignInRequest m_request;
    bool m_active = false;
    bool m_authenticated = false;
    int m_authentications = 0;
    std::vector<std::function<void(bool)>> m_pending;
};
