// GCC 12 destroys a lambda written inside a co_await expression twice, so a closure that owns a
// copy (a shared_ptr, a Ref, a string) releases it twice. Closures capturing nothing, by
// reference or `this` are safe; others must be named locals before the co_await. This test keeps
// the source tree free of the unsafe form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool SafeCapture(std::string item) {
    item.erase(0, item.find_first_not_of(" \t\n"));
    item.erase(item.find_last_not_of(" \t\n") + 1);
    return item.empty() || item[0] == '&' || item == "this";
}

std::vector<std::string> UnsafeCaptures(const std::string& text) {
    std::vector<std::string> found;
    static const std::regex awaitWithLambda(
        R"(co_await[^;{]*?\[([^\]\[]*)\]\s*(\([^)]*\))?\s*(mutable\s*)?(->\s*[\w:<>]+\s*)?\{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), awaitWithLambda);
         it != std::sregex_iterator(); ++it) {
        std::stringstream captures((*it)[1].str());
        std::string item;
        while (std::getline(captures, item, ','))
            if (!SafeCapture(item)) found.push_back((*it)[0].str());
    }
    return found;
}

}  // namespace

TEST(CoroutineCaptures, TheCheckSeesTheUnsafeForm) {
    EXPECT_EQ(UnsafeCaptures("co_await eng::Until([t] { return t->done; });").size(), 1u);
    EXPECT_EQ(UnsafeCaptures("co_await eng::Until([&, r = req] { return r->Done(); });").size(), 1u);
    EXPECT_TRUE(UnsafeCaptures("co_await eng::Until([&] { return done; });").empty());
    EXPECT_TRUE(UnsafeCaptures("co_await eng::Until([this] { return ready; });").empty());
    EXPECT_TRUE(UnsafeCaptures("auto p = [t] { return t; }; co_await eng::Until(p);").empty());
}

TEST(CoroutineCaptures, NoLambdaInACoAwaitOwnsACopy) {
    const std::filesystem::path root = KX_SOURCE_DIR;
    std::vector<std::string> problems;
    for (const char* top : {"platform", "game", "servers", "apps", "tests"}) {
        if (!std::filesystem::exists(root / top)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inl")) continue;
            if (entry.path().filename() == "CoroutineCaptureTest.cpp") continue;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("co_await") == std::string::npos) continue;
            for (const auto& hit : UnsafeCaptures(text))
                problems.push_back(std::filesystem::relative(entry.path(), root).string() + ": " + hit);
        }
    }
    for (const auto& p : problems) ADD_FAILURE() << p;
}
