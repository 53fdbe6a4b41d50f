/*
 * Describes the physics components to the engine's registry, tying each field name to the member
 * it fills. Colliders share one helper for their common fields, and a mesh goes through its own
 * reader and writer, because its vertices and triangles only make sense together.
 */
#include "platform/physics/Register.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/Registry.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace phys {

namespace {

// Adds the fields shared by the collider types and hands the builder back, so that the caller can
// chain the fields of its own shape.
template <typename T>
eng::TypeBuilder<T> ColliderFields(eng::TypeBuilder<T> b) {
    return b.Field("isTrigger", &T::isTrigger)
        .Field("friction", &T::friction)
        .Field("bounciness", &T::bounciness);
}

// "mesh": {"vertices": [[x, y, z], ...], "triangles": [i, j, k, ...]}, checked as a whole so that a
// bad mesh fails the load of its scene.
bool ReadMesh(MeshCollider& mesh, const nlohmann::json& j, std::string& error) {
    // The comma expressions set the error text and then return false. The shape of the object is
    // settled here, so the loops below can index both arrays freely.
    if (!j.is_object() || !j.contains("vertices") || !j.contains("triangles") || !j["vertices"].is_array() ||
        !j["triangles"].is_array())
        return error = "expected {\"vertices\": [[x, y, z], ...], \"triangles\": [...]}", false;
    std::vector<Vector3> vertices;
    // Data is gathered in local vectors, so a failure halfway through leaves the component's
    // current mesh untouched.
    for (const auto& v : j["vertices"]) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return error = "every vertex must be [x, y, z]", false;
        vertices.push_back({v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
    }
    std::vector<int> triangles;
    for (const auto& i : j["triangles"]) {
        if (!i.is_number_integer()) return error = "every triangle index must be an integer", false;
        triangles.push_back(i.get<int>());
    }
    // The loops check only the JSON types; how vertices and indices fit together is judged here,
    // and it must pass before SetMesh takes the data over.
    if (!MeshCollider::ValidateData(vertices, triangles, error)) return false;
    mesh.SetMesh(std::move(vertices), std::move(triangles));
    return true;
}

// Writes the same shape that ReadMesh accepts, with triangles as one flat index list, so the two
// must change together.
void WriteMesh(const MeshCollider& mesh, nlohmann::json& out) {
    out = nlohmann::json::object();
    auto& vertices = out["vertices"] = nlohmann::json::array();
    for (Vector3 v : mesh.vertices) vertices.push_back({v.x, v.y, v.z});
    out["triangles"] = mesh.triangles;
}

}  // namespace

// The strings are the names that data uses for components and fields, so renaming a member here
// must leave its string alone.
void RegisterPhysicsComponents(eng::ComponentRegistry& registry) {
    ColliderFields(registry.Component<BoxCollider>("BoxCollider"))
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    ColliderFields(registry.Component<SphereCollider>("SphereCollider"))
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
    ColliderFields(registry.Component<CapsuleCollider>("CapsuleCollider"))
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    ColliderFields(registry.Component<MeshCollider>("MeshCollider")).Custom("mesh", &ReadMesh, &WriteMesh);
    // Does not go through ColliderFields, so isTrigger, friction and bounciness are not registered
    // for it.
    registry.Component<CharacterController>("CharacterController")
        .Field("center", &CharacterController::center)
        .Field("radius", &CharacterController::radius)
        .Field("height", &CharacterController::height)
        .Field("stepOffset", &CharacterController::stepOffset)
        .Field("slopeLimit", &CharacterController::slopeLimit)
        .Field("skinWidth", &CharacterController::skinWidth)
        .Field("minMoveDistance", &CharacterController::minMoveDistance);
    registry.Component<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("detectCollisions", &Rigidbody::detectCollisions)
        .Field("constraints", &Rigidbody::constraints)
        .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
}

}  // namespace phys
