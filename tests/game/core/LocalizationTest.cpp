// The language table on the shipped "Localization" asset, its language switch through the
// settings drop-down, and the localized text components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "game/core/CoreComponents.h"
#include "game/core/kx_GameTexts.h"
#include "game/core/kx_LanguageSelector.h"
#include "game/core/kx_Localization.h"
#include "game/core/kx_LocalizationUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RegisterUi.h"

namespace {

// The tests build Text, Dropdown and the localization components, so the UI and core types are
// registered besides the engine's own.
std::shared_ptr<eng::ComponentRegistry> Registry() {
    auto reg = std::make_shared<eng::ComponentRegistry>();
    eng::RegisterEngineComponents(*reg);
    eng::RegisterUiComponents(*reg);
    RegisterCoreComponents(*reg);
    return reg;
}

class LocalizationTest : public ::testing::Test {
protected:
    eng::World world{eng::WorldOptions{.name = "texts",
                                       .contentRoot = KX_SOURCE_DIR "/content",
                                       .registry = Registry(),
                                       .echoToConsole = false}};
    eng::WorldScope scope{world};
    // Must stay the last member: Instance() runs while the fixture is being built and needs the
    // world created and made current first.
    kx_Localization& table = *kx_Localization::Instance();
};

// A file that cannot be opened gives an empty string, in which the scanners simply find nothing.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Calls fn with the first capture group of each match, so every pattern passed in needs a group 1,
// even one as plain as the number pattern below.
template <typename Fn>
void Each(const std::string& text, const std::regex& re, Fn fn) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        fn((*it)[1].str());
}

// Literal ids and keys that code hands to the table.
void ScanSource(const std::string& text, std::set<int>& ids, std::set<std::string>& keys) {
    // Only a literal that is the sole argument matches. GetText(15) is found, while GetText(id) is
    // not, and ids chosen that way have to be listed by hand in CollectUses.
    static const std::regex call(R"(GetText(?:Plural)?\(\s*(\d+)\s*\))");
    static const std::regex keyCall(R"(GetText(?:Plural)?\(\s*\"([^\"]+)\"\s*\))");
    Each(text, call, [&](const std::string& m) { ids.insert(std::stoi(m)); });
    Each(text, keyCall, [&](const std::string& m) { keys.insert(m); });
}

// Ids and keys that content names: id lists of screens and the keys of localized labels.
void ScanContent(const std::string& text, std::set<int>& ids, std::set<std::string>& keys) {
    static const std::regex idList(R"(\"LocaleTextIDs\"\s*:\s*\[([^\]]*)\])");
    // The capture keeps the quotes or brackets around the value, so one pattern for quoted strings
    // can then split both a single key and a list of keys.
    static const std::regex keyField(R"(\"StringIDs?\"\s*:\s*(\"[^\"]*\"|\[[^\]]*\]))");
    static const std::regex number(R"((\d+))"), quoted(R"(\"([^\"]+)\")");
    // Works in two passes: "LocaleTextIDs": [28, 17] first yields the text between the brackets,
    // from which the inner pattern takes 28 and 17.
    Each(text, idList, [&](const std::string& list) {
        Each(list, number, [&](const std::string& m) { ids.insert(std::stoi(m)); });
    });
    Each(text, keyField,
         [&](const std::string& list) { Each(list, quoted, [&](const std::string& m) { keys.insert(m); }); });
}

// Every localized id and key the game asks for: what the game's code and shipped content name,
// and the ids that screens take by position from lists whose defaults live in code (the HUD, the
// kill feed, results, the lobby, the chat, the scoreboard and the vote panel).
void CollectUses(std::set<int>& ids, std::set<std::string>& keys) {
    namespace fs = std::filesystem;
    for (const char* root : {"game", "content"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KX_SOURCE_DIR) / root)) {
            // The table is what is being checked, so its own entries must not count as uses.
            if (!entry.is_regular_file() || entry.path().filename() == "Localization.json") continue;
            std::string ext = entry.path().extension().string();
            if (ext == ".cpp" || ext == ".h") ScanSource(Slurp(entry.path()), ids, keys);
            if (ext == ".json") ScanContent(Slurp(entry.path()), ids, keys);
        }
    // The scan cannot see these, because code passes them on from a list instead of writing them
    // in the call. A new default id in such a list has to be added here as well. Repeats do no
    // harm, since ids is a set.
    for (int id : {126, 22, 38, 32, 33, 34,  127, 13, 12, 31, 28, 17, 15, 16, 18, 19, 20, 23, 26,
                   29,  35, 58, 60, 61, 122, 128, 25, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48})
        ids.insert(id);
    for (const char* key : {"player", "minute", "kill", "norooms", "online", "offline"}) keys.insert(key);
}

}  // namespace

