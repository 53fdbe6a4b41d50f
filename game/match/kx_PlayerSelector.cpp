/*
 * Builds the character options of a team and turns a click on one into a spawn. OpenSelection
 * replaces the old options with new ones; Select on an option removes its siblings and starts a
 * task that slides it to the centre, waits, and calls SelectPlayer. That call hides the panel,
 * stores the choice and asks the game manager for the body. SpawnSelected later reuses the stored
 * choice and team without opening the panel. cacheList tracks the option objects between these
 * steps.
 */
#include "game/match/kx_PlayerSelector.h"

#include <algorithm>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_RoomMenu.h"
#include "game/shop/kx_ShopUserData.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/Selectable.h"

namespace {

const eng::SceneInstance<kx_PlayerSelector> s_instance;

// Works byte by byte. The unsigned char parameter matters because toupper is undefined for
// negative values, which a plain char can hold for non-ASCII text.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

// --- one option

void kx_PlayerSelectorUI::Awake() {
    // A button assigned beforehand is kept; otherwise the one on the option's own object is used.
    if (!SelectButton) SelectButton = eng::Ref<eng::Button>(gameObject().GetComponent<eng::Button>());
    if (eng::Button* button = SelectButton.Get()) button->onClick.Subscribe(this, [this] { Select(); });
}

// The info is copied, so the option can still hand it to SelectPlayer after its move without
// relying on the caller's object.
void kx_PlayerSelectorUI::Set(const kx_PlayerSelectorInfo& info, kx_PlayerSelector& selector, bool locked) {
    Info = info;
    Selector = eng::Ref<kx_PlayerSelector>(&selector);
    if (eng::Image* preview = PlayerPreview.Get()) preview->sprite = info.Preview.id;
    if (eng::Text* name = PlayerNameText.Get())
        name->text = core::Format("<b>NAME:</b> {0}", Upper(info.Name));
    if (eng::GameObject* lock = LockedUI.Get()) lock->SetActive(locked);
}

void kx_PlayerSelectorUI::Select() {
    if (isAnimating) return;
    kx_PlayerSelector* selector = Selector.Get();
    if (!selector) return;
    // Never cleared: the option is destroyed at the end of its move, so one click is all it
    // accepts.
    isAnimating = true;
    // An active layout group would keep placing its children and work against the movement.
    // OpenSelection switches it on again for the next choice.
    if (eng::Transform* list = selector->ListPanel.Get())
        if (auto* layout = list->gameObject().GetComponent<eng::LayoutGroup>()) layout->SetEnabled(false);
    selector->DeleteAllBut(&gameObject());
    if (auto* anim = gameObject().GetComponent<eng::Animator>()) anim->SetTrigger("play");
    StartTask(MoveToCenter(), "MoveToCenter");
}

// Moves in a straight line over about one second, as p grows by the frame time. From x = 100 to x
// = 300, p = 0.25 gives 150. Capping p at 1 makes the last step land exactly on the target, and
// reading the target each frame follows a centre that moves.
eng::Task kx_PlayerSelectorUI::MoveToCenter() {
    kx_PlayerSelector* selector = Selector.Get();
    const eng::Vector3 from = transform().position();
    float p = 0;
    while (p < 1) {
        p = std::min(1.0f, p + static_cast<float>(eng::Time::deltaTime()));
        if (selector && selector->CenterReference) {
            const eng::Vector3 to = selector->CenterReference->position();
            transform().SetPosition(from + (to - from) * p);
        }
        co_await eng::NextFrame();
    }
    co_await eng::Seconds(1);
    // The selector is looked up again after the wait, as it may have gone meanwhile. Info is
    // passed by reference from this option, so the option is destroyed only after the call.
    if (kx_PlayerSelector* s = Selector.Get()) s->SelectPlayer(Info);
    eng::World::Current().Destroy(gameObject());
}

// --- the selector

kx_PlayerSelector* kx_PlayerSelector::Instance() {
    return s_instance.Get(true);
}

// Skips options already marked for destruction, since their references can still resolve for a
// while after Destroy.
std::vector<kx_PlayerSelectorUI*> kx_PlayerSelector::Options() const {
    std::vector<kx_PlayerSelectorUI*> out;
    for (const auto& ref : cacheList)
        if (ref && !ref->IsDestroying())
            if (auto* option = ref->GetComponent<kx_PlayerSelectorUI>()) out.push_back(option);
    return out;
}

// SelectTeam is stored before the checks, so it changes even when the panel can't be opened; the
// old options then stay as they were.
void kx_PlayerSelector::OpenSelection(Team team) {
    SelectTeam = team;
    kx_PlayerSelectorData* data = kx_PlayerSelectorData::Instance();
    eng::Transform* list = ListPanel.Get();
    if (!data || !list || PlayerOptionUI.empty()) {
        core::LogError("The character choice needs its data, its list panel and its option template");
        return;
    }
    if (auto* layout = list->gameObject().GetComponent<eng::LayoutGroup>()) layout->SetEnabled(true);
    DeleteAllBut(nullptr);
    // Any team other than Delta or Recon, including None, gets the free-for-all list.
    const std::vector<int>& ids = team == Team::Delta   ? data->DeltaPlayers
                                  : team == Team::Recon ? data->ReconPlayers
                                                        : data->FFAPlayers;
    kx_DataBase* db = kx_DataBase::Instance();
    for (size_t id = 0; id < ids.size(); ++id) {
        // Passes the position in the list, not the value stored there: for a list {4, 7} the calls
        // use 0 and 1. A position without a character is skipped.
        const kx_PlayerSelectorInfo* info = data->GetPlayer(team, static_cast<int>(id));
        if (!info) continue;
        eng::GameObject* option = eng::Instantiate(PlayerOptionUI, list);
        if (!option) continue;
        bool locked = false;
        // Only a priced character can be locked, and only when a local user is known. With a price
        // of 200, a user without shop data sees it locked, while a price of 0 leaves it open for
        // everyone.
        if (info->Price > 0 && db && db->LocalUser) {
            const int itemId = data->GetPlayerID(info->Name);
            locked = !db->LocalUser->ShopData || !db->LocalUser->ShopData->isItemPurchase(2, itemId);
        }
        if (auto* ui = option->GetComponent<kx_PlayerSelectorUI>()) ui->Set(*info, *this, locked);
        cacheList.emplace_back(option);
    }
    isChangeOfTeam = false;
    if (eng::GameObject* content = ContentUI.Get()) content->SetActive(true);
}

// Destroys first and trims the list second, because the list is the only way to reach the objects
// here. Passing null removes every option; otherwise obj alone stays listed, and dead references
// are dropped in both cases.
void kx_PlayerSelector::DeleteAllBut(eng::GameObject* obj) {
    for (auto& ref : cacheList)
        if (ref && ref.Get() != obj) eng::World::Current().Destroy(*ref);
    std::erase_if(cacheList, [obj](const eng::Ref<eng::GameObject>& r) { return !r || r.Get() != obj; });
}

void kx_PlayerSelector::SelectPlayer(const kx_PlayerSelectorInfo& info) {
    if (eng::GameObject* content = ContentUI.Get()) content->SetActive(false);
    Info = info;
    if (kx_GameManager* gm = kx_GameManager::Instance()) gm->SpawnSelectedPlayer(info, SelectTeam, nullptr);
    // Tells the room menu that play has begun, which allows the pause key and stops the idle
    // camera turn in its OnUpdate.
    if (kx_RoomMenu* menu = kx_RoomMenu::Instance()) menu->isPlaying = true;
    isSelected = true;
}

// Does nothing until a character has been chosen. The team is the one given to the last
// OpenSelection, so a new team must go through there first.
void kx_PlayerSelector::SpawnSelected(const eng::Transform* CustomPos) {
    if (!Info) return;
    if (kx_GameManager* gm = kx_GameManager::Instance())
        gm->SpawnSelectedPlayer(*Info, SelectTeam, CustomPos);
}

// Registers only the object references of both components; run-time state such as Info, cacheList
// and isAnimating is left out.
void RegisterPlayerSelectorComponents(eng::ComponentRegistry& reg) {
    reg.Component<kx_PlayerSelectorUI>("kx_PlayerSelectorUI")
        .Field("PlayerPreview", &kx_PlayerSelectorUI::PlayerPreview)
        .Field("PlayerNameText", &kx_PlayerSelectorUI::PlayerNameText)
        .Field("LockedUI", &kx_PlayerSelectorUI::LockedUI)
        .Field("SelectButton", &kx_PlayerSelectorUI::SelectButton);
    reg.Component<kx_PlayerSelector>("kx_PlayerSelector")
        .Field("ContentUI", &kx_PlayerSelector::ContentUI)
        .Field("PlayerOptionUI", &kx_PlayerSelector::PlayerOptionUI)
        .Field("ListPanel", &kx_PlayerSelector::ListPanel)
        .Field("CenterReference", &kx_PlayerSelector::CenterReference);
}
