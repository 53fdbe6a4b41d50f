/*
 * Holds a world's Detour mesh, answers position, path and height queries on it, and ticks the
 * agents after Update. Bake gathers static geometry and links, hashes them into a key, and loads
 * the cached mesh if the key matches or builds and stores a new one. Queries pass through
 * EnsureBaked, which compares the scene generation and link version with those of the last bake; a
 * link change therefore just bumps a counter, and the cost falls on the next query. The static
 * NavMesh functions forward to the current world's instance.
 */
#include "platform/nav/NavWorld.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavBuild.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshLink.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace nav {

namespace {

constexpr char kMagic[4] = {'K', 'X', 'N', 'V'};
// Checked in the header and also hashed into the key, so a file with another number is rebuilt.
// Raise it when the baked data changes in a way its inputs do not show.
constexpr uint32_t kCacheVersion = 2;  // 2: off-mesh links
// Limits both the polygons and the corners of a path, whose buffers lie on the stack. A longer
// route is cut off and reported as partial.
constexpr int kMaxPathPolys = 512;

// Written to disk as raw bytes, so reordering or resizing a field changes the file format. `size`
// and `checksum` cover the mesh data after the header; `key` identifies the inputs it was baked
// from.
struct CacheHeader {
    char magic[4];
    uint32_t version;
    uint64_t key;
    uint64_t size;
    uint64_t checksum;
};

// Passing an earlier result as `h` continues that hash, which lets Bake chain separate buffers
// into one key. The multiplication wraps, as unsigned arithmetic may.
uint64_t Fnv(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Turns "a/b c" into "a_b_c". Two scenes can end up with the same file name; the key in the header
// then decides whether the data fits. The cast matters because isalnum is undefined for negative
// char values.
std::string SafeName(const std::string& scene) {
    std::string out;
    for (char c : scene)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? "scene" : out;
}

}  // namespace

// After Clear or Load, `mesh` and `query` are either both set or both null, so testing `query` is
// enough to know whether a mesh is loaded.
struct NavImpl {
    explicit NavImpl(eng::World& w) : world(w) {}
    ~NavImpl() { Clear(); }

    void Clear() {
        // The query refers to the mesh, so it goes first.
        if (query) dtFreeNavMeshQuery(query);
        if (mesh) dtFreeNavMesh(mesh);
        query = nullptr;
        mesh = nullptr;
    }

