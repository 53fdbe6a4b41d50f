/*
 * Builds the server's settings in layers over the defaults of Config. LoadConfigFile overwrites
 * the keys found in a JSON file, ApplyEnvironment then overwrites those given as variables, and
 * ResolveConfig comes last, because it treats a still empty setting as one to derive.
 * ResolveConfig also touches the disk: it creates directories and may write a new secret key. The
 * steps report failure by returning false with a text in error, and config may be partly changed
 * by then. CheckListenSafety judges the finished result and returns its objection as text.
 */
#include "servers/backend/Config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "servers/backend/Crypto.h"
#include "servers/backend/Text.h"

namespace backend {

namespace fs = std::filesystem;
using nlohmann::json;

// Type 0 looks in weapons and type 2 in skins; other types, and indexes outside the list, give
// nullopt. With weapons {0, 250}, Price(0, 1) is 250 and Price(0, 2) is nullopt. A listed price of
// 0 is still returned, so free and not sold stay distinct.
std::optional<int64_t> PriceList::Price(int type, int64_t index) const {
    const std::vector<int64_t>* list = type == 0 ? &weapons : type == 2 ? &skins : nullptr;
    // The negative test must come before the cast to size_t below, which would turn -1 into a huge
    // index.
    if (!list || index < 0 || index >= static_cast<int64_t>(list->size())) return std::nullopt;
    return (*list)[static_cast<size_t>(index)];
}

namespace {

// An absent key leaves out as it is, which is how defaults survive. A value of the wrong JSON type
// makes get throw, and LoadConfigFile turns that into its error text.
template <typename T>
void Read(const json& j, const char* key, T& out) {
    if (j.contains(key)) out = j.at(key).get<T>();
}

// Case does not matter. On an unknown word role keeps its value, so callers must check the result.
bool ParseStaffRole(const std::string& text, StaffRole& role) {
    const std::string lower = AsciiLower(text);
    if (lower == "admin") {
        role = StaffRole::Admin;
    } else if (lower == "moderator") {
        role = StaffRole::Moderator;
    } else {
        return false;
    }
    return true;
}

// "name:role,name:role"
bool ParseStaffList(const std::string& text, std::map<std::string, StaffRole>& staff, std::string& error) {
    // Entries are merged into staff, and a repeated name takes its last role. "Ann:moderator,,bob"
    // stores ann as Moderator, skips the empty item and stores bob as Admin.
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty()) continue;
        const size_t colon = item.find(':');
        // Admin is the role of an entry without a colon; substr(0, npos) then takes the whole item
        // as the name.
        StaffRole role = StaffRole::Admin;
        const std::string name = item.substr(0, colon);
        if (colon != std::string::npos && !ParseStaffRole(item.substr(colon + 1), role)) {
            error = "unknown staff role in '" + item + "'";
            return false;
        }
        staff[AsciiLower(name)] = role;
    }
    return true;
}

// Accepts four spellings for each value in either case, and leaves out untouched on anything else.
bool ParseBool(const std::string& text, bool& out) {
    const std::string lower = AsciiLower(text);
    if (lower == "1" || lower == "true" || lower == "on" || lower == "yes") {
        out = true;
    } else if (lower == "0" || lower == "false" || lower == "off" || lower == "no") {
        out = false;
    } else {
        return false;
    }
    return true;
}

// A catalogue entry whose price is not a whole number fails the whole list: a guessed price
// would sell the item at the wrong cost.
bool ReadPrices(const fs::path& file, const char* listKey, std::vector<int64_t>& prices, std::string& error) {
    std::ifstream in(file);
    // A missing catalogue is no error: prices stays as it was, and an empty list means nothing of
    // that type is sold. The same holds below for a file that does not parse or lacks the list.
    if (!in) return true;
    // With exceptions switched off, bad JSON comes back as a discarded value instead of a throw.
    const json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains(listKey) || !j.at(listKey).is_array()) return true;
    // Prices are gathered apart from the output, so a bad entry halfway leaves the caller's list
    // unchanged.
    std::vector<int64_t> read;
    for (const auto& entry : j.at(listKey)) {
        if (!entry.is_object()) {
            error = file.string() + ": an entry of " + listKey + " is not an object";
            return false;
        }
        const auto price = entry.find("Price");
        if (price == entry.end()) {
            // The entry must still take a place, because an item is found by its position. Prices
            // 100, none, 300 become {100, 0, 300}, and the third item keeps index 2.
            read.push_back(0);
        } else if (price->is_number_integer()) {
            read.push_back(price->get<int64_t>());
        } else {
            error = file.string() + ": a Price in " + listKey + " is not a whole number";
            return false;
        }
    }
    prices = std::move(read);
    return true;
}

