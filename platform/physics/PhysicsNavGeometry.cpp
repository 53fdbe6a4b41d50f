// The solid static colliders as triangles, for baking the navigation mesh.
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsImpl.h"

namespace phys {

// Collects the solid colliders that belong to no body or character as world-space triangles. It
// syncs first, because it reads the pose and shape stored in the proxies rather than the
// components' current fields. Meshes are copied triangle by triangle, boxes are built from their
// corners, and spheres and capsules are sampled into a coarse hull. The triangles share no
// vertices.
TriangleSoup PhysicsImpl::CollectStaticGeometry(int layerMask) {
    EnsureSynced();
    TriangleSoup soup;
    auto addTriangle = [&](btVector3 a, btVector3 b, btVector3 c) {
        // Taken before the vertices are added, so the second triangle gets base 3 and indices 3, 4
        // and 5.
        int base = static_cast<int>(soup.vertices.size());
        soup.vertices.push_back(FromBt(a));
        soup.vertices.push_back(FromBt(b));
        soup.vertices.push_back(FromBt(c));
        soup.indices.insert(soup.indices.end(), {base, base + 1, base + 2});
    };
    for (auto& p : colliders) {
        if (p->owner || p->trigger || p->character || !p->collider) continue;
        // Also leaves out a collider that has a rigid body but no owner set in its proxy.
        if (p->collider->attachedRigidbody()) continue;
        if (!((static_cast<uint32_t>(layerMask) >> (p->collider->gameObject().layer() & 31)) & 1u)) continue;
        const btTransform& pose = p->pose;
        // The kind comes from the applied shape key, so the casts below fit the shape that was
        // built, even if the collider's field has changed.
        switch (p->key.kind) {
            case ShapeKind::Mesh:
                // An incomplete triangle at the end is dropped: seven indices give two triangles.
                for (size_t i = 0; i + 2 < p->meshIndices.size(); i += 3) {
                    auto v = [&](int idx) {
                        // Vertices are packed as three floats each, so index 4 starts at float 12.
                        const float* f = &p->meshVertices[static_cast<size_t>(idx) * 3];
                        return pose * btVector3(f[0], f[1], f[2]);
                    };
                    addTriangle(v(p->meshIndices[i]), v(p->meshIndices[i + 1]), v(p->meshIndices[i + 2]));
                }
                break;
            case ShapeKind::Box: {
                auto* box = static_cast<btBoxShape*>(p->shape.get());
                // Bullet stores a box shrunk by its collision margin; this call returns the full
                // size.
                btVector3 h = box->getHalfExtentsWithMargin();
                btVector3 corner[8];
                // The bits of i choose the signs of x, y and z. Corner 5 has bits 0 and 2 set and
                // lies at (+x, -y, +z).
                for (int i = 0; i < 8; ++i)
                    corner[i] = pose * btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(),
                                                 i & 4 ? h.z() : -h.z());
                // Faces wound so that their normals point outwards.
                static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
                for (auto& f : kFaces) {
                    // Each face is split along the diagonal from its first to its third corner,
                    // and both halves keep the face's winding.
                    addTriangle(corner[f[0]], corner[f[1]], corner[f[2]]);
                    addTriangle(corner[f[0]], corner[f[2]], corner[f[3]]);
                }
                break;
            }
            case ShapeKind::Sphere:
            case ShapeKind::Capsule: {
                // A coarse hull is enough for walkable-area baking.
                auto* convex = static_cast<btConvexShape*>(p->shape.get());
                constexpr int kRings = 6, kSegments = 8;
                btVector3 points[kRings + 1][kSegments];
                // Six bands need seven rows of points. Row 0 looks straight up, row 3 sideways and
                // row 6 straight down.
                for (int r = 0; r <= kRings; ++r) {
                    float phi = SIMD_PI * static_cast<float>(r) / kRings;
                    for (int s = 0; s < kSegments; ++s) {
                        float theta = SIMD_2_PI * static_cast<float>(s) / kSegments;
                        btVector3 dir(std::sin(phi) * std::cos(theta), std::cos(phi),
                                      std::sin(phi) * std::sin(theta));
                        // The supporting vertex is the shape's farthest point in a direction, so
                        // one loop serves both spheres and capsules of either orientation.
                        points[r][s] = pose * convex->localGetSupportingVertex(dir);
                    }
                }
                for (int r = 0; r < kRings; ++r)
                    for (int s = 0; s < kSegments; ++s) {
                        // Wraps the last segment round to the first: 7 is followed by 0, which
                        // closes the hull.
                        int n = (s + 1) % kSegments;
                        addTriangle(points[r][s], points[r + 1][n], points[r + 1][s]);
                        addTriangle(points[r][s], points[r][n], points[r + 1][n]);
                    }
                break;
            }
        }
    }
    return soup;
}

}  // namespace phys
