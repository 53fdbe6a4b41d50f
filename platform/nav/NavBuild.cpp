/*
 * Bakes static triangles into one block of Detour navigation data. Recast turns the triangles into
 * voxels, filters and shrinks the walkable space, and traces it into polygons, which Detour then
 * packs. When links are given the packing runs twice, because the first mesh is needed to find
 * where their ends belong. A failed bake returns an empty vector and sets the error text; a link
 * that cannot be placed does not fail the bake.
 */
#include "platform/nav/NavBuild.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace nav {

namespace {

// One deleter covers the Recast types used here, so an early return frees whatever earlier stages
// had built.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RcPtr = std::unique_ptr<T, RecastFree>;

// The search for a link's ends and the finished link both use this radius, so they agree. A width
// of 1.0 with an agent radius of 0.6 gives 0.6, not 0.5.
float LinkRadius(const NavMeshLinkData& link, const NavMeshBuildSettings& s) {
    return std::max(link.width * 0.5f, s.agentRadius);
}

struct LinkEnds {
    // Position in the caller's list, kept because unplaced links leave gaps between the placed
    // ones.
    size_t index;
    Vector3 start, end;
};

// The links whose two ends lie near the mesh (within the link's radius across and the agent height
// up or down: a ladder's points may be where a climbing body's centre is), with their ends moved onto it; the
// others are listed in `unplaced`.
std::vector<LinkEnds> PlaceLinks(const unsigned char* data, int size,
                                 const std::vector<NavMeshLinkData>& links, const NavMeshBuildSettings& s,
                                 std::vector<size_t>& unplaced) {
    std::vector<LinkEnds> placed;
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    // The temporary mesh needs its own copy: DT_TILE_FREE_DATA makes it free the buffer, while the
    // caller still frees the original. The copy must come from dtAlloc to match that release.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
    bool ready = mesh && query && copy;
    if (ready) {
        std::memcpy(copy, data, static_cast<size_t>(size));
        ready = dtStatusSucceed(mesh->init(copy, size, DT_TILE_FREE_DATA));
        // The mesh takes the buffer over only when init succeeds; after a failure it is still ours
        // to free.
        if (!ready) dtFree(copy);
        ready = ready && dtStatusSucceed(query->init(mesh, 256));
    } else if (copy) {
        dtFree(copy);
    }
    dtQueryFilter filter;
    auto onMesh = [&](Vector3 p, float radius, Vector3& out) {
        const float center[3] = {p.x, p.y, p.z};
        // These are half extents, so the box reaches this far in both directions along each axis.
        const float box[3] = {radius, std::max(s.agentHeight, s.agentClimb), radius};
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusFailed(query->findNearestPoly(center, box, &filter, &ref, nearest)) || !ref) return false;
        // The box is square, so its corners lie beyond the radius: with radius 0.5, offsets of 0.4
        // and 0.4 fit the box but fail here, since 0.32 exceeds 0.25. Height takes no part in this
        // test.
        if ((nearest[0] - p.x) * (nearest[0] - p.x) + (nearest[2] - p.z) * (nearest[2] - p.z) >
            radius * radius)
            return false;
        out = {nearest[0], nearest[1], nearest[2]};
        return true;
    };
    for (size_t i = 0; i < links.size(); ++i) {
        LinkEnds ends{i, {}, {}};
        const float radius = LinkRadius(links[i], s);
        // Both ends must succeed, so no link is joined at one end only. If the temporary mesh
        // could not be set up, every link is reported as unplaced.
        if (ready && onMesh(links[i].start, radius, ends.start) && onMesh(links[i].end, radius, ends.end))
            placed.push_back(ends);
        else
            unplaced.push_back(i);
    }
    // The query refers to the mesh, so it goes first. Freeing the mesh also frees the copy it took
    // over.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    return placed;
}

}  // namespace

