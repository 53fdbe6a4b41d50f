#pragma once
// Sound and animation clips named by id, their lengths, and animator controllers: the content the
// presentation components play. Lengths come from a per-world library, filled from the content tables
// "AudioClips" and "AnimationClips" (content/assets, read on the first unknown name when the world's
// registry knows them) or registered by code; controllers likewise by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class World;

// A sound by id. The length is the library's unless given here.
struct AudioClip {
    std::string name;
    float lengthOverride = -1;
    AudioClip() = default;
    AudioClip(std::string n, float length = -1) : name(std::move(n)), lengthOverride(length) {}
    AudioClip(const char* n) : name(n) {}
    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !empty(); }
    float length() const;  // in the current world; 0 for an empty or unknown clip
    bool operator==(const AudioClip& o) const { return name == o.name; }
};

// An animation clip by id (the legacy clip player and the clip fields of the game).
struct AnimationClip {
    std::string name;
    float lengthOverride = -1;
    AnimationClip() = default;
    AnimationClip(std::string n, float length = -1) : name(std::move(n)), lengthOverride(length) {}
    AnimationClip(const char* n) : name(n) {}
    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !empty(); }
    float length() const;
    bool operator==(const AnimationClip& o) const { return name == o.name; }
};

// Content tables of clip lengths in seconds.
struct AudioClipTable {
    std::map<std::string, float> clips;
};

// ----------------------------------------------------------------------------- animator content

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameterDef {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorConditionDef {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransitionDef {
    std::string to;  // destination state on the same layer
    std::vector<AnimatorConditionDef> conditions;
    bool hasExitTime = false;
    float exitTime = 1;                // normalised time of the source state
    float duration = 0.25f;            // cross-fade length
    bool fixedDuration = true;         // duration in seconds, else relative to the source length
    float offset = 0;                  // normalised start time in the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

// A call made by a clip at a moment of its state.
struct AnimationEventDef {
    float normalizedTime = 0;
    std::string function;
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
};

// Lengths of animation clips, and the calls their clips make at moments of their time (used by the
// clip player and by animator states that name the clip).
struct AnimationClipTable {
    std::map<std::string, float> clips;
    std::map<std::string, std::vector<AnimationEventDef>> events;
};

struct AnimatorStateDef {
    std::string name;
    std::string tag;
    std::string clip;  // its clip; the length is taken from the library when `length` is 0
    float length = 0;  // seconds at speed 1
    float speed = 1;
    std::string speedParameter;  // a float parameter multiplying the speed, when named
    bool loop = false;
    std::vector<AnimationEventDef> events;
    std::vector<AnimatorTransitionDef> transitions;
};

struct AnimatorLayerDef {
    std::string name;
    float defaultWeight = 1;
    bool ikPass = false;
    std::string defaultState;  // the first state when empty
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransitionDef> anyStateTransitions;
};

struct AnimatorControllerDef {
    std::string name;
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorLayerDef> layers;
};

// How often a clip event at normalised time `mark` falls in (from, to] (in [from, to] at a fresh
// start), counting each loop of a looping clip; bounded for huge steps.
int ClipEventCrossings(double from, double to, double mark, bool loop, bool inclusive);

// ----------------------------------------------------------------------------- the library

class ClipLibrary {
public:
    static ClipLibrary& Of(World& world);
    static ClipLibrary& Current();

    void RegisterAudioClip(const std::string& name, float length) { m_audio[name] = length; }
    void RegisterAnimationClip(const std::string& name, float length) { m_animation[name] = length; }
    void RegisterAnimationEvents(const std::string& clip, std::vector<AnimationEventDef> events);
    // The events of a clip (empty for none or an unknown clip).
    const std::vector<AnimationEventDef>& AnimationEvents(const std::string& clip);
    void AddAudioClips(const AudioClipTable& table);
    void AddAnimationClips(const AnimationClipTable& table);
    void RegisterController(std::shared_ptr<const AnimatorControllerDef> controller);

    // Where controllers come from when a name is not registered yet; by default the world's
    // "AnimatorController" assets (content/assets/<name>.json).
    using ControllerLoader = std::function<std::shared_ptr<const AnimatorControllerDef>(const std::string&)>;
    void SetControllerLoader(ControllerLoader loader) { m_controllerLoader = std::move(loader); }

    // -1 when the clip is unknown.
    float AudioLength(const std::string& name);
    float AnimationLength(const std::string& name);
    bool HasAudio(const std::string& name) const { return m_audio.count(name) > 0; }
    bool HasAnimation(const std::string& name) const { return m_animation.count(name) > 0; }
    // One warning per clip name that content plays without knowing its length.
    void WarnUnknownAudio(const std::string& name);
    // nullptr (with an error line) for an unknown controller.
    std::shared_ptr<const AnimatorControllerDef> Controller(const std::string& name);

private:
    // Content tables are read on the first miss, once, when the world has them.
    void LoadTablesOnce();
    World* m_world = nullptr;
    bool m_tablesTried = false;
    std::map<std::string, float> m_audio;
    std::map<std::string, bool> m_warned;
    std::map<std::string, float> m_animation;
    std::map<std::string, std::vector<AnimationEventDef>> m_animationEvents;
    std::map<std::string, std::shared_ptr<const AnimatorControllerDef>> m_controllers;
    ControllerLoader m_controllerLoader;
};

}  // namespace eng
