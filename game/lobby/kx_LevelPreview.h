#pragma once
// The lobby's list of experience levels: one row per level with its icon, name, XP and how far
// the player's lifetime score has come toward it, and a summary of the current and next level.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"

namespace eng {
class GameObject;
class Image;
class Slider;
class Text;
class Transform;
}  // namespace eng
struct LevelInfo;
class kx_LevelPreview;

class kx_LevelPreviewUI : public eng::Behaviour {
public:
    eng::Ref<eng::Image> Icon, ProgressImg;
    eng::Ref<eng::Text> NameText, XpText;
    eng::Ref<eng::GameObject> CurrentMarkUI;

    void Set(const LevelInfo& info, int score, kx_LevelPreview& preview);
};

class kx_LevelPreview : public eng::Behaviour {
public:
    eng::TemplateRef PreviewTemplate;
    eng::Ref<eng::Transform> Panel;
    eng::Ref<eng::GameObject> LevelList;
    eng::Ref<eng::Image> CurrentLevelImg, NextLevelImg;
    eng::Ref<eng::Slider> ProgressSlider;
    eng::Ref<eng::Text> ScoreText;
    bool LevelToReachDetected = false;

    void Awake() override;
    void ShowList();
    // The signed-in user's lifetime score, or 10000 when nobody is signed in.
    static int PlayerScore();
};