// Gives an empty string for a missing file, bad JSON, a missing key or a value that is not a
// string. ResolveConfig relies on this to fall through to its next default.
std::string ReadText(const fs::path& file, const char* key) {
    std::ifstream in(file);
    if (!in) return {};
    const json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains(key) || !j.at(key).is_string()) return {};
    return j.at(key).get<std::string>();
}

// nullopt means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

bool LoadConfigFile(const std::string& path, Config& config, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read config file " + path;
        return false;
    }
    const json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "config file " + path + " is not a JSON object";
        return false;
    }
    // One try block covers the type errors of all the reads. Keys are applied as they are read, so
    // after a failure the earlier ones are already in config.
    try {
        Read(j, "listen", config.listen);
        Read(j, "port", config.port);
        Read(j, "allow_insecure_public", config.allowInsecurePublic);
        Read(j, "tls_cert", config.tlsCert);
        Read(j, "tls_key", config.tlsKey);
        Read(j, "threads", config.threads);
        Read(j, "max_body", config.maxBody);
        Read(j, "max_connections", config.maxConnections);
        Read(j, "max_connections_per_address", config.maxConnectionsPerAddress);
        Read(j, "request_head_timeout_ms", config.requestHeadTimeoutMs);
        Read(j, "request_body_timeout_ms", config.requestBodyTimeoutMs);
        Read(j, "request_body_ms_per_64k", config.requestBodyMsPer64KiB);
        Read(j, "access_log", config.accessLog);
        Read(j, "public_url", config.publicUrl);
        Read(j, "data_dir", config.dataDir);
        Read(j, "database", config.database);
        Read(j, "outbox_dir", config.outboxDir);
        Read(j, "pool_size", config.poolSize);
        Read(j, "group_writers", config.groupWriters);
        Read(j, "secret_key", config.secretKey);
        Read(j, "game_version", config.gameVersion);
        Read(j, "legacy_unsigned_requests", config.legacyUnsignedRequests);
        Read(j, "initial_coins", config.initialCoins);
        Read(j, "clan_price", config.clanPrice);
        Read(j, "email_verification", config.emailVerification);
        Read(j, "multi_email", config.multiEmail);
        Read(j, "delete_empty_clans", config.deleteEmptyClans);
        Read(j, "content_dir", config.contentDir);
        Read(j, "ranking_cap", config.rankingCap);
        Read(j, "session_ttl", config.sessionTtl);
        Read(j, "reset_key_ttl", config.resetKeyTtl);
        Read(j, "reset_max_attempts", config.resetMaxAttempts);
        Read(j, "login_max_failures", config.loginMaxFailures);
        Read(j, "address_max_failures", config.addressMaxFailures);
        Read(j, "login_lockout_seconds", config.loginLockoutSeconds);
        Read(j, "login_delay_max_seconds", config.loginDelayMaxSeconds);
        Read(j, "platform_auth_key", config.platformAuthKey);
        Read(j, "platform_code_max_lifetime", config.platformCodeMaxLifetime);
        Read(j, "password_ops_limit", config.passwordOpsLimit);
        Read(j, "password_mem_limit", config.passwordMemLimit);
        Read(j, "password_hash_concurrency", config.passwordHashConcurrency);
        Read(j, "password_queue", config.passwordQueue);
        Read(j, "password_wait_ms", config.passwordWaitMs);
        // Logins are stored in lower case, as in ParseStaffList, so both sources share one entry
        // per login. Roles from the environment are applied later and replace these.
        if (j.contains("staff")) {
            for (const auto& [login, role] : j.at("staff").items()) {
                StaffRole parsed = StaffRole::Admin;
                if (!ParseStaffRole(role.get<std::string>(), parsed)) {
                    error = "unknown staff role for " + login;
                    return false;
                }
                config.staff[AsciiLower(login)] = parsed;
            }
        }
        // Each list is replaced as a whole. Giving either one with entries stops ResolveConfig
        // from reading the catalogues.
        if (j.contains("prices")) {
            const auto& prices = j.at("prices");
            Read(prices, "weapons", config.prices.weapons);
            Read(prices, "skins", config.prices.skins);
        }
    } catch (const json::exception& e) {
        error = "config file " + path + ": " + e.what();
        return false;
    }
    return true;
}

