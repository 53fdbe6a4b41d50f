/*
 * Loads the language table once per world and answers text lookups in the current language.
 * Lookups by position read the list directly; lookups by key go through cachedText first and scan
 * the list on a miss. SetLanguage is the one place that stores a choice, rebuilds the cache and
 * tells the listeners, in that order, so a listener that asks for a text already gets the new
 * language.
 */
#include "game/core/kx_Localization.h"

#include <memory>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Settings.h"
#include "platform/engine/WorldLocal.h"

namespace {

// The world's table, held here so that an unload of the asset never frees it under its readers.
struct LocalizationState {
    std::shared_ptr<kx_Localization> table;
};
const eng::WorldLocal<LocalizationState> s_state;

constexpr const char* kAssetName = "Localization";

}  // namespace

kx_Localization* kx_Localization::Instance() {
    LocalizationState& state = s_state.Get();
    if (!state.table) {
        state.table = eng::Assets::Load<kx_Localization>(kAssetName);
        if (state.table) {
            state.table->ResolveDefaultLanguage();
        } else {
            core::LogError("The localization table could not be loaded; texts show their ids.");
            // The empty table is kept in the state like a loaded one, so later calls neither try
            // the load again nor repeat the error.
            state.table = std::make_shared<kx_Localization>();
        }
    }
    return state.table.get();
}

void kx_Localization::ResolveDefaultLanguage() {
    // A default language that brings its own texts is left alone; only one without texts is looked
    // up by name.
    if (!DefaultLanguage.Text.Data.empty()) return;
    for (const kx_LanguageInfo& language : Languages)
        if (language.LanguageName == DefaultLanguage.LanguageName) {
            // This is a full copy, not a link: later changes to the entry in Languages do not
            // reach it, which is why AddText writes to both.
            DefaultLanguage = language;
            return;
        }
}

const std::vector<TextData>* kx_Localization::CurrentData() const {
    if (CurrentLanguageID < 0 || CurrentLanguageID >= static_cast<int>(Languages.size())) return nullptr;
    return &Languages[CurrentLanguageID].Text.Data;
}

std::string kx_Localization::GetText(int index) const {
    const std::vector<TextData>* data = CurrentData();
    // Position 0 counts as undefined, so a list of 5 entries answers ids 1 to 4.
    if (data && index >= 1 && index < static_cast<int>(data->size())) return (*data)[index].Text;
    return "No defined ID: " + std::to_string(index);
}

std::string kx_Localization::GetText(const std::string& key) {
    if (auto it = cachedText.find(key); it != cachedText.end()) return it->second;
    if (const std::vector<TextData>* data = CurrentData())
        for (const TextData& entry : *data)
            if (entry.StringID == key) {
                // Only found texts are cached, so a key added later by AddText is found by the
                // next scan.
                cachedText.emplace(key, entry.Text);
                return entry.Text;
            }
    return "No Defined: " + key;
}

std::string kx_Localization::GetTextPlural(int keyID) const {
    const kx_LanguageInfo* language = GetCurrentLanguage();
    return GetText(keyID) + (language ? language->Text.PlurarLetter : std::string());
}

std::string kx_Localization::GetTextPlural(const std::string& key) {
    const kx_LanguageInfo* language = GetCurrentLanguage();
    return GetText(key) + (language ? language->Text.PlurarLetter : std::string());
}

std::vector<std::string> kx_Localization::GetTextArray(const std::vector<int>& keysIDs) const {
    std::vector<std::string> texts;
    texts.reserve(keysIDs.size());
    for (int id : keysIDs) texts.push_back(GetText(id));
    return texts;
}

void kx_Localization::SetLanguage(int id) {
    // The cast comes before the subtraction: an empty table gives -1 and rejects id 0, where an
    // unsigned size would wrap to a huge number.
    if (id < 0 || id > static_cast<int>(Languages.size()) - 1) return;
    CurrentLanguageID = id;
    eng::Prefs::SetInt(LANGUAGEKEY, id);
    // Texts of the previous language must go first, or a key absent from the new one would still
    // answer in the old language.
    cachedText.clear();
    std::map<std::string, std::string> texts;
    for (const TextData& entry : Languages[id].Text.Data) {
        cachedText[entry.StringID] = entry.Text;
        texts[entry.StringID] = entry.Text;
    }
    OnLanguageChange.Raise(texts);
}

int kx_Localization::LoadStoreLanguage(bool apply) {
    int stored = eng::Prefs::GetInt(LANGUAGEKEY, 0);
    // With 3 languages a stored 7 is logged and replaced by 0. An empty table also gets here with
    // a stored 0, which is not worth a warning; SetLanguage then ignores that id.
    if (stored < 0 || stored >= static_cast<int>(Languages.size())) {
        if (stored != 0)
            core::LogWarning(
                core::Format("The stored language id {0} is not in the table; language 0 is used.", stored));
        stored = 0;
        eng::Prefs::SetInt(LANGUAGEKEY, 0);
    }
    CurrentLanguageID = stored;
    if (apply) SetLanguage(CurrentLanguageID);
    return CurrentLanguageID;
}

const kx_LanguageInfo* kx_Localization::GetCurrentLanguage() const {
    if (CurrentLanguageID < 0 || CurrentLanguageID >= static_cast<int>(Languages.size())) return nullptr;
    return &Languages[CurrentLanguageID];
}

std::vector<std::string> kx_Localization::GetIdsList() const {
    std::vector<std::string> keys;
    keys.reserve(DefaultLanguage.Text.Data.size());
    for (const TextData& entry : DefaultLanguage.Text.Data) keys.push_back(entry.StringID);
    return keys;
}

bool kx_Localization::AddText(const std::string& key, const std::string& defaultText) {
    for (const TextData& entry : DefaultLanguage.Text.Data)
        if (entry.StringID == key) {
            core::LogMessage("A key with this name already exist.");
            return false;
        }
    // A language without texts stays empty. Its first entry would land at position 0, while the
    // others get the key at their end, and ids are shared positions.
    for (kx_LanguageInfo& language : Languages)
        if (!language.Text.Data.empty()) language.Text.Data.push_back({key, defaultText});
    if (!DefaultLanguage.Text.Data.empty()) DefaultLanguage.Text.Data.push_back({key, defaultText});
    return true;
}

// CurrentLanguageID, cachedText and OnLanguageChange are not registered as fields; they are filled
// while the game runs.
void RegisterLocalizationTypes(eng::ComponentRegistry& reg) {
    reg.Struct<TextData>("TextData").Field("StringID", &TextData::StringID).Field("Text", &TextData::Text);
    reg.Struct<kx_LanguageTexts>("kx_LanguageTexts")
        .Field("LanguageName", &kx_LanguageTexts::LanguageName)
        .Field("PlurarLetter", &kx_LanguageTexts::PlurarLetter)
        .Field("LanguageIcon", &kx_LanguageTexts::LanguageIcon)
        .Field("Data", &kx_LanguageTexts::Data);
    reg.Struct<kx_LanguageInfo>("kx_LanguageInfo")
        .Field("LanguageName", &kx_LanguageInfo::LanguageName)
        .Field("Text", &kx_LanguageInfo::Text);
    reg.Asset<kx_Localization>("kx_Localization")
        .Field("DefaultLanguage", &kx_Localization::DefaultLanguage)
        .Field("Languages", &kx_Localization::Languages)
        .Field("AllowEditsStringsID", &kx_Localization::AllowEditsStringsID)
        .Field("ColumnsWidth", &kx_Localization::ColumnsWidth);
}
