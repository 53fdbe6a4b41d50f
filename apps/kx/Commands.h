#pragma once
// Each subcommand of kx lives in its own file and registers itself on the app.
namespace CLI {
class App;
}

namespace kxapp {

// Exit code for bad flags and bad configuration.
inline constexpr int kExitUsage = 2;

void RegisterPlay(CLI::App& app, int& exitCode);
void RegisterBackend(CLI::App& app, int& exitCode);
void RegisterRooms(CLI::App& app, int& exitCode);
void RegisterClient(CLI::App& app, int& exitCode);

}  // namespace kxapp
