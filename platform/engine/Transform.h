/*
 * Declares a node of the game object hierarchy. A node stores only its pose relative to its
 * parent, plus raw links up and down the tree. No world pose is stored, so the world-space calls
 * have to work from the local values and the chain of parents. World walks these links to find
 * roots, pass activity down and destroy whole subtrees.
 */
#pragma once
// Position, rotation and scale of a game object, relative to its parent.
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Vector3 localPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return m_localRotation; }
    void SetLocalRotation(Quaternion q);
    Vector3 localScale() const { return m_localScale; }
    void SetLocalScale(Vector3 s);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(Vector3 e);

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 e);
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    Vector3 lossyScale() const;

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    void SetForward(Vector3 f);

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const;
    Vector3 InverseTransformDirection(Vector3 d) const;
    Vector3 TransformVector(Vector3 v) const;
    Vector3 InverseTransformVector(Vector3 v) const;

    void Translate(Vector3 delta, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up);
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up);

    Transform* parent() const { return m_parent; }
    // Re-parents; with worldPositionStays the world pose is kept. A cycle is refused with an error.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;
    // Hands out the live list by reference, so it changes when children come or go. Code that runs
    // hooks while walking it needs a copy first, as World::PropagateActive does.
    const std::vector<Transform*>& children() const { return m_children; }
    // Finds a descendant by a path of child names, "Arm/Hand".
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

private:
    friend class GameObject;
    // World cuts a destroyed subtree loose from its surviving parent through RemoveChild and
    // m_parent.
    friend class World;
    void RemoveChild(Transform* child);
    void Touch();

    Vector3 m_localPosition{};
    Quaternion m_localRotation = Quaternion::identity;
    // Scale starts at one rather than zero, because a zero scale would collapse the object to a
    // point.
    Vector3 m_localScale{1, 1, 1};
    // Null marks a root: World::RootObjects, World::Find and DontDestroyOnLoad all test for it.
    Transform* m_parent = nullptr;       // not owned: the parent outlives the link
    std::vector<Transform*> m_children;  // not owned: each child's object owns it
};

}  // namespace eng
