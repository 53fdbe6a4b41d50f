#pragma once
// A state machine of animation states (from an animator controller in content): layers with weights,
// states with lengths and speeds, parameters, transitions on conditions, cross-fades, clip events that
// call handlers of the object's behaviours, and inverse-kinematics targets set in OnAnimatorIK.
// The AnimationSystem advances every enabled animator once per frame; nothing is drawn.
#include <array>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/presentation/Clips.h"

namespace eng {

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

enum class HumanBodyBones {
    Hips,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    LeftToes,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightToes,
    LeftEye,
    RightEye,
    Jaw,
    Count,
};
std::string_view BoneName(HumanBodyBones bone);

struct AnimatorStateInfo {
    std::string name;      // short name ("" when the layer has no state)
    int fullPathHash = 0;  // hash of "Layer.State"
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;  // integer part counts completed loops
    float length = 0;          // seconds of one pass at the state's own speed
    float speed = 1;
    float speedMultiplier = 1;
    bool loop = false;
    bool IsName(std::string_view nameOrPath) const;
    bool IsTag(std::string_view tag) const;
};

// What a clip event hands its handler.
struct AnimationEvent {
    std::string functionName;
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
    float normalizedTime = 0;
    std::string stateName;
    int layer = 0;
};
using AnimationEventHandler = std::function<void(const AnimationEvent&)>;

// Lets `owner` receive the clip events named `function` from an animator or clip player on its object
// (the way a behaviour method is called by name). Handlers go with their owner.
void AddAnimationEventHandler(Behaviour& owner, std::string function, AnimationEventHandler handler);
// Calls every handler named `event.functionName` on the behaviours of `object`; false when none.
bool DispatchAnimationEvent(GameObject& object, const AnimationEvent& event);

struct IKGoalState {
    Vector3 position;
    Quaternion rotation = Quaternion::identity;
    float positionWeight = 0;
    float rotationWeight = 0;
};
struct LookAtState {
    Vector3 position;
    float weight = 0, bodyWeight = 0, headWeight = 1, eyesWeight = 0, clampWeight = 0.5f;
};

class Animator final : public Behaviour {
public:
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    Animator();
    ~Animator() override;

    // --- content
    std::string controller;  // controller name, resolved at wake (or by SetController)
    void SetController(const std::string& name);
    void SetController(std::shared_ptr<const AnimatorControllerDef> def);
    const AnimatorControllerDef* runtimeAnimatorController() const { return m_def.get(); }
    float speed = 1;

    // --- parameters (unknown names and wrong types log a warning and change nothing)
    static int StringToHash(std::string_view name);
    void SetFloat(std::string_view name, float value);
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;  // also reads a trigger
    bool HasParameter(std::string_view name) const;
    // The same by StringToHash(name), for callers that cache ids.
    void SetFloat(int id, float value);
    void SetInteger(int id, int value);
    void SetBool(int id, bool value);
    void SetTrigger(int id);
    void ResetTrigger(int id);
    float GetFloat(int id) const;
    int GetInteger(int id) const;
    bool GetBool(int id) const;

    // --- states. A state is named by its short name or "Layer.State"; layer -1 finds it on any layer.
    // Play starts at `normalizedTime`; kKeepTime keeps the time when the state is already playing.
    void Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    void PlayInFixedTime(std::string_view state, int layer = -1, float fixedTime = 0);
    // Fades from the current state; the duration is relative to the current state's length.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedOffset = 0);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float fixedOffset = 0);
    // By the hash of the short name or of "Layer.State".
    void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
    void CrossFadeInFixedTime(int stateHash, float seconds, int layer = -1, float fixedOffset = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, int stateHash) const;
    int layerCount() const { return static_cast<int>(m_layers.size()); }
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // Back to the default states, parameter defaults and no IK.
    void Rebind();
    // Advances by `deltaTime` (the AnimationSystem calls it each frame with the frame time). Not
    // named Update: that would hide the behaviour hook and put every animator on the update list.
    void Advance(float deltaTime);

    // --- inverse kinematics (recorded; the IK pass calls OnAnimatorIK on the object's behaviours)
    void SetIKPosition(AvatarIKGoal goal, Vector3 position);
    void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    Vector3 GetIKPosition(AvatarIKGoal goal) const { return Goal(goal).position; }
    Quaternion GetIKRotation(AvatarIKGoal goal) const { return Goal(goal).rotation; }
    float GetIKPositionWeight(AvatarIKGoal goal) const { return Goal(goal).positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return Goal(goal).rotationWeight; }
    void SetLookAtPosition(Vector3 position) { m_lookAt.position = position; }
    void SetLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0, float clamp = 0.5f);
    const LookAtState& LookAt() const { return m_lookAt; }
    bool LayerHasIKPass(int layer) const;
    uint64_t IKPasses() const { return m_ikPasses; }
    void CountIKPass() { ++m_ikPasses; }

    // A bone of the model: set explicitly, else the descendant named after it ("Head", "RightUpperArm").
    Transform* GetBoneTransform(HumanBodyBones bone) const;
    void SetBoneTransform(HumanBodyBones bone, Transform* transform);

protected:
    void OnLifecycle(LifecycleEvent event) override;

private:
    struct Param {
        const AnimatorParameterDef* def;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Playing {
        int state = -1;
        double time = 0;     // normalised
        bool fresh = false;  // events at the very start still due
    };
    struct Layer {
        Playing current;
        Playing next;  // state -1 when not fading
        double fadeDuration = 0;
        double fadeElapsed = 0;
        float weight = 1;
    };
    struct PendingEvent {
        AnimationEvent event;
    };

    const AnimatorStateDef* StateDef(int layer, int state) const;
    std::string ParameterName(int id) const;           // "#<id>" when none has that hash
    std::string StatePath(int hash, int layer) const;  // "Layer.State", or "#<hash>"
    bool FindState(std::string_view name, int& layer, int& state) const;
    float StateLength(const AnimatorStateDef& def) const;
    double StateSpeed(const AnimatorStateDef& def) const;
    AnimatorStateInfo Info(int layer, const Playing& p) const;
    Param* FindParam(std::string_view name, AnimatorParameterType type, const char* what);
    const Param* FindParam(std::string_view name, AnimatorParameterType type, const char* what) const;
    // Appends the clip events `p` crosses to events[count...], reusing earlier entries' memory.
    void AdvancePlaying(int layer, Playing& p, double dt, std::vector<PendingEvent>& events, size_t& count);
    bool ConditionsHold(const std::vector<AnimatorConditionDef>& conditions) const;
    void ConsumeTriggers(const std::vector<AnimatorConditionDef>& conditions);
    void StartTransition(int layer, const AnimatorTransitionDef& t, int destination);
    void Begin(int layer, int state, double normalizedTime, double fadeSeconds);
    void Warn(const std::string& text) const;
    void Log(std::string text) const;
    void Log(std::initializer_list<std::string_view> parts) const;
    IKGoalState& Goal(AvatarIKGoal g) { return m_goals[static_cast<size_t>(g)]; }
    const IKGoalState& Goal(AvatarIKGoal g) const { return m_goals[static_cast<size_t>(g)]; }

    std::shared_ptr<const AnimatorControllerDef> m_def;
    std::vector<Param> m_params;
    std::vector<Layer> m_layers;
    std::array<IKGoalState, 4> m_goals{};
    LookAtState m_lookAt;
    uint64_t m_ikPasses = 0;
    std::vector<std::pair<HumanBodyBones, Ref<Transform>>> m_bones;
    std::vector<PendingEvent> m_events;  // this frame's clip events, kept for their memory
    bool m_advancing = false;
};

}  // namespace eng