TEST_F(LocalizationTest, EveryIdAndKeyTheGameUsesHasARealTextInEveryLanguage) {
    std::set<int> ids;
    std::set<std::string> keys;
    CollectUses(ids, keys);
    // With fewer languages the loop would prove little, so the test stops here.
    ASSERT_GE(table.Languages.size(), 2u);
    for (int language = 0; language < static_cast<int>(table.Languages.size()); ++language) {
        table.SetLanguage(language);
        // Adds the language name to each failure below, which otherwise shows only an id or a key.
        SCOPED_TRACE(table.Languages[language].LanguageName);
        for (int id : ids) {
            std::string text = table.GetText(id);
            // A missing id gives a fallback text and not an empty one, so both have to be ruled
            // out. Missing keys use a different fallback, checked below.
            EXPECT_EQ(text.find("No defined ID: "), std::string::npos) << id;
            EXPECT_FALSE(text.empty()) << id;
        }
        for (const std::string& key : keys)
            EXPECT_EQ(table.GetText(key).find("No Defined: "), std::string::npos) << key;
    }
}

// The first sample also holds GetText(id), which must add nothing, and a call with spaces around
// its number, which must be found. Without this test, a pattern that matched nothing would make
// the coverage test pass with too few uses.
TEST(LocalizationScan, TheScannerFindsIdsAndKeysInCodeAndContent) {
    std::set<int> ids;
    std::set<std::string> keys;
    ScanSource(R"(x = table->GetText(15) + GetTextPlural( 122 ); y = GetText("norooms"); GetText(id);)", ids,
               keys);
    ScanContent(R"({"LocaleTextIDs": [28, 17], "StringID": "kill", "StringIDs": ["yes", "no"]})", ids, keys);
    EXPECT_EQ(ids, (std::set<int>{15, 17, 28, 122}));
    EXPECT_EQ(keys, (std::set<std::string>{"kill", "no", "norooms", "yes"}));
}

TEST_F(LocalizationTest, EveryLanguageKeepsTheKeysAtTheSamePositions) {
    std::vector<std::string> keys = table.GetIdsList();
    // An id is a position in this list, and the last valid one is the count minus 1. Id 128, which
    // the game uses, therefore needs more than 128 entries.
    ASSERT_GT(keys.size(), 128u);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "keys are unique";
    for (const kx_LanguageInfo& language : table.Languages) {
        ASSERT_EQ(language.Text.Data.size(), keys.size()) << language.LanguageName;
        // A numeric id is looked up by position alone, so a single entry out of order in one
        // language would show the wrong text for every id it displaces.
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(language.Text.Data[i].StringID, keys[i]);
    }
}

TEST_F(LocalizationTest, MissingIdsAndKeysAnswerWithTheirFallbackAndAreNotCached) {
    // Valid ids run from 1 to count - 1. The cases take the values just outside that range, and 0
    // is refused like a negative id.
    int count = static_cast<int>(table.Languages[0].Text.Data.size());
    struct Case {
        int id;
        std::string expected;
    } cases[] = {{0, "No defined ID: 0"},
                 {-1, "No defined ID: -1"},
                 {count, "No defined ID: " + std::to_string(count)}};
    for (const Case& c : cases) EXPECT_EQ(table.GetText(c.id), c.expected);
    EXPECT_EQ(table.GetText(1), "Play");
    EXPECT_EQ(table.GetText("no such key"), "No Defined: no such key");
    // If the fallback were kept, it could hide a text added under this key later on.
    EXPECT_EQ(table.cachedText.count("no such key"), 0u);
    EXPECT_EQ(table.GetTextPlural("kill"), "Kills");
    EXPECT_EQ(table.GetTextPlural(122), "{0} Spectators");
    // The plural is built with this letter. Without it the plural is the same as the singular, so
    // the result is "Death".
    table.Languages[0].Text.PlurarLetter.clear();
    EXPECT_EQ(table.GetTextPlural(35), "Death");
}

