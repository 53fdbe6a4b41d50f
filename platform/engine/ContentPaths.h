#pragma once
// Where a world finds its content (assets, scenes, templates) and keeps its profile data.
#include <filesystem>

namespace eng {

class World;
struct WorldOptions;

// WorldOptions::contentRoot, else $KX_CONTENT, else a content/ folder next to the binary or one of
// its parents, else the source tree's content/.
std::filesystem::path ResolveContentRoot(const WorldOptions& options);
// The world's content root (resolved once per world).
const std::filesystem::path& ContentRoot(World& world);
// WorldOptions::dataDir; empty when the world keeps nothing on disk.
const std::filesystem::path& DataDirectory(World& world);

}  // namespace eng
