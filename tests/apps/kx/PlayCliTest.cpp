// Runs the real kx binary: the report of `kx play`, and the one-line, exit-2 answer to bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ProcessRun {
    int exitCode = -1;
    std::string out;  // stdout and stderr together
};

// Runs the binary through the shell, so args must already be in the form the shell expects. An
// exit code of -1 means that the pipe could not be opened or that the process did not exit
// normally, for instance because a signal ended it; it matches no code the tests expect.
ProcessRun RunKx(const std::string& args) {
    ProcessRun r;
    std::string cmd = std::string(KX_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    // The output was read to its end first, so the child is not cut off while writing. pclose
    // gives a wait status, not the exit code: on Linux, exit 2 arrives as 512 and has to be
    // unpacked.
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Gives each test a new temporary directory, so accounts and settings stored by one run are seen
// only by runs of the same test that name the same data folder.
class KxPlay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-cli-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, which is why the string
        // is mutable and dir is set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

}  // namespace

// One simulated second must give 60 frames and 50 physics steps, that is 0.02 s a step. The match
// includes the column spacing, so a change to the report's padding fails here too.
TEST_F(KxPlay, PrintsTheFrameReportOfOneScene) {
    ProcessRun r = RunKx("play --scene TestArena --time 1 --data " + (dir / "data").string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("frames            60"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("physics steps     50"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pool hand-outs"), std::string::npos) << r.out;
}

TEST_F(KxPlay, RegistersOnceThenSignsTheSameAccountIn) {
    // Both runs share one data folder; the second can only sign in because the first left its
    // account there.
    const std::string args = "play --players 0 --time 0.5 --profile road --data " + (dir / "data").string();
    ProcessRun first = RunKx(args);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("a new account registered through the form"), std::string::npos) << first.out;
    ProcessRun second = RunKx(args);
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(second.out.find("registered through the form"), std::string::npos) << second.out;
    // Cuts from the label to the end of its line, or gives an empty string when the label is
    // absent.
    auto totals = [](const std::string& out) {
        size_t at = out.find("stored totals");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    // Needed before the comparison: two reports without the line would give two empty strings and
    // compare equal.
    EXPECT_FALSE(totals(first.out).empty());
    EXPECT_EQ(totals(first.out), totals(second.out));
    // The report is of the scene's own half second, not of the sign-in before it.
    EXPECT_NE(first.out.find("scene MainMenu, 0.5 s simulated"), std::string::npos) << first.out;
    // A folder of its own keeps the account registered above out of the guest's run.
    ProcessRun guest = RunKx("play --players 0 --guest --time 0.5 --data " + (dir / "guest").string());
    ASSERT_EQ(guest.exitCode, 0) << guest.out;
    EXPECT_NE(guest.out.find("kx play: playing as a guest; nothing is saved"), std::string::npos)
        << guest.out;
    EXPECT_EQ(guest.out.find("stored totals"), std::string::npos) << guest.out;
    EXPECT_EQ(guest.out.find("signed in as"), std::string::npos) << guest.out;
}

// The match after sign-in: played to its results on the peer host, its report printed and written
// as JSON, every peer's scoreboard the same even over a slow and lossy link, and what was saved is
// what the backend gives back at the next sign-in.
TEST_F(KxPlay, PlaysAMatchReportsItAndItsTotalsAreStored) {
    const std::string report = (dir / "r.json").string();
    const std::string args =
        "play --players 3 --time 0 --round-time 40 --latency 150 --loss 10 --profile match --data " +
        (dir / "data").string() + " --report " + report;
    ProcessRun first = RunKx(args);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("Match on Harbor (TDM), 3 peers"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("  peers agree       yes"), std::string::npos) << first.out;
    std::ifstream in(report);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration. The text is read here because the second run writes to the same report
    // path.
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* field : {"\"players\"", "\"kills\"", "\"winner\"", "\"peers\"", "\"scoreboard\"",
                              "\"headshots\"", "\"peersAgree\": true", "\"saved\""})
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    // "kills K, deaths D, score S" of the line that starts with `label`.
    auto totals = [](const std::string& out, const std::string& label) {
        size_t at = out.find(label);
        if (at == std::string::npos) return std::string();
        // Searching onward from the label skips the "kills" of earlier lines; the cut stops before
        // ", coins", so coins are not compared.
        at = out.find("kills ", at);
        return out.substr(at, out.find(", coins", at) - at);
    };
    ProcessRun second = RunKx(args);
    ASSERT_EQ(second.exitCode, 0) << second.out;
    // The chain of proof: a new account starts at zero, the match must change the totals, and the
    // next sign-in must read back exactly what was saved.
    EXPECT_EQ(totals(first.out, "stored totals"), "kills 0, deaths 0, score 0");
    EXPECT_NE(totals(first.out, "saved totals"), totals(first.out, "stored totals")) << "the match was saved";
    EXPECT_EQ(totals(second.out, "stored totals"), totals(first.out, "saved totals")) << second.out;
}

// Builds a content folder whose build list names one scene with an unregistered component type,
// then runs each bad command against the same three demands: exit code 2, the culprit named, and
// no more than one line of output.
TEST_F(KxPlay, BadFlagsAndBadContentGiveOneLineAndExitTwo) {
    std::filesystem::create_directories(dir / "content" / "scenes");
    std::ofstream(dir / "content" / "scenes" / "build.json") << R"({"scenes": ["Broken"]})";
    std::ofstream(dir / "content" / "scenes" / "Broken.json")
        << R"({"objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}]})";
    struct Case {
        std::string args;
        std::string fragment;
    };
    // The last two cases reach the broken scene by different ways: by name, and without --scene,
    // which leaves the choice to the program.
    const Case cases[] = {
        {"play --bogus", "--bogus"},
        {"play --time -3", "--time"},
        {"play --scene Nowhere --data " + (dir / "data").string(), "Nowhere"},
        {"play --scene Broken --content " + (dir / "content").string() + " --data " + (dir / "data").string(),
         "NoSuchComponent"},
        {"play --content " + (dir / "content").string() + " --data " + (dir / "data").string(),
         "NoSuchComponent"},
    };
    for (const auto& c : cases) {
        ProcessRun r = RunKx(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.fragment), std::string::npos) << c.args << "\n" << r.out;
        // Counts line breaks, so one line passes with or without a final one.
        size_t lines = std::count(r.out.begin(), r.out.end(), '\n');
        EXPECT_LE(lines, 1u) << c.args << "\n" << r.out;
    }
}
