/*
 * Runs the account backend as a foreground process. The callback set by RegisterBackend hands the
 * parsed flags to RunBackend, which layers the settings through BuildConfig, checks them, starts
 * the server and waits for SIGINT or SIGTERM. Bad settings end with kExitUsage, a server that does
 * not start with 1 and a requested stop with 0.
 */
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>

#include "apps/kx/Commands.h"
#include "platform/core/Log.h"
#include "servers/backend/Config.h"
#include "servers/backend/Server.h"

namespace kxapp {

namespace {

// The optionals tell a flag that was not given from one given with an empty or zero value. So
// --port 0 or an empty --access-log still overrides the file and the environment, while a missing
// flag leaves their value alone.
struct BackendFlags {
    std::string configFile;
    std::optional<std::string> listen;
    std::optional<int> port;
    std::optional<std::string> database;
    std::optional<std::string> dataDir;
    std::optional<std::string> outbox;
    std::optional<std::string> accessLog;
    std::optional<std::string> tlsCert;
    std::optional<std::string> tlsKey;
    std::optional<std::string> content;
    bool allowInsecurePublic = false;
    bool legacyUnsigned = false;
};

// Settings: file first, then the environment, then the flags.
bool BuildConfig(const BackendFlags& flags, backend::Config& config, std::string& error) {
    if (!flags.configFile.empty() && !backend::LoadConfigFile(flags.configFile, config, error)) return false;
    if (!backend::ApplyEnvironment(config, backend::ProcessEnvironment(), error)) return false;
    if (flags.listen) config.listen = *flags.listen;
    if (flags.port) config.port = *flags.port;
    if (flags.database) config.database = *flags.database;
    if (flags.dataDir) config.dataDir = *flags.dataDir;
    if (flags.outbox) config.outboxDir = *flags.outbox;
    if (flags.accessLog) config.accessLog = *flags.accessLog;
    if (flags.tlsCert) config.tlsCert = *flags.tlsCert;
    if (flags.tlsKey) config.tlsKey = *flags.tlsKey;
    if (flags.content) config.contentDir = *flags.content;
    // The two switches can only turn a setting on; leaving the flag out does not undo a true from
    // the file or the environment.
    if (flags.allowInsecurePublic) config.allowInsecurePublic = true;
    if (flags.legacyUnsigned) config.legacyUnsignedRequests = true;
    return true;
}

int RunBackend(const BackendFlags& flags) {
    backend::Config config;
    std::string error;
    if (!BuildConfig(flags, config, error)) {
        std::fprintf(stderr, "kx backend: %s\n", error.c_str());
        return kExitUsage;
    }
    // Signals are taken by sigwait below; block them before the server starts its threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask. A thread with the signals unblocked could take SIGTERM with
    // its default action, which would end the process before server.Stop() runs.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Bad settings are a usage error; failing to open storage or the port is a run-time one.
    if (!backend::ResolveConfig(config, error)) {
        std::fprintf(stderr, "kx backend: %s\n", error.c_str());
        return kExitUsage;
    }
    // The result is the reason for refusing, and empty means accepted. It is asked after
    // ResolveConfig, so it judges the settings the server will really use.
    if (const std::string unsafe = backend::CheckListenSafety(config); !unsafe.empty()) {
        std::fprintf(stderr, "kx backend: %s\n", unsafe.c_str());
        return kExitUsage;
    }
    backend::Server server;
    if (!server.Start(config)) {
        std::fprintf(stderr, "kx backend: %s\n", server.Error().c_str());
        return 1;
    }
    std::printf("kx backend: serving on %s\n", server.BaseUrl().c_str());
    // Output to a pipe is buffered in full, so without the flush a parent process waiting for the
    // address would not see this line while the server runs.
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    core::LogMessage("backend: stopping");
    server.Stop();
    return 0;
}

}  // namespace

void RegisterBackend(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand("backend", "Run the account backend (HTTP, SQLite or PostgreSQL)");
    // The parser keeps references to these fields and writes them after this function has
    // returned. The callback's copy of the pointer keeps them alive until then.
    auto flags = std::make_shared<BackendFlags>();
    cmd->add_option("--config", flags->configFile, "JSON config file (see config/backend.sample.json)")
        ->check(CLI::ExistingFile);
    cmd->add_option("--listen", flags->listen, "Address to listen on (default 127.0.0.1)");
    cmd->add_option("--port", flags->port, "Port (default 8080; 0 picks a free one)")
        ->check(CLI::Range(0, 65535));
    cmd->add_option("--db", flags->database, "SQLite file or postgresql://user@host:port/db URL");
    cmd->add_option("--data", flags->dataDir, "Data directory (secret key, default database, outbox)");
    cmd->add_option("--outbox", flags->outbox, "Directory the e-mails are written to");
    cmd->add_option("--access-log", flags->accessLog, "Access log file ('-' for stderr, '' for none)");
    cmd->add_option("--tls-cert", flags->tlsCert, "Certificate (PEM) to serve HTTPS")
        ->check(CLI::ExistingFile);
    cmd->add_option("--tls-key", flags->tlsKey, "Private key (PEM) to serve HTTPS")->check(CLI::ExistingFile);
    cmd->add_option("--content", flags->content, "Content directory whose assets give the shop prices");
    cmd->add_flag("--allow-insecure-public", flags->allowInsecurePublic,
                  "Allow listening beyond loopback without TLS");
    cmd->add_flag("--legacy-unsigned-requests", flags->legacyUnsigned,
                  "Accept requests without a session (old clients)");
    // exitCode is held by reference, so the caller's variable must outlive the parsing.
    cmd->callback([flags, &exitCode] { exitCode = RunBackend(*flags); });
}

}  // namespace kxapp
