/*
 * Builds one row per experience level and shows how far the player's score has come. Awake creates
 * the rows and hides the list; ShowList reveals it and refreshes just the summary of the current
 * and next level. The two classes share a rule: the first level the score has not reached gets a
 * partial bar, and Awake passes -1 for those after it so that they stay empty.
 */
#include "game/lobby/kx_LevelPreview.h"

#include <algorithm>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/levels/kx_LevelManager.h"
#include "platform/core/TextCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

void kx_LevelPreviewUI::Set(const LevelInfo& info, int score, kx_LevelPreview& preview) {
    if (eng::Image* icon = Icon.Get()) icon->sprite = info.Icon.id;
    if (eng::Text* name = NameText.Get()) name->text = core::ToUpper(info.Name);
    if (eng::Text* xp = XpText.Get()) xp->text = std::to_string(info.ScoreNeeded) + "XP";
    eng::Image* bar = ProgressImg.Get();
    // A negative score marks a level beyond the next one to reach.
    if (score < 0) {
        if (bar) bar->SetFillAmount(0);
    } else if (info.ScoreNeeded < 1) {
        if (bar) bar->SetFillAmount(1);
    } else if (score < info.ScoreNeeded) {
        // A score of 500 toward 2000 fills 0.25 of the bar.
        if (bar) bar->SetFillAmount(std::clamp(static_cast<float>(score) / info.ScoreNeeded, 0.0f, 1.0f));
        // Just the first row to get here shows the mark, since the flag is set right after.
        if (eng::GameObject* mark = CurrentMarkUI.Get()) mark->SetActive(!preview.LevelToReachDetected);
        preview.LevelToReachDetected = true;
    }
}

int kx_LevelPreview::PlayerScore() {
    kx_DataBase* db = kx_DataBase::Instance();
    if (db && db->isLogged && !db->isGuest && db->LocalUser) return db->LocalUser->Score;
    return 10000;
}

void kx_LevelPreview::Awake() {
    kx_LevelManager* levels = kx_LevelManager::Instance();
    if (levels) {
        const int score = PlayerScore();
        bool pastReached = false;
        for (const LevelInfo& level : levels->Levels) {
            eng::GameObject* row = eng::Instantiate(PreviewTemplate, Panel.Get());
            kx_LevelPreviewUI* ui = row ? row->GetComponent<kx_LevelPreviewUI>() : nullptr;
            if (!ui) {
                eng::Debug::LogError("The level list's row template has no kx_LevelPreviewUI.");
                if (row) eng::World::Current().Destroy(*row);
                break;
            }
            // With levels at 0, 1000 and 3000 and a score of 400, the rows receive 400, 400 and
            // -1.
            ui->Set(level, pastReached ? -1 : score, *this);
            if (score < level.ScoreNeeded) pastReached = true;
        }
    }
    if (eng::GameObject* list = LevelList.Get()) list->SetActive(false);
}

void kx_LevelPreview::ShowList() {
    kx_LevelManager* levels = kx_LevelManager::Instance();
    if (!levels || levels->Levels.empty()) {
        eng::Debug::LogWarning("There are no levels to show.");
        return;
    }
    LevelToReachDetected = false;
    if (eng::GameObject* list = LevelList.Get()) list->SetActive(true);
    const int score = PlayerScore();
    const LevelInfo* current = levels->GetLevel(score);
    const LevelInfo* next = levels->GetNextLevel(score);
    if (eng::Image* img = CurrentLevelImg.Get(); img && current) img->sprite = current->Icon.id;
    if (eng::Image* img = NextLevelImg.Get(); img && next) img->sprite = next->Icon.id;
    if (eng::Text* text = ScoreText.Get()) text->text = std::to_string(score) + " XP";
    // Measured from zero, not from the current level: 1500 toward 3000 gives 0.5. With no next
    // level the slider keeps its value.
    if (eng::Slider* slider = ProgressSlider.Get(); slider && next && next->ScoreNeeded > 0)
        slider->SetValue(static_cast<float>(score) / next->ScoreNeeded);
}
