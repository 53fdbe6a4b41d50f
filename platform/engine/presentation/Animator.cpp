/*
 * Runs a layered state machine over a shared controller definition and delivers the animation
 * events it passes. SetController and Rebind build the live parameters and layers from the
 * definition; setters change parameters, and Advance moves each layer's states, tests transitions
 * against the parameters and starts fades through Begin. Events are gathered while the layers move
 * and dispatched afterwards, to handlers kept in a per-world table by owner. State time is
 * normalised and not wrapped: 2.5 means half way through the third pass. Integer ids are hashes of
 * names, resolved back to names before use.
 */
#include "platform/engine/presentation/Animator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WorldLocal.h"
#include "platform/engine/presentation/PresentationLog.h"
#include "platform/engine/presentation/PresentationSystems.h"

namespace eng {
namespace {

// Indexed by the value of HumanBodyBones, so the order must follow the enum.
constexpr std::string_view kBoneNames[] = {
    "Hips",          "Spine",         "Chest",         "UpperChest",    "Neck",
    "Head",          "LeftShoulder",  "LeftUpperArm",  "LeftLowerArm",  "LeftHand",
    "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",     "LeftUpperLeg",
    "LeftLowerLeg",  "LeftFoot",      "LeftToes",      "RightUpperLeg", "RightLowerLeg",
    "RightFoot",     "RightToes",     "LeftEye",       "RightEye",      "Jaw",
};
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(std::size(kBoneNames) == static_cast<size_t>(HumanBodyBones::Count));

// One registered handler. The owner reference tests false once the behaviour is gone, and both the
// sweep and the dispatch rely on that, since nothing here removes an entry at the moment its owner
// goes.
struct HandlerEntry {
    Ref<Behaviour> owner;
    std::string function;
    AnimationEventHandler handler;
};
struct HandlerTable {
    std::multimap<uint64_t, HandlerEntry> byOwner;  // by the owner's instance id
    // Number of entries at which the next registration first clears out entries without an owner.
    size_t sweepAt = 64;
    // The handlers of the events being dispatched (nested dispatches stack up); entries stay put
    // meanwhile, since the table is swept only when no dispatch runs.
    std::vector<const HandlerEntry*> calling;
    // Depth of running dispatches; above 0, calling holds pointers into byOwner and no entry may
    // be erased.
    int dispatching = 0;
};
const WorldLocal<HandlerTable> kHandlers;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char, which bytes outside ASCII
    // can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Searches depth first: a child is tested before its own descendants, and those before its next
// sibling. The root's own name is not tested. With several matches the first in that order wins.
Transform* FindDescendant(Transform& root, std::string_view name) {
    for (Transform* child : root.children()) {
        if (SameIgnoringCase(child->gameObject().name(), name)) return child;
        if (Transform* t = FindDescendant(*child, name)) return t;
    }
    return nullptr;
}

}  // namespace

std::string_view BoneName(HumanBodyBones bone) {
    const auto i = static_cast<size_t>(bone);
    // Count and values outside the enum give an empty name; a negative value becomes a huge index
    // and fails the same test.
    return i < std::size(kBoneNames) ? kBoneNames[i] : std::string_view{};
}

bool AnimatorStateInfo::IsName(std::string_view nameOrPath) const {
    const int h = Animator::StringToHash(nameOrPath);
    // The name is empty when the info describes no state, as for the next state outside a
    // transition; without this test the hashes of such an info would still be compared.
    return !name.empty() && (h == shortNameHash || h == fullPathHash);
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return Animator::StringToHash(tag) == tagHash;
}

void AddAnimationEventHandler(Behaviour& owner, std::string function, AnimationEventHandler handler) {
    HandlerTable& table = kHandlers.Get(owner.world());
    // Doubling the limit keeps the cost of sweeping small per registration. If 64 entries shrink
    // to 40 live ones, the next sweep comes at 80; if only 10 remain, it comes at 64 again.
    if (table.byOwner.size() >= table.sweepAt && table.dispatching == 0) {
        std::erase_if(table.byOwner, [](const auto& kv) { return !kv.second.owner; });
        table.sweepAt = std::max<size_t>(64, table.byOwner.size() * 2);
    }
    // Entries add up: registering the same function twice for one owner makes both handlers run.
    // Inserting into a multimap leaves existing entries in place, so this is allowed during a
    // dispatch.
    table.byOwner.emplace(owner.GetInstanceID(),
                          HandlerEntry{Ref<Behaviour>(&owner), std::move(function), std::move(handler)});
}

bool DispatchAnimationEvent(GameObject& object, const AnimationEvent& event) {
    HandlerTable& table = kHandlers.Get(object.world());
    // Collect first: a handler may add handlers or destroy objects.
    const size_t first = table.calling.size();
    for (const auto& c : object.Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b) continue;
        auto [lo, hi] = table.byOwner.equal_range(b->GetInstanceID());
        for (auto it = lo; it != hi; ++it)
            if (it->second.function == event.functionName && it->second.owner)
                table.calling.push_back(&it->second);
    }
    // Says whether a receiver was found, not whether it ran: a handler whose owner is destroyed by
    // an earlier one is skipped below and still counts.
    const bool any = table.calling.size() > first;
    ++table.dispatching;
    // Goes by index and reads the pointer anew each time, because a nested dispatch may make the
    // vector reallocate. Handlers registered by these calls are not in the list and miss this
    // event.
    for (size_t i = first; i < table.calling.size(); ++i) {
        const HandlerEntry& entry = *table.calling[i];
        // An earlier handler of this same event may have destroyed the owner.
        if (!entry.owner) continue;
        object.world().Guard("animation event", [&] { entry.handler(event); });
    }
    --table.dispatching;
    table.calling.resize(first);
    return any;
}

