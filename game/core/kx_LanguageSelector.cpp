/*
 * Fills a drop-down with the languages of the table and passes the player's choice back to it.
 * Options are added in table order, so an option's index is the language id. The stored language
 * is applied first, even when there is no drop-down.
 */
#include "game/core/kx_LanguageSelector.h"

#include <algorithm>

#include "game/core/kx_Localization.h"
#include "platform/core/TextCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/ui/InputField.h"

void kx_LanguageSelector::Awake() {
    kx_Localization* table = kx_Localization::Instance();
    int stored = table->LoadStoreLanguage(true);
    eng::Dropdown* dropdown = m_Dropdown.Get();
    if (!dropdown) {
        eng::Debug::LogWarning("kx_LanguageSelector has no drop-down.");
        return;
    }
    dropdown->ClearOptions();
    for (const kx_LanguageInfo& language : table->Languages)
        dropdown->options.push_back({core::ToUpper(language.LanguageName), language.Text.LanguageIcon});
    int last = static_cast<int>(dropdown->options.size()) - 1;
    // An empty list makes last -1; raising it to 0 keeps the clamp's bounds in order.
    dropdown->SetValueWithoutNotify(std::clamp(stored, 0, std::max(last, 0)));
    dropdown->RefreshShownValue();
    m_subscription = dropdown->onValueChanged.Subscribe(
        this, [](int index) { kx_Localization::Instance()->SetLanguage(index); });
}

void kx_LanguageSelector::OnDestroy() {
    if (eng::Dropdown* dropdown = m_Dropdown.Get()) dropdown->onValueChanged.Unsubscribe(m_subscription);
}
