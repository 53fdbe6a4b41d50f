#pragma once
// Making objects from templates (content/templates/<name>.json) and copying live objects.
// Both build inside a construction scope, so the new objects wake together (Awake, then OnEnable)
// and can find each other in Awake. On failure they return null after one error line, and nothing
// of the copy is left behind.
#include <optional>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Registry.h"

namespace eng {

class GameObject;
class Transform;
class World;

struct Pose {
    Vector3 position{};
    Quaternion rotation = Quaternion::identity;
};

// From a template, in the current world (or the parent's). With a pose, the root is placed there in
// world space; without one, it keeps the template's pose relative to the parent.
GameObject* Instantiate(const std::string& templateName, Transform* parent = nullptr);
GameObject* Instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& ref, Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& ref, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(World& world, const std::string& templateName, std::optional<Pose> pose,
                        Transform* parent);

// A deep copy through the registered fields. References inside the copied tree point at the copy;
// references to other objects are kept. Without a pose and a parent the copy takes the original's
// world pose; with a parent only, its local pose.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, std::optional<Pose> pose, Transform* parent);

// The object tree in the template file format (what Instantiate reads back). References inside the
// tree are written as paths; references out of it are left empty, with a warning.
std::string SaveAsTemplate(const GameObject& root);

// Parses and checks a template without creating anything (cached like an instantiation).
bool ValidateTemplate(World& world, const std::string& templateName, std::string& error);

}  // namespace eng