TEST_F(LocalizationTest, SetLanguageOutsideTheTableChangesNothing) {
    int raised = 0;
    table.OnLanguageChange.Subscribe([&](const std::map<std::string, std::string>&) { ++raised; });
    // Tries the index just below the first language and the one just past the last.
    for (int id : {-1, static_cast<int>(table.Languages.size())}) table.SetLanguage(id);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(table.CurrentLanguageID, 0);
    EXPECT_FALSE(eng::Prefs::HasKey(kx_Localization::LANGUAGEKEY));

    std::map<std::string, std::string> seen;
    // The counter above stays subscribed, so the one valid switch below must bring it to exactly
    // 1.
    table.OnLanguageChange.Subscribe([&](const std::map<std::string, std::string>& texts) { seen = texts; });
    EXPECT_EQ(table.GetText("kill"), "Kill");  // cached in English first
    table.SetLanguage(1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(seen.at("kill"), "Baja");
    // The switch has to drop the cached English text, or "Kill" would still come back here.
    EXPECT_EQ(table.GetText("kill"), "Baja");
    EXPECT_EQ(eng::Prefs::GetInt(kx_Localization::LANGUAGEKEY), 1);
}

TEST_F(LocalizationTest, AStoredLanguageOutsideTheTableFallsBackToTheFirstAndIsRewritten) {
    eng::Prefs::SetInt(kx_Localization::LANGUAGEKEY, 7);
    // Language 7 does not exist in the table. The stored value is replaced as well, so the next
    // start does not meet the same bad number.
    EXPECT_EQ(table.LoadStoreLanguage(true), 0);
    EXPECT_EQ(eng::Prefs::GetInt(kx_Localization::LANGUAGEKEY, -1), 0);
    eng::Prefs::SetInt(kx_Localization::LANGUAGEKEY, 1);
    EXPECT_EQ(table.LoadStoreLanguage(false), 1);
    // SetLanguage was not called in this test, so loading the stored language must also have put
    // it to use.
    EXPECT_EQ(table.GetText(44), "SÍ");
}

TEST_F(LocalizationTest, AddTextRefusesAKeyTheDefaultLanguageHas) {
    auto& log = world.CaptureLog();
    EXPECT_FALSE(table.AddText("kill", "Kill"));
    EXPECT_TRUE(log.Contains("A key with this name already exist."));
    size_t before = table.Languages[1].Text.Data.size();
    EXPECT_TRUE(table.AddText("newkey", "New"));
    // The new text also goes to the end of the second language, untranslated, which keeps each key
    // at the same position in every language.
    EXPECT_EQ(table.Languages[1].Text.Data.size(), before + 1);
    EXPECT_EQ(table.Languages[1].Text.Data.back().Text, "New");
}

// 0 leaves the text alone, 1 makes it upper case, 2 lower case, and 3 raises the first letter and
// lowers the rest. Accented letters take more than one byte in UTF-8, so working byte by byte
// would miss "élan" or "Łódź". Empty text has no first letter to raise and must come back empty.
TEST(LocalizationCase, CaseRules) {
    struct Case {
        std::string text;
        int stringCase;
        std::string expected;
    } cases[] = {
        {"", 1, ""},
        {"", 3, ""},
        {"hEADSHOT bonus", 0, "hEADSHOT bonus"},
        {"Killed by", 1, "KILLED BY"},
        {"¡Ganó esta ronda!", 1, "¡GANÓ ESTA RONDA!"},
        {"CONTRASEÑA", 2, "contraseña"},
        {"hEADSHOT BONUS", 3, "Headshot bonus"},
        {"élan", 3, "Élan"},
        {"Łódź", 1, "ŁÓDŹ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kx_LocalizationUI::ApplyCase(c.text, c.stringCase), c.expected)
            << c.text << " " << c.stringCase;
}

// A label and the settings drop-down, as a settings screen holds them: choosing a language in the
// drop-down re-fills the label.
TEST_F(LocalizationTest, ChoosingALanguageInTheSelectorRefillsTheLabels) {
    eng::GameObject& label = world.CreateGameObject("DeathsLabel");
    auto& text = label.AddComponent<eng::Text>();
    auto& localized = label.AddComponent<kx_LocalizationUI>();
    localized.StringID = "death";
    localized.Plural = true;
    localized.StringCase = 1;
    // The fields were set after the component was added, so the label is filled by hand this once.
    localized.Localize();
    // The plural comes before the case: "Death" becomes "Deaths" and then "DEATHS".
    EXPECT_EQ(text.text, "DEATHS");

    eng::GameObject& settings = world.CreateGameObject("LanguageDropdown");
    // Kept inactive while it is put together, so the selector is first enabled when m_Dropdown is
    // already set and can fill the options.
    settings.SetActive(false);
    auto& dropdown = settings.AddComponent<eng::Dropdown>();
    auto& selector = settings.AddComponent<kx_LanguageSelector>();
    selector.m_Dropdown = &dropdown;
    settings.SetActive(true);
    ASSERT_EQ(dropdown.options.size(), table.Languages.size());
    EXPECT_EQ(dropdown.options[1].text, "ESPAÑOL");

    // The choice passes from the drop-down through the selector to the table, whose change event
    // then refills the label. The stored preference below shows that the table really switched.
    ASSERT_TRUE(dropdown.Select(1));
    EXPECT_EQ(text.text, "MUERTES");
    EXPECT_EQ(eng::Prefs::GetInt(kx_Localization::LANGUAGEKEY), 1);

    label.SetActive(false);
    // The table is back in the first language now, while the disabled label still shows the
    // second.
    dropdown.Select(0);
    EXPECT_EQ(text.text, "MUERTES");  // a disabled label does not follow
    label.SetActive(true);
    EXPECT_EQ(text.text, "DEATHS");  // and catches up when enabled again
}

TEST(GameTexts, TheFormatsTheMatchReads) {
    EXPECT_EQ(kx_GameTexts::WaitingPlayers, "WAITING FOR PLAYERS <b>{0} OF {1}</b>");
    EXPECT_EQ(kx_GameTexts::RandomNames.size(), 87u);
    // A repeated name would make the set smaller than the list.
    std::set<std::string> names(kx_GameTexts::RandomNames.begin(), kx_GameTexts::RandomNames.end());
    EXPECT_EQ(names.size(), 87u);
    for (const std::string& n : names) EXPECT_FALSE(n.empty());
}
