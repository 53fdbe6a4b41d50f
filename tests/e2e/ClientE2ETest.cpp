// The whole road with real processes on loopback: `kx backend`, `kx rooms` and three `kx client`
// peers (two accounts, one guest) play a short TDM match to its end. Every client's report tells
// the same scoreboard by actor, each is back in the lobby, and the backend holds what was saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "servers/backend/Storage.h"
#include "tests/support/BackendProcess.h"
#include "tests/support/RoomsProcess.h"

namespace {

// One spawned process. `pid` stays positive until the process is reaped and is then -1, which is
// how WaitAll knows what is still running. `exitCode` stays -1 when the process never ended by
// itself, so a comparison with 0 or 2 fails for it.
struct Child {
    pid_t pid = -1;
    std::filesystem::path output;
    int exitCode = -1;
};

Child Spawn(const std::vector<std::string>& args, const std::filesystem::path& output) {
    Child child{.output = output};
    std::vector<std::string> all{KX_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    // execv wants mutable, null-terminated pointers. They point into the strings of `all`, so
    // `all` must neither change nor go out of scope before the exec. The array is built before
    // fork, which leaves little for the new process to do.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    child.pid = ::fork();
    // Only the new process enters this branch. Both of its streams go to one file, so the test
    // reads them as one text. `_exit(127)` is reached only when execv fails; unlike `exit` it runs
    // no atexit handlers and flushes no stdio buffers copied from the test process.
    if (child.pid == 0) {
        FILE* out = std::fopen(output.c_str(), "w");
        if (out) {
            ::dup2(::fileno(out), STDOUT_FILENO);
            ::dup2(::fileno(out), STDERR_FILENO);
        }
        ::execv(KX_BINARY, argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits for every child until `seconds` have passed; the ones still running are killed.
void WaitAll(std::vector<Child>& children, double seconds) {
    // One deadline for the whole group, not one per child. The steady clock keeps it unaffected by
    // changes of the system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    size_t left = children.size();
    while (left > 0 && std::chrono::steady_clock::now() < deadline) {
        for (Child& c : children) {
            int status = 0;
            // With WNOHANG, waitpid returns 0 for a child that still runs, so one slow child does
            // not keep the others from being collected. The `pid > 0` test matters as well: -1
            // would make waitpid take any child of this process.
            if (c.pid > 0 && ::waitpid(c.pid, &status, WNOHANG) == c.pid) {
                // A death by signal is folded into the exit code as shells do it: signal 11 gives
                // 139. A crash therefore cannot pass for a normal 0 or 2.
                c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                c.pid = -1;
                --left;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // What is left has run past the deadline. The blocking waitpid after SIGKILL reaps it, so no
    // zombie remains, and `exitCode` keeps its -1.
    for (Child& c : children) {
        if (c.pid <= 0) continue;
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, nullptr, 0);
        c.pid = -1;
    }
}

// A file that cannot be opened gives an empty string, not an error, so the caller's search for a
// text in it is what fails.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ClientE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters in place, so the pattern has to be a
        // mutable string and is the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::create_directories(dir / "backend");
    }
    void TearDown() override {
        std::error_code ec;
        // After a failure the directory stays, with the output and reports of the processes. The
        // error_code overload keeps a failed removal from throwing out of TearDown.
        if (!HasFailure()) std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

TEST_F(ClientE2E, ThreeClientsPlayATeamMatchAgreeOnItAndTheBackendKeepsTheTotals) {
    kxtest::BackendProcess backend(KX_BINARY, dir / "backend");
    // `rfind(prefix, 0)` can match only at position 0, which makes this a "starts with" test.
    ASSERT_EQ(backend.Url().rfind("http://127.0.0.1:", 0), 0u) << backend.Url();
    kxtest::RoomsProcess rooms(KX_BINARY, "1.0");  // the game's version, which the lobby connects with
    ASSERT_NE(rooms.Port(), 0) << rooms.Banner();
    std::ofstream(dir / "password") << "correct horse 7\n";

    // `name` doubles as the login in the SQL query below and as the base name of the peer's data
    // directory, report and output file.
    struct Peer {
        std::string name;
        std::vector<std::string> flags;
    };
    // The order matters further down: indexes 0 and 1 are the accounts, index 2 is the guest. The
    // three are spawned one after another with no wait, so a joiner may be running before ann has
    // created the room.
    const std::vector<Peer> peers = {
        {"ann",
         {"--user", "ann", "--create", "Arena", "--mode", "TDM", "--round-time", "45", "--max-ping", "1000"}},
        {"bob", {"--user", "bob", "--join", "Arena"}},
        {"cid", {"--guest", "--nick", "Cid", "--join", "Arena"}},
    };
    std::vector<Child> children;
    for (const Peer& p : peers) {
        std::vector<std::string> args{"client",
                                      "--rooms",
                                      "127.0.0.1:" + std::to_string(rooms.Port()),
                                      "--backend",
                                      backend.Url(),
                                      "--key-file",
                                      backend.KeyFile().string(),
                                      "--data",
                                      (dir / p.name).string(),
                                      "--report",
                                      (dir / (p.name + ".json")).string(),
                                      "--time",
                                      "150"};
        // This looks at the first flag, so `--user` has to stay in front in the table; the guest
        // gets no password file.
        if (p.flags.front() == "--user")
            args.insert(args.end(), {"--password-file", (dir / "password").string()});
        args.insert(args.end(), p.flags.begin(), p.flags.end());
        children.push_back(Spawn(args, dir / (p.name + ".out")));
    }
    WaitAll(children, 180);

    std::vector<nlohmann::json> reports;
    for (size_t i = 0; i < peers.size(); ++i) {
        const std::string out = ReadFile(children[i].output);
        // ASSERT, since the report parsed below is worth reading only after a clean exit; an empty
        // report would make the parser throw.
        ASSERT_EQ(children[i].exitCode, 0) << peers[i].name << "\n" << out;
        EXPECT_NE(out.find("match Playing"), std::string::npos) << out;
        EXPECT_NE(out.find("Match on Harbor (TDM), 3 players"), std::string::npos) << out;
        EXPECT_NE(out.find("kx client: back in the lobby"), std::string::npos) << out;
        EXPECT_EQ(out.find("correct horse"), std::string::npos) << "the password never shows";
        reports.push_back(nlohmann::json::parse(ReadFile(dir / (peers[i].name + ".json"))));
        EXPECT_EQ(reports.back()["room"], "Arena");
        EXPECT_TRUE(reports.back()["backInLobby"].get<bool>());
    }
    EXPECT_NE(ReadFile(children[0].output).find("a new account registered through the form"),
              std::string::npos);

    // One match: three different actors, and the same final scoreboard in every client.
    std::set<int> actors;
    for (const auto& r : reports) actors.insert(r["actor"].get<int>());
    EXPECT_EQ(actors.size(), 3u);
    // Two comparisons against the first report are enough for all three, as equality carries over.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i]["scoreboard"], reports[0]["scoreboard"]) << peers[i].name;
        EXPECT_EQ(reports[i]["players"], reports[0]["players"]) << peers[i].name;
        EXPECT_EQ(reports[i]["winner"], reports[0]["winner"]) << peers[i].name;
    }
    ASSERT_EQ(reports[0]["players"].size(), 3u);
    // Indexed by actor so that each account's own row can be found again when its saved totals are
    // checked.
    std::map<int, nlohmann::json> byActor;
    std::set<std::string> teams;
    for (const auto& p : reports[0]["players"]) {
        byActor[p["actor"].get<int>()] = p;
        teams.insert(p["team"].get<std::string>());
    }
    // The set drops repeats: three players in two teams pass as long as neither team is empty.
    EXPECT_EQ(teams, (std::set<std::string>{"Delta", "Recon"}));
    const std::vector<std::string> states = [&] {
        std::vector<std::string> s;
        for (const auto& st : reports[0]["states"]) s.push_back(st["state"]);
        return s;
    }();
    EXPECT_NE(std::find(states.begin(), states.end(), "Finishing"), states.end())
        << "the round ran to its end";

    // What the two accounts saved is what the backend holds, and it is their match.
    EXPECT_FALSE(reports[2].contains("saved")) << "a guest saves nothing";
    // The backend is stopped before its database file is opened here, so the rows are read after
    // it has ended, with no second process writing to them.
    ASSERT_EQ(backend.Stop(), 0);
    std::string error;
    auto storage = backend::Storage::Open(backend.Database().string(), {}, error);
    ASSERT_TRUE(storage) << error;
    auto lease = storage->Acquire();
    for (size_t i = 0; i < 2; ++i) {
        // `reports` is not const, so a missing "saved" key yields a null value here, and the
        // is_object check turns that into a clear failure.
        const nlohmann::json& saved = reports[i]["saved"];
        ASSERT_TRUE(saved.is_object()) << peers[i].name;
        backend::SqlResult row =
            lease->Run("SELECT kills, deaths, score, coins FROM accounts WHERE login = ?", {peers[i].name});
        ASSERT_EQ(row.rows.size(), 1u) << peers[i].name;
        EXPECT_EQ(row.rows[0].Int(0), saved["kills"].get<int64_t>()) << peers[i].name;
        EXPECT_EQ(row.rows[0].Int(1), saved["deaths"].get<int64_t>()) << peers[i].name;
        EXPECT_EQ(row.rows[0].Int(2), saved["score"].get<int64_t>()) << peers[i].name;
        EXPECT_EQ(row.rows[0].Int(3), saved["coins"].get<int64_t>()) << peers[i].name;
        // A new account's totals are this match's own.
        const nlohmann::json& mine = byActor[reports[i]["actor"].get<int>()];
        // This closes the circle: the database equals the client's "saved" block, and that block
        // equals the player's row on the scoreboard.
        EXPECT_EQ(saved["kills"], mine["kills"]) << peers[i].name;
        EXPECT_EQ(saved["deaths"], mine["deaths"]) << peers[i].name;
    }
    EXPECT_EQ(rooms.Stop(), 0);
}

TEST_F(ClientE2E, BadFlagsGiveOneLineAndExitTwo) {
    std::ofstream(dir / "password") << "secret\n";
    std::ofstream(dir / "empty") << "";
    std::ofstream(dir / "key") << "k\n";
    // A command line that lacks just the choice between guest and user. Most cases append to it,
    // so that the message can be tied to what was added or left out.
    const std::string ok =
        "client --rooms 127.0.0.1:5056 --backend http://127.0.0.1:8080/ --key-file " + (dir / "key").string();
    const std::string pw = " --password-file " + (dir / "password").string();
    struct Case {
        std::string args;
        std::string fragment;
    };
    const Case cases[] = {
        {"client --backend http://127.0.0.1:8080/ --guest", "--rooms"},
        {"client --rooms nowhere --backend http://127.0.0.1:8080/ --guest --key-file " +
             (dir / "key").string(),
         "HOST:PORT"},
        {"client --rooms 127.0.0.1:5056 --backend ftp://x/ --guest --key-file " + (dir / "key").string(),
         "--backend"},
        {ok, "--guest"},
        {ok + " --guest --user ann" + pw, "--guest"},
        {ok + " --user ann", "--password-file"},
        {ok + " --user ann --password-file " + (dir / "empty").string(), "no password"},
        {ok + " --user ann --password-file " + (dir / "missing").string(), "no password"},
        {"client --rooms 127.0.0.1:5056 --backend http://127.0.0.1:8080/ --guest --key-file " +
             (dir / "empty").string(),
         "request key"},
        {ok + " --guest --create A --join B", "--create"},
        {ok + " --guest --round-time 5", "--round-time"},
        {ok + " --guest --mode XX", "--mode"},
    };
    for (const Case& c : cases) {
        std::istringstream words(c.args);
        std::vector<std::string> args;
        // Splitting at whitespace does no quoting, so the temporary directory's path must not
        // contain spaces.
        for (std::string w; words >> w;) args.push_back(w);
        // The cases run one at a time and share one output file, which Spawn truncates when it
        // opens it.
        std::vector<Child> run{Spawn(args, dir / "out")};
        WaitAll(run, 30);
        const std::string out = ReadFile(dir / "out");
        // Exactly 2 is required: a failed exec would show as 127, a crash as 128 or more, and a
        // client that kept running as -1.
        EXPECT_EQ(run[0].exitCode, 2) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.fragment), std::string::npos) << c.args << "\n" << out;
        // Counting line breaks allows a single line with or without its final newline, and rejects
        // a longer usage text.
        EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 1) << c.args << "\n" << out;
    }
}

}  // namespace