    bool Load(const std::vector<unsigned char>& data) {
        Clear();
        // DT_TILE_FREE_DATA passes ownership of the buffer to the mesh, which releases it with
        // Detour's allocator; the vector's own memory could not be handed over.
        auto* copy = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
        std::memcpy(copy, data.data(), data.size());
        mesh = dtAllocNavMesh();
        if (!mesh || dtStatusFailed(mesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
            if (!mesh) dtFree(copy);
            Clear();
            return false;
        }
        query = dtAllocNavMeshQuery();
        // 4096 is the number of search nodes. When a search runs out of them, Detour gives the way
        // to the closest polygon it found, which CalculatePath reports as partial.
        if (!query || dtStatusFailed(query->init(mesh, 4096))) {
            Clear();
            return false;
        }
        return true;
    }

    dtQueryFilter Filter(int areaMask) const {
        dtQueryFilter f;
        // Detour's polygon flags are 16 bits wide. kAllAreas (-1) becomes 0xffff and accepts a
        // polygon with any flag set, 1 accepts those with bit 0, and 0 accepts none.
        f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
        f.setExcludeFlags(0);
        return f;
    }

    bool Nearest(Vector3 p, Vector3 extents, int areaMask, dtPolyRef& ref, Vector3& nearest) const {
        if (!query) return false;
        dtQueryFilter f = Filter(areaMask);
        float c[3] = {p.x, p.y, p.z}, e[3] = {extents.x, extents.y, extents.z}, out[3];
        // Detour reports success even when the box holds no polygon, leaving `ref` at 0, so both
        // are checked. The extents are half sizes.
        if (dtStatusFailed(query->findNearestPoly(c, e, &f, &ref, out)) || !ref) return false;
        nearest = {out[0], out[1], out[2]};
        return true;
    }

    // The nearest mesh point of a path's end: near first, then straight above or below (the floor
    // under a falling body, the deck under a target in the air), then in ever wider boxes, so that a
    // target far off the mesh still gets the way to the closest place. `far` tells that the point
    // lies beyond the near box.
    bool Project(Vector3 p, int areaMask, dtPolyRef& ref, Vector3& nearest, bool& far) const {
        // Half sizes, tried in order. A floor 10 below the point is missed by the first box, which
        // reaches 4 down, and found by the second with `far` set.
        static constexpr Vector3 kBoxes[] = {
            {2, 4, 2}, {2, 64, 2}, {8, 64, 8}, {32, 64, 32}, {128, 128, 128}};
        far = false;
        for (const Vector3& box : kBoxes) {
            if (Nearest(p, box, areaMask, ref, nearest)) return true;
            far = true;
        }
        return false;
    }

    eng::World& world;
    NavMeshBuildSettings settings;
    dtNavMesh* mesh = nullptr;  // owned; freed by Clear
    dtNavMeshQuery* query = nullptr;
    bool fromCache = false;
    // -1 marks that no bake stands for the current scene.
    int bakedGeneration = -1;
    std::string bakedScene;
    std::vector<eng::Ref<NavMeshAgent>> agents;  // emptied slots are squeezed out after ticks
    bool agentHoles = false;
    // Links added by code with their ids; dropped when the scene unloads.
    std::vector<std::pair<int, NavMeshLinkData>> codeLinks;
    std::vector<std::string> linkNames;  // of the links Links() returned last, for warnings
    // Not reset on unload, so an id kept from an earlier scene does not match a newer link.
    int nextLinkId = 1;
    uint64_t linksVersion = 0;       // bumped by every change of a link
    uint64_t bakedLinksVersion = 0;  // the version the mesh was baked with
};

NavWorld::NavWorld(eng::World& world) : m_impl(std::make_unique<NavImpl>(world)) {}
NavWorld::~NavWorld() = default;

NavWorld& NavWorld::Of(eng::World& world) {
    return world.GetOrAddSystem<NavWorld>(world);
}

const NavMeshBuildSettings& NavWorld::Settings() const {
    return m_impl->settings;
}
// Takes effect at the next bake. EnsureBaked does not compare settings, so a mesh already loaded
// stays in use until something else causes a bake.
void NavWorld::SetSettings(const NavMeshBuildSettings& settings) {
    m_impl->settings = settings;
}
bool NavWorld::HasMesh() const {
    return m_impl->query != nullptr;
}
bool NavWorld::LastBakeFromCache() const {
    return m_impl->fromCache;
}

std::filesystem::path NavWorld::CacheFile() const {
    const auto& options = m_impl->world.Options();
    std::filesystem::path dir = !options.dataDir.empty()
                                    ? options.dataDir / "navcache"
                                    : std::filesystem::temp_directory_path() / "kx-navcache";
    return dir / (SafeName(m_impl->world.ActiveSceneName()) + ".navmesh");
}

bool NavWorld::Bake() {
    NavImpl& n = *m_impl;
    n.Clear();
    n.fromCache = false;
    // These marks are set before the work starts, so a failed bake counts as done and EnsureBaked
    // does not repeat it for each query.
    n.bakedGeneration = n.world.SceneGeneration();
    n.bakedScene = n.world.ActiveSceneName();
    n.bakedLinksVersion = n.linksVersion;
    const NavMeshBuildSettings& s = n.settings;
    phys::TriangleSoup soup = phys::PhysicsWorld::Of(n.world).CollectStaticGeometry(s.layerMask);
    const std::vector<NavMeshLinkData> links = Links();
    // The key covers what shapes the mesh. layerMask is not hashed itself, since its effect is
    // already in the collected geometry. The order of vertices, indices and links counts too.
    uint64_t key = Fnv(&kCacheVersion, sizeof kCacheVersion);
    for (float f : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight})
        key = Fnv(&f, sizeof f, key);
    key = Fnv(soup.vertices.data(), soup.vertices.size() * sizeof(Vector3), key);
    key = Fnv(soup.indices.data(), soup.indices.size() * sizeof(int), key);
    for (const NavMeshLinkData& l : links) {
        // Copied field by field because the struct has padding after its bool, and those bytes
        // could differ between equal links.
        const float fields[] = {l.start.x,
                                l.start.y,
                                l.start.z,
                                l.end.x,
                                l.end.y,
                                l.end.z,
                                l.width,
                                l.bidirectional ? 1.0f : 0.0f,
                                static_cast<float>(l.area)};
        key = Fnv(fields, sizeof fields, key);
    }