// ------------------------------------------------------------------------------------------------

Animator::Animator() = default;
Animator::~Animator() = default;

// Case matters, and the 32 bits are reinterpreted as a signed int, so ids are often negative. Two
// names could in principle share an id; the lookups by id take the first match.
int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a: stable across runs and platforms
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::OnLifecycle(LifecycleEvent event) {
    if (event != LifecycleEvent::Awake) return;
    PresentationObjects::Join(*this, PresentationObjects::Of(world()).animators);
    // A definition handed over before wake is kept rather than looked up again by name.
    if (!m_def && !controller.empty()) SetController(controller);
}

void Animator::SetController(const std::string& name) {
    controller = name;
    if (name.empty()) {
        // The typed empty pointer selects the other overload; a bare empty string or nullptr would
        // not do that clearly.
        SetController(std::shared_ptr<const AnimatorControllerDef>());
        return;
    }
    // When the library has no such controller, only the name changes and the present definition
    // goes on playing.
    if (auto def = ClipLibrary::Of(world()).Controller(name)) SetController(std::move(def));
}

void Animator::SetController(std::shared_ptr<const AnimatorControllerDef> def) {
    m_def = std::move(def);
    // The definition's own name replaces whatever name was set before, so the field matches what
    // is playing.
    if (m_def && !m_def->name.empty()) controller = m_def->name;
    Rebind();
}

// Starts everything afresh from the definition. It must follow every change of m_def, because each
// parameter holds a pointer into that definition. IK goals and look-at are reset too, while bones
// set with SetBoneTransform stay.
void Animator::Rebind() {
    m_params.clear();
    m_layers.clear();
    m_goals = {};
    m_lookAt = {};
    if (!m_def) return;
    for (const auto& p : m_def->parameters)
        m_params.push_back({&p, p.defaultFloat, p.defaultInt, p.defaultBool});
    for (size_t l = 0; l < m_def->layers.size(); ++l) {
        const AnimatorLayerDef& ld = m_def->layers[l];
        Layer layer;
        // The base layer starts at full weight whatever its definition says.
        layer.weight = l == 0 ? 1.0f : ld.defaultWeight;
        // Falls back to the first state when the default name matches none, and to -1, no state,
        // when the layer is empty.
        int start = ld.states.empty() ? -1 : 0;
        for (size_t s = 0; s < ld.states.size(); ++s)
            if (ld.states[s].name == ld.defaultState) start = static_cast<int>(s);
        // Marked fresh, so that an event at the very start of the state is still due on the first
        // advance.
        layer.current = {start, 0.0, true};
        m_layers.push_back(layer);
    }
}