// Variables are looked up through env, so the values need not come from the real process
// environment. An unset variable keeps the current setting.
bool ApplyEnvironment(Config& config, const EnvLookup& env, std::string& error) {
    // A variable that is set but empty still counts: an empty KX_BACKEND_ACCESS_LOG replaces the
    // default "-" and turns the log off.
    auto text = [&](const char* name, std::string& out) {
        if (auto v = env(name)) out = *v;
    };
    auto flag = [&](const char* name, bool& out) {
        if (auto v = env(name); v && !ParseBool(*v, out)) {
            error = std::string(name) + " must be 0 or 1";
            return false;
        }
        return true;
    };
    // out is written only after the whole value has parsed, so a malformed number leaves the
    // setting alone.
    auto number = [&](const char* name, int64_t& out) {
        if (auto v = env(name)) {
            auto parsed = ParseInt(*v);
            if (!parsed) {
                error = std::string(name) + " must be an integer";
                return false;
            }
            out = *parsed;
        }
        return true;
    };
    text("KX_BACKEND_LISTEN", config.listen);
    text("KX_BACKEND_DATA", config.dataDir);
    text("KX_BACKEND_DB", config.database);
    text("KX_BACKEND_OUTBOX", config.outboxDir);
    text("KX_BACKEND_SECRET_KEY", config.secretKey);
    text("KX_BACKEND_GAME_VERSION", config.gameVersion);
    text("KX_BACKEND_PLATFORM_KEY", config.platformAuthKey);
    text("KX_BACKEND_TLS_CERT", config.tlsCert);
    text("KX_BACKEND_TLS_KEY", config.tlsKey);
    text("KX_BACKEND_PUBLIC_URL", config.publicUrl);
    text("KX_BACKEND_ACCESS_LOG", config.accessLog);
    // The port is held in 64 bits until its range is checked; narrowing first could turn a number
    // that is too large into a valid port.
    int64_t port = config.port;
    if (!number("KX_BACKEND_PORT", port)) return false;
    if (port < 0 || port > 65535) {
        error = "KX_BACKEND_PORT must be 0..65535";
        return false;
    }
    config.port = static_cast<int>(port);
    if (!number("KX_BACKEND_INITIAL_COINS", config.initialCoins)) return false;
    if (!number("KX_BACKEND_CLAN_PRICE", config.clanPrice)) return false;
    if (!flag("KX_BACKEND_EMAIL_VERIFICATION", config.emailVerification)) return false;
    if (!flag("KX_BACKEND_MULTI_EMAIL", config.multiEmail)) return false;
    if (!flag("KX_BACKEND_LEGACY_UNSIGNED", config.legacyUnsignedRequests)) return false;
    if (auto staff = env("KX_BACKEND_STAFF"); staff && !ParseStaffList(*staff, config.staff, error))
        return false;
    return true;
}