    const std::filesystem::path file = CacheFile();
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        CacheHeader h{};
        // The size must be what the file holds: a damaged header never makes us allocate more.
        const uintmax_t fileSize = std::filesystem::file_size(file, ec);
        // The order of the tests matters: a file shorter than the header fails the read before the
        // unsigned subtraction could wrap. A 1032-byte file must state a size of 1000. The limit
        // of 2^31 keeps the size within the int that Load passes to Detour.
        bool readable = !ec && static_cast<bool>(in.read(reinterpret_cast<char*>(&h), sizeof h)) &&
                        std::memcmp(h.magic, kMagic, 4) == 0 && h.version == kCacheVersion && h.size > 0 &&
                        h.size < (1ull << 31) && h.size == fileSize - sizeof h;
        std::vector<unsigned char> data;
        if (readable) {
            data.resize(static_cast<size_t>(h.size));
            readable = static_cast<bool>(in.read(reinterpret_cast<char*>(data.data()),
                                                 static_cast<std::streamsize>(h.size))) &&
                       Fnv(data.data(), data.size()) == h.checksum;
        }
        // A damaged file is a warning, while a key mismatch is normal after the scene, settings or
        // links change. Both go on to a fresh build that replaces the file.
        if (!readable) {
            core::LogWarning("Navigation cache '" + file.string() + "' is corrupt; rebuilding it");
        } else if (h.key != key) {
            core::LogMessage("Navigation cache '" + file.string() + "' is stale; rebuilding it");
        } else if (n.Load(data)) {
            n.fromCache = true;
            return true;
        } else {
            core::LogWarning("Navigation cache '" + file.string() + "' is corrupt; rebuilding it");
        }
    }
    std::string error;
    std::vector<size_t> unplaced;
    std::vector<unsigned char> data = BuildNavMeshData(soup, s, links, unplaced, error);
    if (data.empty()) {
        core::LogWarning("Navigation mesh for '" + n.bakedScene + "' not built: " + error);
        return false;
    }
    // The indices refer to `links`, which linkNames matches entry for entry. A mesh loaded from
    // the cache returns earlier, so these warnings come with a build.
    for (size_t i : unplaced)
        core::LogWarning("Navigation link " + n.linkNames[i] +
                         " has an end away from the walkable surface; it is left out");
    if (!n.Load(data)) {
        core::LogError("Navigation mesh for '" + n.bakedScene + "' could not be loaded");
        return false;
    }
    // Written to a temporary file and renamed, so a crash never leaves half a cache behind.
    std::filesystem::create_directories(file.parent_path(), ec);
    auto temp = file;
    // The object's address keeps the temporary files of two worlds in one process apart.
    temp += ".tmp" + std::to_string(reinterpret_cast<uintptr_t>(this));
    {
        // The enclosing block closes the stream before the rename, since Windows refuses to rename
        // a file held open this way.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        CacheHeader h{};
        std::memcpy(h.magic, kMagic, 4);
        h.version = kCacheVersion;
        h.key = key;
        h.size = data.size();
        h.checksum = Fnv(data.data(), data.size());
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Flushing brings out a late write error, such as a full disk, before the stream is
        // tested.
        out.flush();
        if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        core::LogWarning("Navigation cache '" + file.string() + "' could not be written");
    }
    // A failed cache write still counts as success: the mesh is loaded, and the price is another
    // build next time.
    return true;
}

// Returns true with a current mesh, false when the last bake for this same state gave none, and
// otherwise bakes now.
bool NavWorld::EnsureBaked() {
    NavImpl& n = *m_impl;
    const bool current =
        n.bakedGeneration == n.world.SceneGeneration() && n.bakedLinksVersion == n.linksVersion;
    if (n.query && current) return true;
    if (!n.query && current && n.bakedScene == n.world.ActiveSceneName()) return false;  // tried already
    return Bake();
}

// Adding several links before the next query costs one bake, because a link merely raises the
// version.
int NavWorld::AddLink(const NavMeshLinkData& link) {
    const int id = m_impl->nextLinkId++;
    m_impl->codeLinks.emplace_back(id, link);
    LinksChanged();
    return id;
}

bool NavWorld::RemoveLink(int id) {
    if (std::erase_if(m_impl->codeLinks, [&](const auto& l) { return l.first == id; }) == 0) return false;
    LinksChanged();
    return true;
}

