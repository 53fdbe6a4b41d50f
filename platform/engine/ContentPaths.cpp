/*
 * Picks the content folder by trying sources in a fixed order and remembers the answer per world.
 * An explicit option or environment value is returned without checking that it exists; only the
 * search upwards from the executable probes the disk.
 */
#include "platform/engine/ContentPaths.h"

#include <cstdlib>
#include <system_error>

#include "platform/engine/WorldLocal.h"

namespace eng {

namespace {

struct ContentRootSlot {
    bool resolved = false;
    std::filesystem::path root;
};
const WorldLocal<ContentRootSlot> kContentRoot;

// The error_code overload makes an unreadable path count as "no" instead of throwing.
bool IsDir(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

}  // namespace

std::filesystem::path ResolveContentRoot(const WorldOptions& options) {
    if (!options.contentRoot.empty()) return options.contentRoot;
    if (const char* env = std::getenv("KX_CONTENT"); env && *env) return env;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/game/bin/app this tries /opt/game/bin, /opt/game, /opt, then /.
        for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (IsDir(dir / "content" / "scenes") || IsDir(dir / "content" / "assets"))
                return dir / "content";
            // The root is its own parent, so without this the loop would never end.
            if (dir == dir.root_path()) break;
        }
    }
#ifdef KX_SOURCE_DIR
    return std::filesystem::path(KX_SOURCE_DIR) / "content";
#else
    return "content";
#endif
}

const std::filesystem::path& ContentRoot(World& world) {
    ContentRootSlot& slot = kContentRoot.Get(world);
    // After the first call, later changes to the environment have no effect on this world.
    if (!slot.resolved) {
        slot.root = ResolveContentRoot(world.Options());
        slot.resolved = true;
    }
    return slot.root;
}

const std::filesystem::path& DataDirectory(World& world) {
    return world.Options().dataDir;
}

}  // namespace eng
