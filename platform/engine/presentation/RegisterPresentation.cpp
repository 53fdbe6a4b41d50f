/*
 * Tells the component registry which names content uses for presentation types and which C++
 * members those names reach. The one public function runs three helpers in turn: animator data and
 * clip tables, then the audio and animation players, then cameras, effects, renderers and lights.
 * Enums and structs are registered ahead of the types whose fields use them. The strings are the
 * content format: renaming a C++ member leaves content valid, while changing a string here breaks
 * the files that use it.
 */
#include "platform/engine/presentation/RegisterPresentation.h"

#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Animation.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/Camera.h"
#include "platform/engine/presentation/ClipFields.h"
#include "platform/engine/presentation/Effects.h"
#include "platform/engine/presentation/Renderer.h"

namespace eng {
namespace {

// Builds the animator data from the bottom up: conditions, then transitions and events, then
// states, layers and finally the controller that holds them all.
void RegisterAnimatorContent(ComponentRegistry& reg) {
    using P = AnimatorParameterType;
    // Each pair ties a content word to an enumerator, so the C++ enum can be reordered without
    // touching content. A new enumerator needs its own pair here.
    reg.Enum<P>("AnimatorParameterType",
                {{"Float", P::Float}, {"Int", P::Int}, {"Bool", P::Bool}, {"Trigger", P::Trigger}});
    using M = AnimatorConditionMode;
    reg.Enum<M>("AnimatorConditionMode", {{"If", M::If},
                                          {"IfNot", M::IfNot},
                                          {"Greater", M::Greater},
                                          {"Less", M::Less},
                                          {"Equals", M::Equals},
                                          {"NotEqual", M::NotEqual}});
    // Float, int and bool each have their own default field. A Trigger has none.
    reg.Struct<AnimatorParameterDef>("AnimatorParameter")
        .Field("name", &AnimatorParameterDef::name)
        .Field("type", &AnimatorParameterDef::type)
        .Field("defaultFloat", &AnimatorParameterDef::defaultFloat)
        .Field("defaultInt", &AnimatorParameterDef::defaultInt)
        .Field("defaultBool", &AnimatorParameterDef::defaultBool);
    // The parameter is given as a field of the condition, next to the mode and threshold, so
    // content that renames a parameter must also change the conditions that refer to it.
    reg.Struct<AnimatorConditionDef>("AnimatorCondition")
        .Field("parameter", &AnimatorConditionDef::parameter)
        .Field("mode", &AnimatorConditionDef::mode)
        .Field("threshold", &AnimatorConditionDef::threshold);
    // There is a target but no source field. The source follows from where the transition is
    // listed: under a state's transitions, or under the layer's anyStateTransitions.
    reg.Struct<AnimatorTransitionDef>("AnimatorTransition")
        .Field("to", &AnimatorTransitionDef::to)
        .Field("conditions", &AnimatorTransitionDef::conditions)
        .Field("hasExitTime", &AnimatorTransitionDef::hasExitTime)
        .Field("exitTime", &AnimatorTransitionDef::exitTime)
        .Field("duration", &AnimatorTransitionDef::duration)
        .Field("fixedDuration", &AnimatorTransitionDef::fixedDuration)
        .Field("offset", &AnimatorTransitionDef::offset)
        .Field("canTransitionToSelf", &AnimatorTransitionDef::canTransitionToSelf);
    // The float, int and string parameters are separate fields, so one event can carry all three
    // at once.
    reg.Struct<AnimationEventDef>("AnimationEvent")
        .Field("normalizedTime", &AnimationEventDef::normalizedTime)
        .Field("function", &AnimationEventDef::function)
        .Field("floatParameter", &AnimationEventDef::floatParameter)
        .Field("intParameter", &AnimationEventDef::intParameter)
        .Field("stringParameter", &AnimationEventDef::stringParameter);
    // Events and transitions are nested in the state that owns them, which is why both structs are
    // registered above.
    reg.Struct<AnimatorStateDef>("AnimatorState")
        .Field("name", &AnimatorStateDef::name)
        .Field("tag", &AnimatorStateDef::tag)
        .Field("clip", &AnimatorStateDef::clip)
        .Field("length", &AnimatorStateDef::length)
        .Field("speed", &AnimatorStateDef::speed)
        .Field("speedParameter", &AnimatorStateDef::speedParameter)
        .Field("loop", &AnimatorStateDef::loop)
        .Field("events", &AnimatorStateDef::events)
        .Field("transitions", &AnimatorStateDef::transitions);
    // The ikPass flag belongs to the layer, and AnimationSystem asks for it layer by layer before
    // it calls the OnAnimatorIK hooks.
    reg.Struct<AnimatorLayerDef>("AnimatorLayer")
        .Field("name", &AnimatorLayerDef::name)
        .Field("defaultWeight", &AnimatorLayerDef::defaultWeight)
        .Field("ikPass", &AnimatorLayerDef::ikPass)
        .Field("defaultState", &AnimatorLayerDef::defaultState)
        .Field("states", &AnimatorLayerDef::states)
        .Field("anyStateTransitions", &AnimatorLayerDef::anyStateTransitions);
    // Registered as an asset, not a struct: a controller is content in its own right, and an
    // Animator component refers to it through its controller field.
    reg.Asset<AnimatorControllerDef>("AnimatorController")
        .Field("name", &AnimatorControllerDef::name)
        .Field("parameters", &AnimatorControllerDef::parameters)
        .Field("layers", &AnimatorControllerDef::layers);
    // The two clip tables are assets as well, so clip data is kept apart from the components that
    // play the clips.
    reg.Asset<AudioClipTable>("AudioClips").Field("clips", &AudioClipTable::clips);
    reg.Asset<AnimationClipTable>("AnimationClips")
        .Field("clips", &AnimationClipTable::clips)
        .Field("events", &AnimationClipTable::events);
}

void RegisterPlayers(ComponentRegistry& reg) {
    // The builder is kept in a variable because ClipField is a free function that takes it as an
    // argument and cannot be part of a chain of Field calls.
    auto audio = reg.Component<AudioSource>("AudioSource");
    ClipField(audio, "clip", &AudioSource::clip);
    // Plain settings are bound to their members. Volume and pitch are bound to a getter and setter
    // pair instead, so a value from content passes through SetVolume or SetPitch just as one from
    // code does.
    audio.Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Property<float>("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property<float>("pitch", &AudioSource::pitch, &AudioSource::SetPitch);
    // The listener has no content fields; registering the name alone lets content add one to an
    // object.
    reg.Component<AudioListener>("AudioListener");

    // Only the controller and the speed come from content here. Parameters and their defaults
    // belong to the controller asset, so they are not repeated on the component.
    reg.Component<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed);

    using W = WrapMode;
    // Registered before Animation, whose wrapMode field is set with these words.
    reg.Enum<W>("WrapMode", {{"Default", W::Default},
                             {"Once", W::Once},
                             {"Loop", W::Loop},
                             {"PingPong", W::PingPong},
                             {"ClampForever", W::ClampForever}});
    auto clips = reg.Component<Animation>("Animation");
    // Both the single clip and the clip list go through ClipField, like the clip of an
    // AudioSource, so a change to that helper affects all three.
    ClipField(clips, "clip", &Animation::clip);
    ClipField(clips, "clips", &Animation::clips);
    clips.Field("playAutomatically", &Animation::playAutomatically).Field("wrapMode", &Animation::wrapMode);
}

void RegisterViewAndEffects(ComponentRegistry& reg) {
    // These settings are bound as plain members, so a camera setting that needs checking or a side
    // effect on writing would have to become a Property.
    reg.Component<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("rect", &Camera::rect);
    reg.Component<PostProcessing>("PostProcessing")
        .Field("ambientOcclusion", &PostProcessing::ambientOcclusion)
        .Field("motionBlur", &PostProcessing::motionBlur)
        .Field("chromaticAberration", &PostProcessing::chromaticAberration)
        .Field("antialiasing", &PostProcessing::antialiasing)
        .Field("bloom", &PostProcessing::bloom);

    using Main = ParticleSystem::MainModule;
    // The content name differs from the C++ one: MainModule is known to the registry as
    // ParticleMain, and EmissionModule below as ParticleEmission.
    reg.Struct<Main>("ParticleMain")
        .Field("duration", &Main::duration)
        .Field("loop", &Main::loop)
        .Field("playOnAwake", &Main::playOnAwake)
        .Field("startLifetime", &Main::startLifetime)
        .Field("startSpeed", &Main::startSpeed)
        .Field("startSize", &Main::startSize)
        .Field("startColor", &Main::startColor)
        .Field("maxParticles", &Main::maxParticles);
    using Emission = ParticleSystem::EmissionModule;
    reg.Struct<Emission>("ParticleEmission")
        .Field("enabled", &Emission::enabled)
        .Field("rateOverTime", &Emission::rateOverTime);
    // The component has just two fields, each a nested struct, so content writes a particle
    // setting such as duration inside main and not directly on the component.
    reg.Component<ParticleSystem>("ParticleSystem")
        .Field("main", &ParticleSystem::main)
        .Field("emission", &ParticleSystem::emission);

    // Positions is a Property because the points are reached through accessors. The type is
    // spelled out, as for volume and pitch, and content gives the whole list at once.
    reg.Component<LineRenderer>("LineRenderer")
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("widthMultiplier", &LineRenderer::widthMultiplier)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("loop", &LineRenderer::loop)
        .Property<std::vector<Vector3>>("positions", &LineRenderer::Positions, &LineRenderer::SetPositions);
    reg.Component<TrailRenderer>("TrailRenderer")
        .Field("time", &TrailRenderer::time)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("emitting", &TrailRenderer::emitting)
        .Field("autodestruct", &TrailRenderer::autodestruct);

    // Content says materials while the member is materialIds. The ids are turned into Material
    // objects when the renderer wakes, so writing the list later does not change the materials in
    // use.
    reg.Component<MeshRenderer>("MeshRenderer")
        .Field("materials", &MeshRenderer::materialIds)
        .Field("receiveShadows", &MeshRenderer::receiveShadows)
        .Field("castShadows", &MeshRenderer::castShadows);
    // The first three fields come from the Renderer base but are listed again, since each
    // component type is registered by itself. A new shared renderer field has to be added in both
    // places.
    reg.Component<SkinnedMeshRenderer>("SkinnedMeshRenderer")
        .Field("materials", &SkinnedMeshRenderer::materialIds)
        .Field("receiveShadows", &SkinnedMeshRenderer::receiveShadows)
        .Field("castShadows", &SkinnedMeshRenderer::castShadows)
        .Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh)
        .Field("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen);

    using L = LightType;
    reg.Enum<L>("LightType",
                {{"Spot", L::Spot}, {"Directional", L::Directional}, {"Point", L::Point}, {"Area", L::Area}});
    // Fields that content leaves out should be read against the defaults in the Light class, for
    // example a Point light with intensity 1 and range 10.
    reg.Component<Light>("Light")
        .Field("type", &Light::type)
        .Field("intensity", &Light::intensity)
        .Field("color", &Light::color)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle)
        .Field("shadows", &Light::shadows);
}

}  // namespace

// The single entry point. A component added to one of the helpers needs no further call here, but
// a new helper does.
void RegisterPresentationComponents(ComponentRegistry& registry) {
    RegisterAnimatorContent(registry);
    RegisterPlayers(registry);
    RegisterViewAndEffects(registry);
}

}  // namespace eng