// Also refills linkNames, despite being const, so names and returned links have to come from the
// same call.
std::vector<NavMeshLinkData> NavWorld::Links() const {
    std::vector<NavMeshLinkData> out;
    m_impl->linkNames.clear();
    // A rejected link enters neither vector, which keeps their indices aligned.
    auto add = [&](const NavMeshLinkData& l, const std::string& owner) {
        if (!Finite(l.start) || !Finite(l.end) || !std::isfinite(l.width)) {
            core::LogWarning("Navigation link " + owner + " has a non-finite end or width; it is left out");
            return;
        }
        out.push_back(l);
        m_impl->linkNames.push_back(owner);
    };
    for (NavMeshLink* link : m_impl->world.FindObjectsOfType<NavMeshLink>())
        if (link->isActiveAndEnabled())
            add(link->Data(), "on '" + phys::ObjectPath(link->gameObject()) + "'");
    for (const auto& [id, link] : m_impl->codeLinks) add(link, std::to_string(id));
    return out;
}

void NavWorld::LinksChanged() {
    ++m_impl->linksVersion;
}

void NavWorld::OnSceneLoaded(const std::string&) {
    Bake();
}
// Resetting the generation forces a new bake even if the next scene has the same name. Code links
// go with the scene they were added to; component links are collected afresh by Links.
void NavWorld::OnSceneUnloading() {
    m_impl->Clear();
    m_impl->bakedGeneration = -1;
    if (!m_impl->codeLinks.empty()) {
        m_impl->codeLinks.clear();
        LinksChanged();
    }
}

bool NavWorld::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = {};
    if (!Finite(source) || !std::isfinite(maxDistance)) {
        core::LogError("NavMesh.SamplePosition: the arguments are not finite");
        return false;
    }
    if (!EnsureBaked() || maxDistance <= 0) return false;
    dtPolyRef ref = 0;
    Vector3 nearest;
    if (!m_impl->Nearest(source, {maxDistance, maxDistance, maxDistance}, areaMask, ref, nearest))
        return false;
    float d = Vector3::Distance(source, nearest);
    // The search box is a cube and reaches beyond the sphere: with maxDistance 1, a point off by
    // 0.9 in x and z is found but lies 1.27 away.
    if (d > maxDistance) return false;
    hit.position = nearest;
    hit.distance = d;
    hit.hit = true;
    return true;
}

