#pragma once
// The sign-in road of `kx play`: the account backend in-process on SQLite under the profile's data
// directory, and the "Login" scene played by the autopilot as the user. The first run registers the
// profile's account through the registration form; later runs sign in with the remembered name;
// the guest road skips the account. Ends when the scene after sign-in ("MainMenu") is loaded.
//
//   kxapp::AccountRoad road({.dataDir = dir, .contentRoot = content, .guest = guest, .profile = name});
//   if (!road.StartBackend(std::cerr)) return 1;   // before the world: it outlives the world's requests
//   eng::World world(options);                    // with kxapp::MakeGameRegistry()
//   eng::WorldScope scope(world);
//   if (!road.Play(world, std::cout)) return 1;   // prints the signed-in totals
//   ... the lobby and the match continue in `world` ...
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

namespace eng {
class World;
}
namespace backend {
class Server;
}

namespace kxapp {

struct AccountRoadOptions {
    std::filesystem::path dataDir;      // the profile's data; the backend keeps its files in backend/
    std::filesystem::path contentRoot;  // for the backend's price list; empty: the shipped content
    bool guest = false;
    std::string profile = "default";  // names the profile's account
    double maxRealSeconds = 60;       // the road gives up after this much wall-clock time
};

class AccountRoad {
public:
    explicit AccountRoad(AccountRoadOptions options);
    ~AccountRoad();  // stops the backend

    // Starts the backend on 127.0.0.1 (a free port). False with one line on `err` on failure.
    bool StartBackend(std::ostream& err);
    // Points the world's account settings at the backend, makes the autopilot its input driver,
    // loads the build list's first scene and steps the world until the next scene is loaded. Prints
    // the outcome and the stored totals; false (with the reason) when the road did not get through.
    bool Play(eng::World& world, std::ostream& out);

    std::string BaseUrl() const;

private:
    AccountRoadOptions m_options;
    std::unique_ptr<backend::Server> m_server;
};

// The profile's account name: letters and digits of the profile, at most 15 characters.
std::string ProfileLoginName(const std::string& profile);

}  // namespace kxapp
