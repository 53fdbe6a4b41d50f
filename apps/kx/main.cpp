/*
 * Entry point: registers the subcommands, requires exactly one, and returns the code its callback
 * stores while the arguments are parsed.
 */
#include <CLI/CLI.hpp>
#include <cstdio>

#include "apps/kx/Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"kx: a multiplayer first-person shooter with its own servers"};
    app.require_subcommand(1);
    int exitCode = 0;
    kxapp::RegisterPlay(app, exitCode);
    kxapp::RegisterBackend(app, exitCode);
    kxapp::RegisterRooms(app, exitCode);
    kxapp::RegisterClient(app, exitCode);
    // Help requests derive from ParseError, so they are caught first; otherwise asking for help
    // would count as an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // One line and the usage exit code, whatever CLI11 would have printed.
        std::fprintf(stderr, "kx: %s\n", e.what());
        return kxapp::kExitUsage;
    }
    return exitCode;
}