void Animator::Warn(const std::string& text) const {
    core::LogWarning("Animator on '" + gameObject().name() + "': " + text);
}

void Animator::Log(std::string text) const {
    PresentationLog::Record(*this, "Animator", text);
}

void Animator::Log(std::initializer_list<std::string_view> parts) const {
    PresentationLog::Record(*this, "Animator", parts);
}

// ------------------------------------------------------------------------------------ parameters

const Animator::Param* Animator::FindParam(std::string_view name, AnimatorParameterType type,
                                           const char* what) const {
    // Types are matched loosely in two groups: Float with Int, and Bool with Trigger. SetFloat on
    // an Int parameter is therefore accepted and converted by the caller, while SetFloat on a Bool
    // warns and yields nullptr. An unknown name gives a different warning.
    for (const auto& p : m_params) {
        if (p.def->name != name) continue;
        const bool boolLike = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        const bool pBoolLike =
            p.def->type == AnimatorParameterType::Bool || p.def->type == AnimatorParameterType::Trigger;
        const bool numeric = !boolLike && !pBoolLike;
        if (p.def->type == type || (boolLike && pBoolLike) || numeric) return &p;
        Warn("parameter '" + std::string(name) + "' is not " + what);
        return nullptr;
    }
    Warn("parameter '" + std::string(name) + "' does not exist");
    return nullptr;
}

Animator::Param* Animator::FindParam(std::string_view name, AnimatorParameterType type, const char* what) {
    // Casting const away is fine here, since this overload is called on a non-const animator that
    // owns the parameter.
    return const_cast<Param*>(static_cast<const Animator*>(this)->FindParam(name, type, what));
}

bool Animator::HasParameter(std::string_view name) const {
    return std::any_of(m_params.begin(), m_params.end(), [&](const Param& p) { return p.def->name == name; });
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Param* p = FindParam(name, AnimatorParameterType::Float, "a float")) {
        if (p->def->type == AnimatorParameterType::Int) {
            // Truncates towards zero: 2.9 is stored as 2.
            p->i = static_cast<int>(value);
        } else {
            p->f = value;
        }
    }
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    // A damp time of zero or less sets the value outright and avoids the division below.
    if (dampTime <= 0) return SetFloat(name, value);
    const float current = GetFloat(name);
    // Moves by the share deltaTime / dampTime of the remaining distance. From 0 towards 10 with
    // damp time 0.5 and step 0.1 the share is 0.2 and the result 2; the clamp prevents overshoot
    // when the step is longer than the damp time.
    const float t = std::clamp(deltaTime / dampTime, 0.0f, 1.0f);
    SetFloat(name, current + (value - current) * t);
}

void Animator::SetInteger(std::string_view name, int value) {
    if (Param* p = FindParam(name, AnimatorParameterType::Int, "an integer")) {
        if (p->def->type == AnimatorParameterType::Float) {
            p->f = static_cast<float>(value);
        } else if (p->i != value) {
            p->i = value;
            Log("int " + std::string(name) + " " + std::to_string(value));
        }
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Param* p = FindParam(name, AnimatorParameterType::Bool, "a bool")) {
        // Compared before the assignment, which would hide the change.
        if (p->b != value) Log("bool " + std::string(name) + (value ? " true" : " false"));
        p->b = value;
    }
}

void Animator::SetTrigger(std::string_view name) {
    if (Param* p = FindParam(name, AnimatorParameterType::Trigger, "a trigger")) {
        // Stays set until a transition that names it is taken or ResetTrigger clears it, however
        // many frames that takes.
        p->b = true;
        Log("trigger " + std::string(name));
    }
}

void Animator::ResetTrigger(std::string_view name) {
    if (Param* p = FindParam(name, AnimatorParameterType::Trigger, "a trigger")) p->b = false;
}

float Animator::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorParameterType::Float, "a float");
    // An unknown or unsuitable parameter reads as 0, after the warning from FindParam.
    if (!p) return 0;
    return p->def->type == AnimatorParameterType::Int ? static_cast<float>(p->i) : p->f;
}

int Animator::GetInteger(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorParameterType::Int, "an integer");
    if (!p) return 0;
    return p->def->type == AnimatorParameterType::Float ? static_cast<int>(p->f) : p->i;
}

