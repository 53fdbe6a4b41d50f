/*
 * Stores position, rotation and scale relative to the parent and derives world values on demand by
 * walking the parent links, with nothing cached here. World setters convert into the parent's
 * space and end in the local setters, which report the change to the world. The tree is held
 * twice, as a parent pointer and as the parent's ordered child list, and SetParent keeps the two
 * in step. Sibling order is the order of that list, and path lookup searches it from the front.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace eng {

void Transform::Touch() {
    gameObject().world().NoteTransformChange();
}

void Transform::SetLocalPosition(Vector3 p) {
    m_localPosition = p;
    Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
    // The other rotation setters end here, so the stored quaternion is normalized whichever one is
    // used.
    m_localRotation = q.normalized();
    Touch();
}
void Transform::SetLocalScale(Vector3 s) {
    m_localScale = s;
    Touch();
}
Vector3 Transform::localEulerAngles() const {
    return m_localRotation.eulerAngles();
}
void Transform::SetLocalEulerAngles(Vector3 e) {
    SetLocalRotation(Quaternion::Euler(e));
}

Vector3 Transform::position() const {
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(m_parent ? m_parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    // Parent rotations multiply on the left; normalizing at each level keeps rounding errors from
    // building up in deep trees.
    return m_parent ? (m_parent->rotation() * m_localRotation).normalized() : m_localRotation;
}

void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(m_parent ? Quaternion::Inverse(m_parent->rotation()) * q : q);
}

Vector3 Transform::eulerAngles() const {
    return rotation().eulerAngles();
}
void Transform::SetEulerAngles(Vector3 e) {
    SetRotation(Quaternion::Euler(e));
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::lossyScale() const {
    Vector3 s = m_localScale;
    // Multiplies scales per axis and ignores rotation, so it is only approximate when a rotated
    // child sits under a non-uniformly scaled parent.
    for (const Transform* t = m_parent; t; t = t->m_parent) s = Vector3::Scale(s, t->m_localScale);
    return s;
}

Vector3 Transform::forward() const {
    return rotation() * Vector3::forward;
}
Vector3 Transform::right() const {
    return rotation() * Vector3::right;
}
Vector3 Transform::up() const {
    return rotation() * Vector3::up;
}
void Transform::SetForward(Vector3 f) {
    SetRotation(Quaternion::LookRotation(f));
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
    return m_parent ? m_parent->localToWorldMatrix() * local : local;
}
Matrix4x4 Transform::worldToLocalMatrix() const {
    return localToWorldMatrix().inverse();
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    // Scale, then rotate, then move: with scale 2, no rotation and position x = 5, local x = 1
    // becomes 7 in the parent's space.
    Vector3 local = m_localRotation * Vector3::Scale(p, m_localScale) + m_localPosition;
    return m_parent ? m_parent->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // Undoes the outermost parent first, then this transform's move, rotation and scale, the
    // reverse of TransformPoint.
    Vector3 inParent = m_parent ? m_parent->InverseTransformPoint(p) : p;
    Vector3 v = Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition);
    // A zero scale axis has no inverse, so that coordinate becomes 0 instead of infinity or NaN.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(v.x, m_localScale.x), safeDiv(v.y, m_localScale.y), safeDiv(v.z, m_localScale.z)};
}

Vector3 Transform::TransformDirection(Vector3 d) const {
    return rotation() * d;
}
Vector3 Transform::InverseTransformDirection(Vector3 d) const {
    return Quaternion::Inverse(rotation()) * d;
}
Vector3 Transform::TransformVector(Vector3 v) const {
    // Subtracting the transformed origin cancels the translation and leaves rotation and scale,
    // unlike TransformDirection, which only rotates.
    return TransformPoint(v) - TransformPoint(Vector3::zero);
}
Vector3 Transform::InverseTransformVector(Vector3 v) const {
    return InverseTransformPoint(v) - InverseTransformPoint(Vector3::zero);
}

void Transform::Translate(Vector3 delta, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
    Quaternion r = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world branch multiplies
        // on the left to turn about world axes.
        SetLocalRotation(m_localRotation * r);
    } else {
        SetRotation(r * rotation());
    }
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self) {
        SetLocalRotation(m_localRotation * Quaternion::AngleAxis(angle, axis));
    } else {
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Rotates the offset from the pivot: a half turn about y around x = 1 takes an object from x =
    // 2 to x = 0.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 dir = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left alone.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform& target, Vector3 worldUp) {
    LookAt(target.position(), worldUp);
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return true;
    // Walks up from the new parent; meeting this transform, including when it is passed as its own
    // parent, would close a loop and make the upward walks endless.
    for (Transform* t = parent; t; t = t->m_parent) {
        if (t == this) {
            core::LogError("Cannot make '" + gameObject().name() + "' a child of its own descendant");
            return false;
        }
    }
    if (parent && &parent->world() != &world()) {
        core::LogError("Cannot parent '" + gameObject().name() + "' to an object of another world");
        return false;
    }
    // Active state and world pose must be read before relinking, because they depend on the old
    // parent chain.
    bool wasActive = gameObject().activeInHierarchy();
    Vector3 pos = position();
    Quaternion rot = rotation();
    Vector3 scale = lossyScale();
    if (m_parent) m_parent->RemoveChild(this);
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one;
        // World scale 6 under a parent scale of 2 gives local 3; on a zero parent axis the old
        // world scale is kept as the local one.
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        SetLocalScale({safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)});
    }
    Touch();
    bool isActive = gameObject().activeInHierarchy();
    // Descendants are told only when the effective state really changed, for example on moving
    // from an inactive parent to an active one.
    if (wasActive != isActive && gameObject().activeSelf()) world().PropagateActive(gameObject(), isActive);
    return true;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        core::LogError("Transform child out of bounds");
        return nullptr;
    }
    return m_children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    // "a/b" finds child a, then b below it; an empty path returns this transform. Among children
    // with equal names the first one not being destroyed wins.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : current->m_children) {
            if (!c->gameObject().IsDestroying() && c->gameObject().name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!m_parent) return 0;
    auto& s = m_parent->m_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    s.erase(std::find(s.begin(), s.end(), this));
    // The clamp uses the size after removal: with three children the highest index is 2, which
    // also lets SetAsLastSibling pass the full child count.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (m_parent) SetSiblingIndex(m_parent->childCount());
}

void Transform::DetachChildren() {
    // Iterates over a copy because SetParent erases each child from m_children during the loop.
    auto kids = m_children;
    for (Transform* c : kids) c->SetParent(nullptr, true);
}

void Transform::RemoveChild(Transform* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
}

}  // namespace eng