EnvLookup ProcessEnvironment() {
    // The value is copied into a string because the pointer from getenv can become invalid when
    // the environment changes.
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

// Checks come first, so a bad number is reported before anything is created on disk. The later
// steps depend on their order: the data directory must be known before the database, outbox and
// key paths, and the content directory before prices and version.
bool ResolveConfig(Config& config, std::string& error) {
    if (config.port < 0 || config.port > 65535) {
        error = "port must be 0..65535";
        return false;
    }
    if (config.threads < 1 || config.poolSize < 1 || config.groupWriters < 1 ||
        config.passwordHashConcurrency < 1) {
        error = "threads, pool_size, group_writers and password_hash_concurrency must be at least 1";
        return false;
    }
    // The queue length and the extra body time per 64 KiB may be 0; the other values here must be
    // at least 1.
    if (config.maxConnections < 1 || config.maxConnectionsPerAddress < 1 || config.passwordQueue < 0 ||
        config.passwordWaitMs < 1 || config.requestHeadTimeoutMs < 1 || config.requestBodyTimeoutMs < 1 ||
        config.requestBodyMsPer64KiB < 0) {
        error = "connection bounds, request timeouts and password_wait_ms must be positive";
        return false;
    }
    // Comparing the two empty() results fails exactly when one is set and the other is not.
    if (config.tlsCert.empty() != config.tlsKey.empty()) {
        error = "tls_cert and tls_key must be given together";
        return false;
    }
    // XDG_DATA_HOME comes first, then HOME, then a directory relative to the working directory. A
    // variable that is set but empty counts as unset.
    if (config.dataDir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg) {
            config.dataDir = std::string(xdg) + "/kx/backend";
        } else if (home && *home) {
            config.dataDir = std::string(home) + "/.local/share/kx/backend";
        } else {
            config.dataDir = "kx-backend-data";
        }
    }
    std::error_code ec;
    // An existing directory is not an error, so later starts pass here as well.
    fs::create_directories(config.dataDir, ec);
    if (ec) {
        error = "cannot create data directory " + config.dataDir + ": " + ec.message();
        return false;
    }
    if (config.database.empty()) config.database = (fs::path(config.dataDir) / "backend.sqlite3").string();
    if (config.outboxDir.empty()) config.outboxDir = (fs::path(config.dataDir) / "outbox").string();
    fs::create_directories(config.outboxDir, ec);
    if (ec) {
        error = "cannot create outbox " + config.outboxDir + ": " + ec.message();
        return false;
    }
    // A key given in the settings is used as it is and never written to disk. Otherwise the key
    // file keeps the generated key the same across restarts.
    if (config.secretKey.empty()) {
        const fs::path keyFile = fs::path(config.dataDir) / "secret_key";
        if (auto existing = ReadFile(keyFile)) {
            config.secretKey = CleanFreeText(*existing, 256);
        }
        // Also reached when the file exists but no text is left after CleanFreeText; the file is
        // then replaced with a new key.
        if (config.secretKey.empty()) {
            config.secretKey = RandomKey(32);
            const fs::path tmp = keyFile.string() + ".tmp";
            // Created readable by the server's user only, before the key is written into it.
            const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const std::string line = config.secretKey + "\n";
            // A failed open skips the write, and a short write counts as failure, so a partial key
            // is not moved into place.
            const bool written =
                fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
            if (fd >= 0) ::close(fd);
            if (!written) {
                error = "cannot write " + keyFile.string();
                return false;
            }
            // The temporary file is in the same directory, so the rename swaps in the complete
            // file in one step and keyFile is never seen half written.
            fs::rename(tmp, keyFile, ec);
            if (ec) {
                error = "cannot write " + keyFile.string() + ": " + ec.message();
                return false;
            }
        }
    }
    if (config.contentDir.empty()) {
        const char* content = std::getenv("KX_CONTENT");
        // KX_SOURCE_DIR must be a string literal, since it is joined to "/content" at compile
        // time.
        config.contentDir = (content && *content) ? content : KX_SOURCE_DIR "/content";
    }
    // The shop's prices and the reported version mirror the game's own catalogues.
    const fs::path assets = fs::path(config.contentDir) / "assets";
    // Both lists must be empty for the catalogues to be used. If the config names just weapons,
    // skins stays empty and Price gives nullopt for each skin.
    if (config.prices.weapons.empty() && config.prices.skins.empty()) {
        if (!ReadPrices(assets / "GameData.json", "AllWeapons", config.prices.weapons, error) ||
            !ReadPrices(assets / "PlayerSelector.json", "AllPlayers", config.prices.skins, error))
            return false;
    }
    if (config.gameVersion.empty()) config.gameVersion = ReadText(assets / "GameData.json", "GameVersion");
    if (config.gameVersion.empty()) config.gameVersion = "1.0";
    return true;
}

bool IsLoopbackAddress(const std::string& host) {
    // Compares text and resolves no names. The prefix test accepts the rest of the 127 range, such
    // as 127.0.1.1.
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string CheckListenSafety(const Config& config) {
    // Testing the certificate alone is enough after ResolveConfig, which has refused a certificate
    // without a key.
    if (IsLoopbackAddress(config.listen) || !config.tlsCert.empty()) return {};
    if (config.allowInsecurePublic) return {};
    return "listening on " + config.listen +
           " without TLS needs --allow-insecure-public (passwords would cross the network in the clear)";
}

}  // namespace backend