bool Animator::GetBool(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorParameterType::Bool, "a bool");
    return p && p->b;
}

// Turns an id back into a name by hashing each parameter's name. An unknown id becomes text such
// as "#42", which matches no ordinary name, so the call by name that follows prints its usual
// warning with the id in it.
std::string Animator::ParameterName(int id) const {
    for (const auto& p : m_params)
        if (StringToHash(p.def->name) == id) return p.def->name;
    std::string unknown = "#";
    unknown += std::to_string(id);
    return unknown;
}

void Animator::SetFloat(int id, float value) {
    SetFloat(ParameterName(id), value);
}
void Animator::SetInteger(int id, int value) {
    SetInteger(ParameterName(id), value);
}
void Animator::SetBool(int id, bool value) {
    SetBool(ParameterName(id), value);
}
void Animator::SetTrigger(int id) {
    SetTrigger(ParameterName(id));
}
void Animator::ResetTrigger(int id) {
    ResetTrigger(ParameterName(id));
}
float Animator::GetFloat(int id) const {
    return GetFloat(ParameterName(id));
}
int Animator::GetInteger(int id) const {
    return GetInteger(ParameterName(id));
}
bool Animator::GetBool(int id) const {
    return GetBool(ParameterName(id));
}

// ---------------------------------------------------------------------------------------- states

std::string Animator::StatePath(int hash, int layer) const {
    // Accepts the hash of a short name or of a full path, and returns the full path, so that the
    // lookup by name that follows lands in the layer found here. A negative layer searches them
    // all, in order, and the first match wins.
    for (int l = 0; l < layerCount(); ++l) {
        if (layer >= 0 && l != layer) continue;
        const auto& ld = m_def->layers[static_cast<size_t>(l)];
        for (const auto& st : ld.states) {
            const std::string path = ld.name + "." + st.name;
            if (StringToHash(st.name) == hash || StringToHash(path) == hash) return path;
        }
    }
    std::string unknown = "#";
    unknown += std::to_string(hash);
    return unknown;
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    Play(StatePath(stateHash, layer), layer, normalizedTime);
}

void Animator::CrossFadeInFixedTime(int stateHash, float seconds, int layer, float fixedOffset) {
    CrossFadeInFixedTime(StatePath(stateHash, layer), seconds, layer, fixedOffset);
}

// Returns nullptr for no controller, a bad layer or a state of -1, so callers can pass a layer's
// current state without checking it first.
const AnimatorStateDef* Animator::StateDef(int layer, int state) const {
    if (!m_def || layer < 0 || layer >= static_cast<int>(m_def->layers.size())) return nullptr;
    const auto& states = m_def->layers[static_cast<size_t>(layer)].states;
    if (state < 0 || state >= static_cast<int>(states.size())) return nullptr;
    return &states[static_cast<size_t>(state)];
}

// The layer goes in and out: negative means search every layer, and on success it holds the layer
// found. On failure neither argument is changed.
bool Animator::FindState(std::string_view name, int& layer, int& state) const {
    if (!m_def) return false;
    const int first = layer < 0 ? 0 : layer;
    const int last = layer < 0 ? static_cast<int>(m_def->layers.size()) - 1 : layer;
    if (layer >= static_cast<int>(m_def->layers.size())) return false;
    for (int l = first; l <= last; ++l) {
        const auto& ld = m_def->layers[static_cast<size_t>(l)];
        for (size_t s = 0; s < ld.states.size(); ++s) {
            const std::string& n = ld.states[s].name;
            // Matches "Run" or "Base.Run" for state Run in layer Base. The length test, 4 + 1 + 3
            // = 8 characters, comes first and keeps the index of the dot within the name.
            if (n == name ||
                (name.size() == ld.name.size() + 1 + n.size() && name.substr(0, ld.name.size()) == ld.name &&
                 name[ld.name.size()] == '.' && name.substr(ld.name.size() + 1) == n)) {
                layer = l;
                state = static_cast<int>(s);
                return true;
            }
        }
    }
    return false;
}

