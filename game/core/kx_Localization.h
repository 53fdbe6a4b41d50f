#pragma once
// The language table: for each language an ordered list of texts with string keys. Code asks for a
// text by its position (the localized id, 1 and up) or by its key, in the current language. The
// chosen language is kept in the local settings. Loaded from the "Localization" asset once per
// world and kept for the life of the world.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Event.h"

namespace eng {
class ComponentRegistry;
}

struct TextData {
    std::string StringID;
    std::string Text;
};

struct kx_LanguageTexts {
    std::string LanguageName;
    std::string PlurarLetter;  // the suffix that turns a label into its plural
    std::string LanguageIcon;  // picture id
    std::vector<TextData> Data;
};

struct kx_LanguageInfo {
    std::string LanguageName;
    kx_LanguageTexts Text;
};

class kx_Localization {
public:
    // The language whose keys define the key list. In the asset it may name one of `Languages`
    // by its LanguageName alone; its texts are then taken from that language.
    kx_LanguageInfo DefaultLanguage;
    std::vector<kx_LanguageInfo> Languages;  // the language id is the index
    bool AllowEditsStringsID = false;        // authoring aid only
    float ColumnsWidth = 0;                  // authoring aid only
    int CurrentLanguageID = 0;
    eng::Event<const std::map<std::string, std::string>&> OnLanguageChange;
    std::unordered_map<std::string, std::string> cachedText;

    static constexpr const char* LANGUAGEKEY = "quelt.settings.language";

    // The table of the current world, loaded on first use. Never null: when the asset is missing an
    // error is logged once and an empty table answers with the fallback texts.
    static kx_Localization* Instance();

    // The text at a localized id; "No defined ID: <index>" outside 1 .. count - 1.
    std::string GetText(int index) const;
    // The text of a key; "No Defined: <key>" when no entry has it (not cached).
    std::string GetText(const std::string& key);
    std::string GetText(const char* key) { return GetText(std::string(key)); }
    std::string GetTextPlural(int keyID) const;
    std::string GetTextPlural(const std::string& key);
    std::vector<std::string> GetTextArray(const std::vector<int>& keysIDs) const;

    // Ignored outside 0 .. languages - 1; otherwise stores the id, refills the cache and raises
    // OnLanguageChange.
    void SetLanguage(int id);
    // Reads the stored id (a stored id outside the table falls back to 0 and is rewritten);
    // applies it when `apply`; returns it.
    int LoadStoreLanguage(bool apply);
    const kx_LanguageInfo* GetCurrentLanguage() const;
    std::vector<std::string> GetIdsList() const;
    // Authoring: appends {key, defaultText} to every language that has texts; false (with a log
    // line) when the default language already has the key.
    bool AddText(const std::string& key, const std::string& defaultText);

    // After loading: resolves a DefaultLanguage given by name only.
    void ResolveDefaultLanguage();

private:
    const std::vector<TextData>* CurrentData() const;
};

void RegisterLocalizationTypes(eng::ComponentRegistry& registry);
