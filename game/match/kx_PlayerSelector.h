#pragma once
// The character choice of a map scene: one option per character of the team's list, each a
// button made from the option template; the chosen one moves to the centre and the body is given.
#include <optional>
#include <vector>

#include "game/core/kx_GameBehaviour.h"
#include "game/shop/kx_PlayerSelectorData.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Task.h"

namespace eng {
class GameObject;
class Transform;
class Text;
class Image;
class Button;
class Animator;
}  // namespace eng
class kx_PlayerSelector;

// One option of the choice.
class kx_PlayerSelectorUI : public eng::Behaviour {
public:
    eng::Ref<eng::Image> PlayerPreview;
    eng::Ref<eng::Text> PlayerNameText;
    eng::Ref<eng::GameObject> LockedUI;
    eng::Ref<eng::Button> SelectButton;
    eng::Ref<kx_PlayerSelector> Selector;
    kx_PlayerSelectorInfo Info;
    bool isAnimating = false;

    void Awake() override;
    void Set(const kx_PlayerSelectorInfo& info, kx_PlayerSelector& selector, bool locked);
    // The option's button: ignored once the option is on its way.
    void Select();

private:
    eng::Task MoveToCenter();
};

class kx_PlayerSelector : public kx_GameBehaviour {
public:
    eng::Ref<eng::GameObject> ContentUI;
    eng::TemplateRef PlayerOptionUI;
    eng::Ref<eng::Transform> ListPanel;
    eng::Ref<eng::Transform> CenterReference;
    Team SelectTeam = Team::None;
    std::optional<kx_PlayerSelectorInfo> Info;
    bool isSelected = false;
    bool isChangeOfTeam = false;
    std::vector<eng::Ref<eng::GameObject>> cacheList;

    static kx_PlayerSelector* Instance();

    void OpenSelection(Team team);
    void SelectPlayer(const kx_PlayerSelectorInfo& info);
    void SpawnSelected(const eng::Transform* CustomPos);
    void DeleteAllBut(eng::GameObject* obj);
    bool IsSelected() const { return isSelected && Info.has_value(); }
    // The options shown now (live ones only).
    std::vector<kx_PlayerSelectorUI*> Options() const;
};

void RegisterPlayerSelectorComponents(eng::ComponentRegistry& registry);