std::vector<unsigned char> BuildNavMeshData(const phys::TriangleSoup& soup, const NavMeshBuildSettings& s,
                                            const std::vector<NavMeshLinkData>& links,
                                            std::vector<size_t>& unplaced, std::string& error) {
    if (soup.indices.empty()) {
        error = "there is no static geometry to bake";
        return {};
    }
    const int nverts = static_cast<int>(soup.vertices.size());
    const int ntris = static_cast<int>(soup.indices.size() / 3);
    std::vector<float> verts;
    verts.reserve(soup.vertices.size() * 3);
    for (const auto& v : soup.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // World sizes become whole cells, rounded to the strict side: height and radius up, climb
    // down. With cells 0.25 high, a height of 1.8 needs 8 cells (7.2 rounded up) and a climb of
    // 0.6 allows 2 (2.4 rounded down).
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas count cells, not world units: with cells of 0.25, these 64 cells cover 4 square
    // units.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour accepts at most six vertices per polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "the height field could not be created";
        return {};
    }
    // Zero means not walkable, and marking changes only triangles within the slope limit. Steep
    // ones are still rasterized, so they act as obstacles.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, soup.indices.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, soup.indices.data(), areas.data(), ntris, *solid,
                              cfg.walkableClimb)) {
        error = "rasterizing failed";
        return {};
    }
    // The filters edit the solid field, so they must run before the compact field is built from
    // it. They let the agent step onto low obstacles, then rule out ledges and spaces without
    // enough headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    // The order matters, as each step works on the result of the one before. Erosion pulls the
    // walkable area back by the agent's radius, so that a path along its edge keeps the body clear
    // of walls.
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "building walkable regions failed";
        return {};
    }
    RcPtr<rcContourSet> contours(rcAllocContourSet());
    RcPtr<rcPolyMesh> mesh(rcAllocPolyMesh());
    RcPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!contours || !mesh || !detail ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours) ||
        !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *mesh) ||
        !rcBuildPolyMeshDetail(&ctx, *mesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail)) {
        error = "building the polygon mesh failed";
        return {};
    }
    if (mesh->npolys == 0) {
        error = "no walkable surface was found";
        return {};
    }
    // Walkable polygons get area 0 and the matching flag bit, so an area mask filters by flags.
    for (int i = 0; i < mesh->npolys; ++i) {
        // This must come before the shift: RC_WALKABLE_AREA is 63, which is too far to shift a
        // 32-bit value.
        if (mesh->areas[i] == RC_WALKABLE_AREA) mesh->areas[i] = kWalkableArea;
        mesh->flags[i] = static_cast<unsigned short>(1u << mesh->areas[i]);
    }
    dtNavMeshCreateParams params{};
    params.verts = mesh->verts;
    params.vertCount = mesh->nverts;
    params.polys = mesh->polys;
    params.polyAreas = mesh->areas;
    params.polyFlags = mesh->flags;
    params.polyCount = mesh->npolys;
    params.nvp = mesh->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes the agent's sizes in world units, not the cell counts used by Recast above.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, mesh->bmin);
    rcVcopy(params.bmax, mesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "the navigation data could not be created";
        return {};
    }
    if (!links.empty()) {
        // Detour joins a link's ends only to polygons very close to them, and a point drawn on the
        // floor lies a little below the mesh: put each end on the mesh first, then build again.
        std::vector<LinkEnds> placed = PlaceLinks(data, size, links, s, unplaced);
        dtFree(data);
        data = nullptr;
        // The parameters keep bare pointers into these vectors, so they must be completely filled
        // before data() is taken and must outlive the second build. They hide the outer verts and
        // areas.
        std::vector<float> verts, radii;
        std::vector<unsigned char> dirs, areas;
        std::vector<unsigned short> flags;
        std::vector<unsigned int> ids;
        for (const LinkEnds& l : placed) {
            const NavMeshLinkData& link = links[l.index];
            verts.insert(verts.end(), {l.start.x, l.start.y, l.start.z, l.end.x, l.end.y, l.end.z});
            radii.push_back(LinkRadius(link, s));
            dirs.push_back(link.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
            // Flags are 16 bits wide, so the area must stay within 0 to 15 to have a bit: area 3
            // gives flag 8, and area 20 is stored as 15.
            const int area = std::clamp(link.area, 0, 15);
            areas.push_back(static_cast<unsigned char>(area));
            flags.push_back(static_cast<unsigned short>(1u << area));
            // The caller's index travels as the user id: if link 1 of three is unplaced, the ids
            // are 0 and 2.
            ids.push_back(static_cast<unsigned int>(l.index));
        }
        params.offMeshConVerts = verts.data();
        params.offMeshConRad = radii.data();
        params.offMeshConDir = dirs.data();
        params.offMeshConAreas = areas.data();
        params.offMeshConFlags = flags.data();
        params.offMeshConUserID = ids.data();
        params.offMeshConCount = static_cast<int>(placed.size());
        if (!dtCreateNavMeshData(&params, &data, &size)) {
            error = "the navigation data could not be created";
            return {};
        }
    }
    // Copying into a vector spares the caller from having to release Detour's buffer with dtFree.
    std::vector<unsigned char> out(data, data + size);
    dtFree(data);
    return out;
}

}  // namespace nav
