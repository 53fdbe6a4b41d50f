#pragma once
// A text or drop-down of the user interface that shows texts of the language table, and shows
// them again whenever the language changes.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace eng {
class ComponentRegistry;
}

enum class UIType { Text = 0, DropDown = 1 };

class kx_LocalizationUI : public eng::Behaviour {
public:
    std::string StringID;                // key of the text (Text)
    std::vector<std::string> StringIDs;  // keys of the options (DropDown)
    std::string ExtraString;
    UIType m_UIType = UIType::Text;
    int StringCase = 0;  // 0 as is, 1 upper, 2 lower, 3 first letter upper and the rest lower
    bool Plural = false;
    bool Extra = false;
    bool ManuallyAssignId = false;
    int _arrayID = 0;
    bool localized = false;
    int localizedId = -1;

    void OnEnable() override;
    void OnDisable() override;

    // Fills the text or the options from the current language.
    void Localize();

    // The case rule of `StringCase`; an empty text stays empty.
    static std::string ApplyCase(const std::string& text, int stringCase);

private:
    eng::SubscriptionId m_subscription = 0;
};

void RegisterLocalizationUiComponents(eng::ComponentRegistry& registry);
