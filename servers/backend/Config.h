#pragma once
// Backend settings. They come from a JSON file and/or KX_BACKEND_* environment variables
// (the environment wins), never from source; the sample lives in config/backend.sample.json.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace backend {

enum class StaffRole { Admin = 1, Moderator = 2 };

struct PriceList {
    std::vector<int64_t> weapons;  // price by weapon index; <= 0 is free
    std::vector<int64_t> skins;    // price by skin index
    // Price of item (type, index); nullopt when the item is not sold.
    std::optional<int64_t> Price(int type, int64_t index) const;
};

struct Config {
    // Network
    std::string listen = "127.0.0.1";
    int port = 8080;                   // 0 picks a free port
    bool allowInsecurePublic = false;  // needed to listen beyond loopback without TLS
    std::string tlsCert;
    std::string tlsKey;
    int threads = 32;  // workers for requests that hash no password
    size_t maxBody = 64 * 1024;
    int maxConnections = 4096;             // at once, capped by the descriptor limit
    int maxConnectionsPerAddress = 64;     // at once from one client address
    int64_t requestHeadTimeoutMs = 10000;  // a request's head must arrive within this
    int64_t requestBodyTimeoutMs = 10000;  // and its body within this after the head,
    int64_t requestBodyMsPer64KiB = 1000;  // plus this per 64 KiB declared
    std::string accessLog = "-";           // "-" stderr, "" off, else a file path
    std::string publicUrl;                 // base of links in e-mails; empty: derived from listen/port

    // Storage and files
    std::string dataDir;    // secret key, default database, outbox
    std::string database;   // SQLite path or postgresql:// URL; empty: <dataDir>/backend.sqlite3
    std::string outboxDir;  // empty: <dataDir>/outbox
    size_t poolSize = 8;
    size_t groupWriters = 16;  // PostgreSQL connections that group-commit writes (SQLite: one)

    // Protocol
    std::string secretKey;    // empty: read or generated in <dataDir>/secret_key
    std::string gameVersion;  // empty: GameVersion of the content's GameData, else "1.0"
    bool legacyUnsignedRequests = false;

    // Accounts and economy
    int64_t initialCoins = 1000;
    int64_t clanPrice = 1500;
    bool emailVerification = true;
    bool multiEmail = false;
    bool deleteEmptyClans = true;
    std::map<std::string, StaffRole> staff;  // login -> role, applied at start and at registration
    PriceList prices;
    std::string contentDir;  // when set and prices are empty, prices are read from its assets
    int rankingCap = 100;
    int clanMemberLimit = 20;

    // Security
    int64_t sessionTtl = 24 * 3600;
    int64_t resetKeyTtl = 3600;
    int resetMaxAttempts = 5;
    int loginMaxFailures = 5;           // per account and address: that pair is then locked out; per
                                        // account from all addresses: then each failure doubles a delay
    int addressMaxFailures = 20;        // per address on all accounts: then likewise delayed
    int64_t loginLockoutSeconds = 900;  // the window failures are counted in, and the pair lockout
    int64_t loginDelayMaxSeconds = 5;   // cap of the doubling delay
    std::string platformAuthKey;        // empty: platform sign-in is refused
    int64_t platformCodeMaxLifetime = 600;
    unsigned long long passwordOpsLimit = 2;
    size_t passwordMemLimit = 64ull * 1024 * 1024;
    int passwordHashConcurrency = 4;  // Argon2id runs at once, bounds memory
    int passwordQueue = 64;           // requests that hash may wait for a free hasher...
    int64_t passwordWaitMs = 500;     // ...this long; beyond either they are answered "busy"
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// Reads a JSON config file into config (only the keys present change). False + error on failure.
bool LoadConfigFile(const std::string& path, Config& config, std::string& error);
// Applies KX_BACKEND_* variables. False + error on a malformed value.
bool ApplyEnvironment(Config& config, const EnvLookup& env, std::string& error);
// The process environment.
EnvLookup ProcessEnvironment();

// Fills defaults that depend on other settings: data dir, database, outbox, secret key
// (created with 0600 when missing), prices from content. False + error on failure.
bool ResolveConfig(Config& config, std::string& error);

// Why the listen settings are unsafe, or empty when they are fine.
std::string CheckListenSafety(const Config& config);
bool IsLoopbackAddress(const std::string& host);

}  // namespace backend
