/*
 * Queues authentication requests and settles them together once the frame's Update is over,
 * through a world system that owns the service. The result depends on the configuration and the
 * activation in force at that moment. Only a successful result allows authorisation codes, which
 * are signed on demand with the shared key and are not stored.
 */
#include "game/account/PlatformSignIn.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>

#include "platform/core/Log.h"
#include "platform/engine/World.h"

// Completes pending authentications after the frame's Update, so that the caller's callback never
// runs inside the call that asked for it (as with a real platform service).
class PlatformSignInSystem final : public eng::WorldSystem {
public:
    void OnAfterUpdate() override {
        // One call settles the whole queue, so frames without a request cost only this check.
        if (!service.m_pending.empty()) service.Complete();
    }
    PlatformSignInService service;
};

PlatformSignInService& PlatformSignInService::Of(eng::World& world) {
    return world.GetOrAddSystem<PlatformSignInSystem>().service;
}

PlatformSignInService& PlatformSignInService::Current() {
    return Of(eng::World::Current());
}

void PlatformSignInService::Configure(PlatformSignInConfig config) {
    m_config = std::move(config);
    // A sign-in made under the old configuration must not carry over to another player; the
    // activation, however, stays in force.
    m_authenticated = false;
}

void PlatformSignInService::Activate(PlatformSignInRequest request) {
    m_request = std::move(request);
    m_active = true;
    if (m_request.debugLog) core::LogMessage("Platform sign-in: activated with scope " + m_request.scope);
}

void PlatformSignInService::Authenticate(std::function<void(bool)> onDone) {
    m_pending.push_back(std::move(onDone));
}

void PlatformSignInService::Complete() {
    // Counts completed rounds rather than callers: two Authenticate calls in one frame add one.
    ++m_authentications;
    // Evaluated at completion, so an Activate made after Authenticate but within the same frame
    // still counts.
    m_authenticated = m_active && m_config.succeed && !m_config.player.id.empty();
    if (m_request.debugLog)
        core::LogMessage(m_authenticated ? "Platform sign-in: player authenticated"
                                         : "Platform sign-in: authentication failed");
    // The queue is moved out before any callback runs. A callback may call Authenticate again; its
    // request then joins the emptied member list for a later round, instead of changing the vector
    // being looped over.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& callback : pending)
        if (callback) callback(m_authenticated);
}

std::string PlatformSignInService::GetServerAuthCode() const {
    if (!m_authenticated || !m_request.requestServerAuthCode || m_config.authKey.empty()) return {};
    // The expiry is absolute: at time 1000 with a lifetime of 300 the code carries 1300. Each call
    // computes a new one.
    return MakeAuthCode(m_config.authKey, m_config.player.id,
                        static_cast<int64_t>(std::time(nullptr)) + m_config.codeLifetime);
}

std::string PlatformSignInService::MakeAuthCode(const std::string& key, const std::string& playerId,
                                                int64_t expiresAt) {
    // The expiry is part of the signed message and also travels in clear in front of the code, so
    // a verifier can rebuild the message, and an altered expiry no longer matches the signature.
    const std::string message = playerId + "|" + std::to_string(expiresAt);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length)) {
        core::LogError("Platform sign-in: the crypto library refused the code");
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string code = std::to_string(expiresAt) + ".";
    // SHA-256 yields 32 bytes, hence 64 digits. The high half goes first: byte 0xAF becomes "af".
    for (unsigned int i = 0; i < length; ++i) {
        code += kHex[mac[i] >> 4];
        code += kHex[mac[i] & 15];
    }
    return code;
}