// Length in seconds at speed 1. The state's own length comes before the clip table's, and 0 means
// that neither knows one, so callers must test before dividing.
float Animator::StateLength(const AnimatorStateDef& def) const {
    if (def.length > 0) return def.length;
    if (!def.clip.empty()) {
        const float l = ClipLibrary::Of(world()).AnimationLength(def.clip);
        if (l > 0) return l;
    }
    return 0;
}

// The signed rate of the state: its own speed times the named parameter, if there is one. A name
// that matches no parameter leaves the speed as it is.
double Animator::StateSpeed(const AnimatorStateDef& def) const {
    double s = def.speed;
    if (!def.speedParameter.empty()) {
        for (const auto& p : m_params)
            if (p.def->name == def.speedParameter) s *= p.def->type == AnimatorParameterType::Int ? p.i : p.f;
    }
    return s;
}

AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
    AnimatorStateInfo info;
    const AnimatorStateDef* def = StateDef(layer, p.state);
    // With no state the default info is returned, whose empty name makes IsName false.
    if (!def) return info;
    const std::string& layerName = m_def->layers[static_cast<size_t>(layer)].name;
    info.name = def->name;
    info.shortNameHash = StringToHash(def->name);
    info.fullPathHash = StringToHash(layerName + "." + def->name);
    info.tagHash = StringToHash(def->tag);
    info.normalizedTime = static_cast<float>(p.time);
    info.speed = def->speed;
    // Dividing the total rate by the state's own speed leaves the parameter's share: speed 2 with
    // parameter 1.5 gives 3 / 2 = 1.5. A speed of 0 reports 1 instead of dividing.
    info.speedMultiplier = static_cast<float>(def->speed != 0 ? StateSpeed(*def) / def->speed : 1.0);
    const float len = StateLength(*def);
    // Playing time rather than clip time: a 2 second clip at speed 2 reports 1 second. The speed
    // parameter is not counted, and the sign is dropped so that the length stays positive.
    info.length = def->speed != 0 ? len / std::fabs(def->speed) : len;
    info.loop = def->loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) {
        Warn("layer " + std::to_string(layer) + " out of range");
        return {};
    }
    return Info(layer, m_layers[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) {
        Warn("layer " + std::to_string(layer) + " out of range");
        return {};
    }
    return Info(layer, m_layers[static_cast<size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
    // The next state is the only mark of a transition; Begin sets it, and a finished fade or a
    // direct cut clears it. A bad layer answers false without a warning.
    return layer >= 0 && layer < layerCount() && m_layers[static_cast<size_t>(layer)].next.state >= 0;
}

bool Animator::HasState(int layer, int stateHash) const {
    if (!m_def || layer < 0 || layer >= layerCount()) return false;
    const auto& ld = m_def->layers[static_cast<size_t>(layer)];
    for (const auto& s : ld.states)
        if (StringToHash(s.name) == stateHash || StringToHash(ld.name + "." + s.name) == stateHash)
            return true;
    return false;
}

std::string Animator::GetLayerName(int layer) const {
    if (!m_def || layer < 0 || layer >= layerCount()) return {};
    return m_def->layers[static_cast<size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view name) const {
    // Names are compared exactly, and the first of two layers with the same name wins.
    for (int l = 0; l < layerCount(); ++l)
        if (m_def->layers[static_cast<size_t>(l)].name == name) return l;
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? m_layers[static_cast<size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount()) {
        Warn("layer " + std::to_string(layer) + " out of range");
        return;
    }
    // Applies to layer 0 as well, whose full weight is only a starting value.
    m_layers[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

bool Animator::LayerHasIKPass(int layer) const {
    return m_def && layer >= 0 && layer < layerCount() && m_def->layers[static_cast<size_t>(layer)].ikPass;
}

// The single place where a layer changes state by request or transition. Layer and state must be
// valid already. With no fade, or nothing to fade from, the new state replaces the current one and
// any running fade is dropped; otherwise it becomes the next state and both run until the fade is
// over.
void Animator::Begin(int layer, int state, double normalizedTime, double fadeSeconds) {
    Layer& L = m_layers[static_cast<size_t>(layer)];
    if (fadeSeconds <= 0 || L.current.state < 0) {
        L.current = {state, normalizedTime, true};
        L.next = {};
        L.fadeDuration = L.fadeElapsed = 0;
    } else {
        if (L.next.state >= 0) L.current = L.next;  // a fade interrupted by another continues from its target
        L.next = {state, normalizedTime, true};
        L.fadeDuration = fadeSeconds;
        L.fadeElapsed = 0;
    }
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    // A copy of the layer, because FindState replaces a negative value with the layer it found.
    int l = layer, s = -1;
    if (!FindState(state, l, s)) {
        Warn("state '" + std::string(state) + "' not found");
        return;
    }
    Layer& L = m_layers[static_cast<size_t>(l)];
    double t = normalizedTime;
    // kKeepTime is a marker, not a time. A state already playing alone goes on from its present
    // time, say 0.4; during a fade, or for another state, the start is 0.
    if (normalizedTime == kKeepTime) t = (L.current.state == s && L.next.state < 0) ? L.current.time : 0.0;
    Begin(l, s, t, 0);
    Log("play " + std::string(state));
}

void Animator::PlayInFixedTime(std::string_view state, int layer, float fixedTime) {
    int l = layer, s = -1;
    if (!FindState(state, l, s)) {
        Warn("state '" + std::string(state) + "' not found");
        return;
    }
    const float len = StateLength(*StateDef(l, s));
    // Seconds become normalised time: 0.5 seconds into a 2 second state is 0.25. The state just
    // found makes StateDef non-null, and one without length starts at 0.
    Begin(l, s, len > 0 ? fixedTime / len : 0.0, 0);
    Log("play " + std::string(state));
}

void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedOffset) {
    int l = layer, s = -1;
    if (!FindState(state, l, s)) {
        Warn("state '" + std::string(state) + "' not found");
        return;
    }
    const Layer& L = m_layers[static_cast<size_t>(l)];
    const AnimatorStateDef* from = StateDef(l, L.current.state);
    // The duration is a share of the current state's length: 0.25 of a 2 second state fades for
    // 0.5 seconds. With no current state the fade is 0 and Begin cuts straight over.
    const double seconds = from ? normalizedDuration * Info(l, L.current).length : 0.0;
    Begin(l, s, normalizedOffset, seconds);
    Log("crossfade " + std::string(state));
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float fixedOffset) {
    int l = layer, s = -1;
    if (!FindState(state, l, s)) {
        Warn("state '" + std::string(state) + "' not found");
        return;
    }
    const float len = StateLength(*StateDef(l, s));
    // Only the offset needs converting, by the length of the target state; Begin takes the fade in
    // seconds already.
    Begin(l, s, len > 0 ? fixedOffset / len : 0.0, seconds);
    Log("crossfade " + std::string(state));
}

// -------------------------------------------------------------------------------------- advancing

bool Animator::ConditionsHold(const std::vector<AnimatorConditionDef>& conditions) const {
    // All conditions must hold, and one that names an unknown parameter never does. An empty list
    // holds, so callers that must not fire freely test for that themselves.
    for (const auto& c : conditions) {
        const Param* p = nullptr;
        for (const auto& q : m_params)
            if (q.def->name == c.parameter) p = &q;
        if (!p) return false;
        // Comparisons are made as floats. Greater and Less are strict, and Equals is exact, which
        // suits whole numbers better than computed fractions.
        const float v = p->def->type == AnimatorParameterType::Int ? static_cast<float>(p->i) : p->f;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                if (!p->b) return false;
                break;
            case AnimatorConditionMode::IfNot:
                if (p->b) return false;
                break;
            case AnimatorConditionMode::Greater:
                if (!(v > c.threshold)) return false;
                break;
            case AnimatorConditionMode::Less:
                if (!(v < c.threshold)) return false;
                break;
            case AnimatorConditionMode::Equals:
                if (v != c.threshold) return false;
                break;
            case AnimatorConditionMode::NotEqual:
                if (v == c.threshold) return false;
                break;
        }
    }
    return true;
}

// Called only when a transition is taken, so a trigger survives a test that fails on another
// condition. Bool parameters named by the conditions keep their value.
void Animator::ConsumeTriggers(const std::vector<AnimatorConditionDef>& conditions) {
    for (const auto& c : conditions)
        for (auto& p : m_params)
            if (p.def->name == c.parameter && p.def->type == AnimatorParameterType::Trigger) p.b = false;
}

void Animator::StartTransition(int layer, const AnimatorTransitionDef& t, int destination) {
    const Layer& L = m_layers[static_cast<size_t>(layer)];
    const AnimatorStateDef* from = StateDef(layer, L.current.state);
    // Worked out before Begin, which may replace the current state that the length comes from. A
    // relative duration of 0.25 on a 2 second state gives 0.5 seconds. The pointer in from stays
    // usable for the log below, since it points into the definition and not into the layer.
    const double seconds =
        t.fixedDuration ? t.duration : (from ? t.duration * Info(layer, L.current).length : 0.0);
    ConsumeTriggers(t.conditions);
    Begin(layer, destination, t.offset, seconds);
    Log({"transition ", from ? std::string_view(from->name) : std::string_view("?"), " -> ",
         StateDef(layer, destination)->name});
}

// Moves one playing state and appends the events it passed. The count says how many entries of the
// list are in use; entries beyond it are left from earlier advances and are overwritten here, so
// the list's size must not be taken for the number of events.
void Animator::AdvancePlaying(int layer, Playing& p, double dt, std::vector<PendingEvent>& events,
                              size_t& count) {
    const AnimatorStateDef* def = StateDef(layer, p.state);
    if (!def) return;
    const float len = StateLength(*def);
    const double before = p.time;
    double step = 0;
    if (len > 0) {
        // Seconds become a share of the state: 0.1 seconds at speed 2 in a 4 second state is a
        // step of 0.05. A looping state without length does not move at all.
        step = dt * StateSpeed(*def) / len;
    } else if (dt > 0 && !def->loop) {
        step = std::max(0.0, 1.0 - p.time);  // a state without length is over at once
    }
    p.time += step;
    auto collect = [&](const std::vector<AnimationEventDef>& list) {
        for (const auto& e : list) {
            // The untouched start and end times go in, so a long step over several loops can yield
            // the same event more than once.
            const int n = ClipEventCrossings(before, p.time, e.normalizedTime, def->loop, p.fresh);
            for (int i = 0; i < n; ++i) {
                if (count == events.size()) events.emplace_back();
                AnimationEvent& out = events[count++].event;
                // Assigned in place, so a reused entry's strings keep their memory.
                out.functionName.assign(e.function);
                out.floatParameter = e.floatParameter;
                out.intParameter = e.intParameter;
                out.stringParameter.assign(e.stringParameter);
                out.normalizedTime = e.normalizedTime;
                out.stateName.assign(def->name);
                out.layer = layer;
            }
        }
    };
    collect(def->events);
    // A state's events come from two places, its own definition and its clip, and the state's own
    // are queued first.
    if (!def->clip.empty()) collect(ClipLibrary::Of(world()).AnimationEvents(def->clip));
    p.fresh = false;
}

// Moves all layers first and calls handlers last. In each layer a running fade goes before
// everything else; without one, any-state transitions are tried before those of the current state,
// and at most one is started per call.
void Animator::Advance(float deltaTime) {
    if (!m_def) return;
    const double dt = static_cast<double>(deltaTime) * speed;
    // The animator's own list, unless a handler of this animator's events advances it again.
    std::vector<PendingEvent> nested;
    // With one shared list, the inner call would overwrite entries that the outer dispatch loop
    // has yet to reach.
    std::vector<PendingEvent>& events = m_advancing ? nested : m_events;
    size_t count = 0;
    for (int l = 0; l < layerCount(); ++l) {
        Layer& L = m_layers[static_cast<size_t>(l)];
        // Kept for the exit time test below, which asks what this step passed over.
        const double before = L.current.time;
        AdvancePlaying(l, L.current, dt, events, count);
        if (L.next.state >= 0) {
            // Both states move during a fade, so both can send events.
            AdvancePlaying(l, L.next, dt, events, count);
            // The absolute value lets a fade finish even when a negative speed plays the states
            // backwards.
            L.fadeElapsed += std::fabs(dt);
            if (L.fadeElapsed >= L.fadeDuration) {
                // The target keeps the time it reached during the fade and does not start again.
                L.current = L.next;
                L.next = {};
                L.fadeDuration = L.fadeElapsed = 0;
            }
            continue;  // a running fade is not interrupted by conditions
        }
        const auto& ld = m_def->layers[static_cast<size_t>(l)];
        bool moved = false;
        for (const auto& t : ld.anyStateTransitions) {
            int tl = l, ts = -1;
            // Passing this layer in tl confines the search to it; a transition cannot lead into
            // another layer. A target that is not found is passed over without a warning here.
            if (!FindState(t.to, tl, ts) || tl != l) continue;
            // Otherwise a condition that stays true would restart the state again and again.
            if (ts == L.current.state && !t.canTransitionToSelf) continue;
            // An any-state transition without conditions is not taken. Among those that hold, the
            // first in the list wins.
            if (t.conditions.empty() || !ConditionsHold(t.conditions)) continue;
            StartTransition(l, t, ts);
            moved = true;
            break;
        }
        if (moved) continue;
        const AnimatorStateDef* def = StateDef(l, L.current.state);
        if (!def) continue;
        for (const auto& t : def->transitions) {
            if (!t.hasExitTime && t.conditions.empty()) continue;  // would fire every frame: never taken
            if (t.hasExitTime) {
                // The place of the exit time within one pass: 0.75 and 1.75 both give 0.75, and
                // 1.0 gives 0.
                const double mark = t.exitTime - std::floor(t.exitTime);
                // A looping state may leave only in a step that passes the mark: with exit time
                // 0.75, a step from 1.7 to 1.8 qualifies and one from 1.8 to 1.9 waits for the
                // next pass. A state that does not loop qualifies from the exit time on, so its
                // conditions may become true later.
                const bool reached =
                    L.current.time >= t.exitTime &&
                    (!def->loop || ClipEventCrossings(before, L.current.time, mark, true, false) > 0);
                if (!reached) continue;
            }
            if (!ConditionsHold(t.conditions)) continue;
            int tl = l, ts = -1;
            // Looked up after the conditions, so a wrong target name is reported only when the
            // transition would be taken.
            if (!FindState(t.to, tl, ts) || tl != l) {
                Warn("transition to unknown state '" + t.to + "'");
                continue;
            }
            StartTransition(l, t, ts);
            break;
        }
    }
    const bool outer = !m_advancing;
    // Set only around the handlers, the one stretch where this animator can be advanced again from
    // within.
    m_advancing = true;
    // By now no layer or transition is being walked, so a handler may call Play or even
    // SetController on this animator. Events of all layers come in layer order.
    for (size_t i = 0; i < count; ++i) {
        const AnimationEvent& e = events[i].event;
        Log({"event ", e.functionName});
        if (!DispatchAnimationEvent(gameObject(), e))
            Warn("animation event '" + e.functionName + "' has no receiver");
    }
    // A nested call leaves the flag set, because the outer one is still reading m_events.
    if (outer) m_advancing = false;
}

// ------------------------------------------------------------------------------------------- IK

void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) {
    // These setters only store the wish; positions and rotations are kept as given, while weights
    // are limited to 0 to 1. Rebind clears them all.
    Goal(goal).position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) {
    Goal(goal).rotation = rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).positionWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).rotationWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
    m_lookAt.weight = std::clamp(weight, 0.0f, 1.0f);
    m_lookAt.bodyWeight = std::clamp(body, 0.0f, 1.0f);
    m_lookAt.headWeight = std::clamp(head, 0.0f, 1.0f);
    m_lookAt.eyesWeight = std::clamp(eyes, 0.0f, 1.0f);
    m_lookAt.clampWeight = std::clamp(clamp, 0.0f, 1.0f);
}

// A bone set by hand ends the search. Otherwise the hierarchy below this object is searched by
// name on each call, ignoring case, so callers that need a bone every frame do better to keep the
// result.
Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    for (const auto& [b, t] : m_bones)
        if (b == bone) return t.Get();
    return FindDescendant(transform(), BoneName(bone));
}

void Animator::SetBoneTransform(HumanBodyBones bone, Transform* transform) {
    // Removing first keeps one entry per bone. Passing nullptr therefore just drops the entry and
    // brings back the search by name.
    std::erase_if(m_bones, [&](const auto& e) { return e.first == bone; });
    if (transform) m_bones.emplace_back(bone, Ref<Transform>(transform));
}

}  // namespace eng
