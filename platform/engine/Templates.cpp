/*
 * Turns a template name or a live object into a prototype and builds a new object tree from it.
 * The overloads narrow down to two full versions, one for names and one for originals. Both enter
 * the world's scope, get a prototype, pass it to BuildOne and log whatever error text comes back.
 */
#include "platform/engine/Templates.h"

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TemplatesPrototype.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"

namespace eng {

namespace {

World& WorldFor(Transform* parent) {
    return parent ? parent->world() : World::Current();
}

GameObject* BuildOne(World& world, const content::Prototype& proto, std::optional<Pose> pose,
                     Transform* parent, std::string& error) {
    std::vector<GameObject*> roots;
    Ref<GameObject> root;
    {
        // This scope must close before the result is read, because the new objects wake as it
        // ends. By then the fields and the pose are set, and the Ref outside the block can tell
        // whether the object survived.
        World::ConstructionScope construction(world);
        if (!content::BuildPrototype(world, proto, parent, roots, error)) return nullptr;
        if (roots.size() != 1) {
            for (GameObject* r : roots) world.DestroyImmediate(*r);
            error = "A template must have exactly one root object";
            return nullptr;
        }
        // Runs after parenting and replaces the position and rotation from the prototype; the
        // scale stays.
        if (pose) roots[0]->transform().SetPositionAndRotation(pose->position, pose->rotation);
        root = roots[0];
    }
    // An Awake of the copy may have destroyed it again.
    return root.Get();
}

}  // namespace

GameObject* Instantiate(World& world, const std::string& templateName, std::optional<Pose> pose,
                        Transform* parent) {
    WorldScope scope(world);
    std::string error;
    auto proto = content::TemplatesOf(world).Get(templateName, error);
    GameObject* made = proto ? BuildOne(world, *proto, pose, parent, error) : nullptr;
    // A null result without error text means that the object was destroyed while waking, which is
    // not reported as a failure.
    if (!made && !error.empty()) core::LogError(error);
    return made;
}

GameObject* Instantiate(const std::string& templateName, Transform* parent) {
    return Instantiate(WorldFor(parent), templateName, std::nullopt, parent);
}
GameObject* Instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    return Instantiate(WorldFor(parent), templateName, Pose{position, rotation}, parent);
}
GameObject* Instantiate(const TemplateRef& ref, Transform* parent) {
    return Instantiate(ref.name, parent);
}
GameObject* Instantiate(const TemplateRef& ref, Vector3 position, Quaternion rotation, Transform* parent) {
    return Instantiate(ref.name, position, rotation, parent);
}

GameObject* Instantiate(const GameObject& original, std::optional<Pose> pose, Transform* parent) {
    World& world = original.world();
    WorldScope scope(world);
    if (original.IsDestroying()) {
        core::LogError("'" + original.name() + "' is being destroyed and can't be copied");
        return nullptr;
    }
    const ComponentRegistry* registry = world.Registry();
    // Used when the world has no registry: no component type is found in it, so the copy keeps the
    // objects and their transforms but no other components.
    ComponentRegistry empty;
    auto proto = content::PrototypeOfObject(original, registry ? *registry : empty);
    // A copy without a parent would otherwise read the original's local pose as a world pose. With
    // an original at local x = 2 under an unrotated, unscaled parent at x = 10, the copy goes to x
    // = 12.
    if (!pose && !parent) pose = Pose{original.transform().position(), original.transform().rotation()};
    std::string error;
    GameObject* made = BuildOne(world, *proto, pose, parent, error);
    if (!made && !error.empty()) core::LogError(error);
    return made;
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    return Instantiate(original, std::nullopt, parent);
}
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    return Instantiate(original, Pose{position, rotation}, parent);
}

std::string SaveAsTemplate(const GameObject& root) {
    WorldScope scope(root.world());
    const ComponentRegistry* registry = root.world().Registry();
    ComponentRegistry empty;
    return content::TemplateJsonOf(root, registry ? *registry : empty).dump(2) + "\n";
}

bool ValidateTemplate(World& world, const std::string& templateName, std::string& error) {
    return content::TemplatesOf(world).Get(templateName, error) != nullptr;
}

}  // namespace eng