// Projects both ends onto the mesh, finds the chain of polygons between them, then pulls it
// straight into corners. The path is cleared first, so a failure leaves it empty and PathInvalid.
bool NavWorld::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    if (!Finite(source) || !Finite(target)) {
        core::LogError("NavMesh.CalculatePath: the arguments are not finite");
        return false;
    }
    if (!EnsureBaked()) return false;
    NavImpl& n = *m_impl;
    dtPolyRef startRef = 0, endRef = 0;
    Vector3 start, end;
    bool startFar = false, endFar = false;
    if (!n.Project(source, areaMask, startRef, start, startFar) ||
        !n.Project(target, areaMask, endRef, end, endFar))
        return false;
    dtQueryFilter f = n.Filter(areaMask);
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    float s[3] = {start.x, start.y, start.z}, e[3] = {end.x, end.y, end.z};
    if (dtStatusFailed(n.query->findPath(startRef, endRef, s, e, &f, polys, &count, kMaxPathPolys)) ||
        count == 0)
        return false;
    // When the target cannot be reached, Detour still succeeds with a chain to the closest
    // polygon, so the last entry tells. The end then moves to the point of that polygon nearest
    // the target.
    bool partial = polys[count - 1] != endRef;
    if (partial) {
        float closest[3];
        n.query->closestPointOnPoly(polys[count - 1], e, closest, nullptr);
        std::copy(closest, closest + 3, e);
    }
    float straight[kMaxPathPolys * 3];
    unsigned char flags[kMaxPathPolys];
    int corners = 0;
    if (dtStatusFailed(
            n.query->findStraightPath(s, e, polys, count, straight, flags, nullptr, &corners, kMaxPathPolys)))
        return false;
    for (int i = 0; i < corners; ++i) {
        path.corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
        // Detour sets this flag on the corner where an off-mesh connection starts, which matches
        // the meaning of offMeshLinks.
        path.offMeshLinks.push_back((flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0);
    }
    // A target 10 above a reachable floor gives a complete chain, yet endFar makes it partial. A
    // start far from the mesh does not affect the status.
    path.status = partial || endFar ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

bool NavWorld::RandomPointNear(Vector3 center, float radius, Vector3& result, int areaMask) {
    if (!Finite(center) || !std::isfinite(radius)) {
        core::LogError("NavMesh.RandomPointNear: the arguments are not finite");
        return false;
    }
    if (!EnsureBaked() || radius <= 0) return false;
    core::Random& random = m_impl->world.Random();
    // Draws a point in the sphere, snaps it to the mesh and keeps it if it is still within the
    // radius: with radius 5, a draw 4 out that snaps to 7 out is rejected. After 30 misses it
    // gives up, so false does not prove that no such point exists, and `result` stays untouched.
    for (int attempt = 0; attempt < 30; ++attempt) {
        Vector3 p = center + random.insideUnitSphere() * radius;
        NavMeshHit hit;
        if (SamplePosition(p, hit, radius, areaMask) && Vector3::Distance(hit.position, center) <= radius) {
            result = hit.position;
            return true;
        }
    }
    return false;
}

bool NavWorld::HeightAt(Vector3 point, float& height) {
    if (!EnsureBaked()) return false;
    dtPolyRef ref = 0;
    Vector3 nearest;
    if (!m_impl->Nearest(point, {0.5f, 2.0f, 0.5f}, kAllAreas, ref, nearest)) return false;
    float p[3] = {point.x, point.y, point.z};
    // The polygon height is undefined when the point lies beside the polygon in plan; the nearest
    // point's height stands in.
    if (dtStatusFailed(m_impl->query->getPolyHeight(ref, p, &height))) height = nearest.y;
    return true;
}

void NavWorld::Add(NavMeshAgent& agent) {
    // A repeated Add is ignored, so an agent holds one slot and is ticked once a frame.
    if (agent.m_navSlot >= 0) return;
    agent.m_navSlot = static_cast<int>(m_impl->agents.size());
    m_impl->agents.emplace_back(&agent);
}

void NavWorld::Remove(NavMeshAgent& agent) {
    // By the agent's own slot: leaving costs the same however many agents there are. The hole is
    // squeezed out after the next ticks.
    const int slot = agent.m_navSlot;
    // The slot must still hold this very agent, or another one's entry would be emptied.
    if (slot < 0 || static_cast<size_t>(slot) >= m_impl->agents.size() ||
        m_impl->agents[static_cast<size_t>(slot)].Get() != &agent)
        return;
    m_impl->agents[static_cast<size_t>(slot)].Reset();
    agent.m_navSlot = -1;
    m_impl->agentHoles = true;
}

void NavWorld::OnAfterUpdate() {
    NavImpl& n = *m_impl;
    if (n.agents.empty()) return;
    const float dt = static_cast<float>(n.world.Time().deltaTime);
    // By index up to the count at the start: ticks may add agents (they wait for the next frame)
    // or remove them (their slots empty).
    const size_t count = n.agents.size();
    for (size_t i = 0; i < count; ++i)
        if (NavMeshAgent* a = n.agents[i].Get(); a && a->isActiveAndEnabled())
            n.world.Guard("navigation agent", [&] { a->Tick(dt); });
    if (!n.agentHoles) return;
    // Closes the holes in place and keeps the tick order: [A, empty, B, C] becomes [A, B, C], with
    // the slots of B and C rewritten to 1 and 2 so that Remove still finds them. It runs after the
    // ticks because moving entries during the loop would skip agents.
    size_t w = 0;
    for (size_t r = 0; r < n.agents.size(); ++r) {
        NavMeshAgent* a = n.agents[r].Get();
        if (!a) continue;
        a->m_navSlot = static_cast<int>(w);
        if (w != r) n.agents[w] = std::move(n.agents[r]);
        ++w;
    }
    n.agents.erase(n.agents.begin() + static_cast<std::ptrdiff_t>(w), n.agents.end());
    n.agentHoles = false;
}

float NavMeshPath::Length() const {
    float length = 0;
    // Starting at 1 gives 0 for an empty path or a single corner.
    for (size_t i = 1; i < corners.size(); ++i) length += Vector3::Distance(corners[i - 1], corners[i]);
    return length;
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    return NavWorld::Current().SamplePosition(source, hit, maxDistance, areaMask);
}
bool NavMesh::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
    return NavWorld::Current().CalculatePath(source, target, areaMask, path);
}
bool NavMesh::RandomPointNear(Vector3 center, float radius, Vector3& result, int areaMask) {
    return NavWorld::Current().RandomPointNear(center, radius, result, areaMask);
}

}  // namespace nav
