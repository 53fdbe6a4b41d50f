/*
 * Keeps a text or drop-down filled with texts of the current language. While enabled, the
 * component listens to the table's language change and runs Localize on each one; while disabled
 * it hears nothing, so OnEnable compares the language id of the last fill with the current one and
 * refills if they differ. This file also registers the language selector component.
 */
#include "game/core/kx_LocalizationUI.h"

#include "game/core/kx_LanguageSelector.h"
#include "game/core/kx_Localization.h"
#include "platform/core/TextCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"

// A value other than 1, 2 or 3 returns the text unchanged.
std::string kx_LocalizationUI::ApplyCase(const std::string& text, int stringCase) {
    switch (stringCase) {
        case 1:
            return core::ToUpper(text);
        case 2:
            return core::ToLower(text);
        case 3:
            return core::Capitalize(text);
        default:
            return text;
    }
}

void kx_LocalizationUI::OnEnable() {
    kx_Localization* table = kx_Localization::Instance();
    m_subscription = table->OnLanguageChange.Subscribe(
        this, [this](const std::map<std::string, std::string>&) { Localize(); });
    // Nothing is refilled when the language is still the same, so code that changes StringID or
    // StringIDs after a fill has to call Localize itself.
    if (localized && localizedId == table->CurrentLanguageID) return;
    Localize();
}

void kx_LocalizationUI::OnDisable() {
    kx_Localization::Instance()->OnLanguageChange.Unsubscribe(m_subscription);
    m_subscription = 0;
}

void kx_LocalizationUI::Localize() {
    kx_Localization* table = kx_Localization::Instance();
    if (m_UIType == UIType::Text) {
        eng::Text* text = gameObject().GetComponent<eng::Text>();
        if (!text) {
            eng::Debug::LogWarning("kx_LocalizationUI on '" + gameObject().name() + "' has no text to fill.");
            return;
        }
        std::string value = table->GetText(StringID);
        // The suffix and the extra text are joined on before the case rule, so it covers them too:
        // "Kill" with the suffix "s" and case 1 becomes "KILLS".
        if (Plural) {
            const kx_LanguageInfo* language = table->GetCurrentLanguage();
            if (language) value += language->Text.PlurarLetter;
        }
        if (Extra) value += ExtraString;
        text->text = ApplyCase(value, StringCase);
    } else {
        eng::Dropdown* dropdown = gameObject().GetComponent<eng::Dropdown>();
        if (!dropdown) {
            eng::Debug::LogWarning("kx_LocalizationUI on '" + gameObject().name() +
                                   "' has no drop-down to fill.");
            return;
        }
        std::vector<std::string> options;
        options.reserve(StringIDs.size());
        for (const std::string& key : StringIDs)
            options.push_back(ApplyCase(table->GetText(key), StringCase));
        // The selection is read before the options are cleared and put back without notifying, so
        // a change of language does not look like a choice by the player.
        int value = dropdown->value();
        dropdown->ClearOptions();
        dropdown->AddOptions(options);
        dropdown->SetValueWithoutNotify(value);
        dropdown->RefreshShownValue();
    }
    // Reached only after a fill. A component that has never found its text or drop-down stays
    // unlocalized and tries again at the next enable.
    localized = true;
    localizedId = table->CurrentLanguageID;
}

void RegisterLocalizationUiComponents(eng::ComponentRegistry& reg) {
    reg.Enum<UIType>("UIType", {{"Text", UIType::Text}, {"DropDown", UIType::DropDown}});
    reg.Component<kx_LocalizationUI>("kx_LocalizationUI")
        .Field("StringID", &kx_LocalizationUI::StringID)
        .Field("StringIDs", &kx_LocalizationUI::StringIDs)
        .Field("ExtraString", &kx_LocalizationUI::ExtraString)
        .Field("m_UIType", &kx_LocalizationUI::m_UIType)
        .Field("StringCase", &kx_LocalizationUI::StringCase)
        .Field("Plural", &kx_LocalizationUI::Plural)
        .Field("Extra", &kx_LocalizationUI::Extra)
        .Field("ManuallyAssignId", &kx_LocalizationUI::ManuallyAssignId);
    reg.Component<kx_LanguageSelector>("kx_LanguageSelector")
        .Field("m_Dropdown", &kx_LanguageSelector::m_Dropdown);
}
