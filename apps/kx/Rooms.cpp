/*
 * Defines the rooms command, which runs the UDP room server until it is interrupted. RunRooms
 * checks the flags, copies them into the server's settings, blocks the stop signals, starts the
 * server and then sleeps until one of them arrives. It then stops the server and prints its
 * traffic totals.
 */
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/kx/Commands.h"
#include "platform/net/udp/UdpClientTransport.h"
#include "servers/rooms/RoomServer.h"

namespace kxapp {

namespace {

// Raw flag values, kept signed so that a negative number can be recognised and refused before it
// is converted to a size.
struct RoomsFlags {
    std::string listen = "127.0.0.1:" + std::to_string(rooms::kDefaultPort);
    std::string appVersion;
    double idleTimeout = 10.0;
    int maxClients = 4000;
    int maxClientsPerAddress = 32;
    double memoryBudgetMiB = 0;  // 0: a quarter of the memory
};

int RunRooms(const RoomsFlags& flags) {
    rooms::RoomServerSettings settings;
    if (!net::ParseHostPort(flags.listen, settings.host, settings.port, true)) {
        std::fprintf(stderr, "kx rooms: --listen wants HOST:PORT, got '%s'\n", flags.listen.c_str());
        return kExitUsage;
    }
    // Must come before the size_t casts below, where -1 would turn into a huge limit.
    if (flags.idleTimeout <= 0 || flags.maxClients <= 0 || flags.maxClientsPerAddress <= 0) {
        std::fprintf(
            stderr,
            "kx rooms: --idle-timeout, --max-clients and --max-clients-per-address must be positive\n");
        return kExitUsage;
    }
    // Zero passes as the request for the default budget; 0.5 is refused, and 1 becomes 1048576
    // bytes.
    if (flags.memoryBudgetMiB < 0 || (flags.memoryBudgetMiB > 0 && flags.memoryBudgetMiB < 1)) {
        std::fprintf(stderr, "kx rooms: --memory-budget wants at least 1 MiB (0: a quarter of the memory)\n");
        return kExitUsage;
    }
    settings.appVersion = flags.appVersion;
    settings.idleTimeout = flags.idleTimeout;
    settings.maxPeers = static_cast<size_t>(flags.maxClients);
    settings.maxPeersPerAddress = static_cast<size_t>(flags.maxClientsPerAddress);
    settings.maxHeldBytes = static_cast<size_t>(flags.memoryBudgetMiB * 1024 * 1024);

    // Signals are taken by sigwait below; block them before the server starts its thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit the mask of the thread that creates them. A server thread left unblocked
    // could receive SIGINT or SIGTERM, whose default action ends the process without the stop and
    // the totals below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    rooms::RoomServer server(settings);
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "kx rooms: %s\n", error.c_str());
        return 1;
    }
    // The port is asked of the server because a requested port 0 is resolved only when it starts.
    std::printf(
        "kx rooms: listening on %s:%u (%s)\n", settings.host.c_str(), server.Port(),
        settings.appVersion.empty() ? "any app version" : ("app version " + settings.appVersion).c_str());
    // Output to a pipe or file is buffered, so without the flush a waiting script would not see
    // this line while the process sleeps.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    server.Stop();
    net::ServiceStats stats = server.Stats();
    // uint64_t is not the same type on all platforms, so the values are cast to match %llu.
    auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::printf(
        "kx rooms: stopped; %llu messages in, %llu out, %llu malformed, %llu forbidden, %llu dropped, "
        "%llu refused for memory, %llu connections closed for abuse\n",
        n(stats.received), n(stats.sent), n(stats.malformed), n(stats.forbidden), n(stats.dropped),
        n(stats.overBudget), n(stats.closedForAbuse));
    return 0;
}

}  // namespace

void RegisterRooms(CLI::App& app, int& exitCode) {
    // Shared with the callback, because CLI11 writes the fields and runs the command after this
    // function has returned.
    auto flags = std::make_shared<RoomsFlags>();
    CLI::App* cmd = app.add_subcommand("rooms", "Run the room server (UDP) until interrupted");
    cmd->add_option("--listen", flags->listen, "Address and port to serve, HOST:PORT (port 0: any free one)")
        ->capture_default_str();
    cmd->add_option("--app-version", flags->appVersion,
                    "Serve only clients of this app version (default: any)");
    cmd->add_option("--idle-timeout", flags->idleTimeout, "Seconds of silence before a client is dropped")
        ->capture_default_str();
    cmd->add_option("--max-clients", flags->maxClients, "Connections served at once")->capture_default_str();
    cmd->add_option("--max-clients-per-address", flags->maxClientsPerAddress,
                    "Connections from one IP address at once")
        ->capture_default_str();
    cmd->add_option("--memory-budget", flags->memoryBudgetMiB,
                    "MiB held for joiners in all rooms (buffered calls, objects, join state); 0: a quarter "
                    "of the memory")
        ->capture_default_str();
    cmd->callback([flags, &exitCode] { exitCode = RunRooms(*flags); });
}

}  // namespace kxapp
