/*
 * Checks that preferences, credentials and application flags belong to one world, and that stored
 * values reach the next. Most tests write through static calls while a WorldScope makes a world
 * current, let the block end that world, then open a second one on the same data directory and
 * read back. Where a test needs a bad file, it writes it before creating the world that will read
 * it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "platform/engine/Application.h"
#include "platform/engine/Credentials.h"
#include "platform/engine/Settings.h"
#include "tests/platform/engine/ContentFixture.h"

using namespace eng;

namespace {
class Stores : public kxtest::TempContent {};
}  // namespace

TEST_F(Stores, SettingsRoundTripThroughTheFile) {
    {
        // The block ends this world before the second one opens, so what is read back below has to
        // come from the file.
        World world(Options(nullptr));
        WorldScope scope(world);
        Prefs::SetInt("kills", 12);
        Prefs::SetFloat("sensitivity", 2.75f);
        Prefs::SetString("name", "Ünïcode \"quoted\"");
        Prefs::SetInt("gone", 1);
        Prefs::DeleteKey("gone");
        EXPECT_TRUE(Prefs::Save());
        Prefs::SetInt("unsaved", 5);  // written when the world ends
    }
    World world(Options(nullptr));
    WorldScope scope(world);
    EXPECT_EQ(Prefs::GetInt("kills"), 12);
    EXPECT_EQ(Prefs::GetFloat("sensitivity"), 2.75f);
    EXPECT_EQ(Prefs::GetString("name"), "Ünïcode \"quoted\"");
    EXPECT_EQ(Prefs::GetInt("unsaved"), 5);
    EXPECT_FALSE(Prefs::HasKey("gone"));
    // Another type reads as the default.
    EXPECT_EQ(Prefs::GetFloat("kills", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetString("kills", "none"), "none");
    EXPECT_EQ(Prefs::GetInt("name", 7), 7);
    // Setting another type replaces the value.
    Prefs::SetString("kills", "many");
    // A key holds one value of one type: the earlier 12 must not show through, so the read falls
    // back to -1.
    EXPECT_EQ(Prefs::GetInt("kills", -1), -1);
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("sensitivity"));
}

TEST_F(Stores, WorldsWithoutDataDirectoryKeepSettingsInMemoryOnly) {
    WorldOptions options = Options(nullptr);
    options.dataDir.clear();
    World a(options), b(Options(nullptr));
    Settings::Of(a).SetInt("x", 1);
    // Save reports success although there is no directory to write to, so callers need not treat
    // this as a failure.
    EXPECT_TRUE(Settings::Of(a).Save());
    EXPECT_FALSE(Settings::Of(b).HasKey("x"));
    EXPECT_FALSE(std::filesystem::exists(root / "data" / "settings.json"));
}

TEST_F(Stores, NonFiniteFloatIsRefusedAndTheFileStaysReadable) {
    {
        World world(Options(nullptr));
        WorldScope scope(world);
        auto& log = world.CaptureLog();
        Prefs::SetInt("kills", 12);
        Prefs::SetFloat("sensitivity", 2.5f);
        // A refused write has to leave the earlier 2.5 in place, while volume, which had no value
        // yet, must not come into being. Each refusal logs one warning, hence two.
        Prefs::SetFloat("sensitivity", std::numeric_limits<float>::quiet_NaN());
        Prefs::SetFloat("volume", std::numeric_limits<float>::infinity());
        EXPECT_EQ(log.Count(core::LogLevel::Warning), 2u);
        EXPECT_EQ(Prefs::GetFloat("sensitivity"), 2.5f);
        EXPECT_FALSE(Prefs::HasKey("volume"));
        EXPECT_TRUE(Prefs::Save());
    }
    World world(Options(nullptr));
    WorldScope scope(world);
    auto& log = world.CaptureLog();
    EXPECT_EQ(Prefs::GetInt("kills"), 12);
    EXPECT_EQ(Prefs::GetFloat("sensitivity"), 2.5f);
    EXPECT_EQ(log.Count(core::LogLevel::Warning), 0u);
}

TEST_F(Stores, CorruptSettingsFileIsMovedAsideWithAWarning) {
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"syntax", "{\"ints\": {\"a\": 1"}, {"shape", "[1, 2]"}, {"value type", R"({"ints": {"a": "x"}})"}};
    // Matches the suffix of the file moved aside: earlier ones stay in the directory, so the three
    // cases yield 1, 2 and 3.
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the world opens it. It also overwrites the good file saved in the previous round.
        std::ofstream(root / "data" / "settings.json") << c.text;
        World world(Options(nullptr));
        WorldScope scope(world);
        auto& log = world.CaptureLog();
        // Two of the texts mention this key, so nothing may be taken from a partly valid file.
        EXPECT_FALSE(Prefs::HasKey("a"));
        EXPECT_EQ(log.Count(core::LogLevel::Warning), 1u);
        EXPECT_TRUE(log.Contains(core::LogLevel::Warning, "settings.json.corrupt-" + std::to_string(n)));
        std::ifstream aside(root / "data" / ("settings.json.corrupt-" + std::to_string(n)));
        std::string kept((std::istreambuf_iterator<char>(aside)), {});
        EXPECT_EQ(kept, c.text);  // the old file is kept as it was, next to the fresh one
        Prefs::SetInt("a", 2);
        EXPECT_TRUE(Prefs::Save());
    }
}

TEST_F(Stores, CredentialFileIsPrivateAndValuesNeverLogged) {
    const std::string secret = "hunter2-session-token";
    {
        World world(Options(nullptr));
        WorldScope scope(world);
        auto& log = world.CaptureLog();
        ::umask(022);
        // Under a mask of 022 a file created with the usual 0666 would end up as 0644, so the 0600
        // expected below has to come from the store. There is no Save call: the value must be on
        // disk once SetString returns.
        CredentialStore::Current().SetString("token", secret);
        struct stat st {};
        ASSERT_EQ(::stat((root / "data" / "credentials.json").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(CredentialStore::Current().GetString("token"), secret);
        for (auto& line : log.Lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
    {
        World world(Options(nullptr));
        WorldScope scope(world);
        EXPECT_EQ(CredentialStore::Current().GetString("token"), secret);
        EXPECT_FALSE(Prefs::HasKey("token"));  // a separate store
    }
    // A damaged credential file is moved aside without quoting its contents.
    std::ofstream(root / "data" / "credentials.json") << "{\"strings\": {\"token\": \"" << secret << "\"";
    // The text above lacks its two closing braces, so it cannot be parsed, yet it holds the whole
    // secret. A warning that echoed its input would fail the loop below.
    World world(Options(nullptr));
    WorldScope scope(world);
    auto& log = world.CaptureLog();
    EXPECT_FALSE(CredentialStore::Current().HasKey("token"));
    EXPECT_EQ(log.Count(core::LogLevel::Warning), 1u);
    for (auto& line : log.Lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

TEST_F(Stores, ApplicationFlagsArePerWorld) {
    WorldOptions phone = Options(nullptr, "phone");
    phone.isMobile = true;
    World a(phone), b(Options(nullptr, "desktop"));
    {
        WorldScope scope(a);
        EXPECT_TRUE(Application::isMobile());
        EXPECT_EQ(Application::platform(), "Android");
        Application::SetVersion("2.1");
        Application::OpenURL("https://example.invalid/shop");
        Application::SetInternetReachability(NetworkReachability::NotReachable);
        QualitySettings::SetQualityLevel(1);
        auto& log = a.CaptureLog();
        // An out-of-range level is refused with one error, and the level set before it stays.
        QualitySettings::SetQualityLevel(99);
        EXPECT_EQ(log.Count(core::LogLevel::Error), 1u);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
        int changes = 0;
        Application::focusChanged().Subscribe([&](bool) { ++changes; });
        Application::SetFocused(false);
        // Repeating the same state raises no event, so the count stays at 1.
        Application::SetFocused(false);
        EXPECT_EQ(changes, 1);
        Application::Quit();
        EXPECT_TRUE(a.QuitRequested());
    }
    WorldScope scope(b);
    EXPECT_FALSE(Application::isMobile());
    EXPECT_EQ(Application::version(), "1.0");
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_NE(QualitySettings::GetQualityLevel(), 1);
    EXPECT_TRUE(Application::isFocused());
    EXPECT_EQ(Application::persistentDataPath(), (root / "data").string());
}
