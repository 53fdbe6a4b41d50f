/*
 * Turns a named JSON file into a typed struct and keeps it in a per-world cache, so later loads of
 * that name share one instance. Both the direct and the asynchronous route end in LoadRaw, which
 * works with void pointers and a type_index; the templates in the header cast the result back. An
 * asynchronous request only records what is wanted, and its Poll does the load on a later frame.
 * Unloading removes the cache entry, then tells subscribers.
 */
#include "platform/engine/Assets.h"

#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/RegistryJson.h"
#include "platform/engine/TemplatesPrototype.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"

namespace eng {

namespace {

// The type is kept beside the pointer because shared_ptr<void> has lost it, and the caller's
// static cast depends on a match.
struct LoadedAsset {
    std::type_index type = typeid(void);
    std::shared_ptr<void> value;
};

struct AssetCache {
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // watched by pending async requests
    std::unordered_map<std::string, LoadedAsset> loaded;
    Event<const std::string&> unloaded;
    int fileReads = 0;
};
const WorldLocal<AssetCache> kAssets;

// Keeps the path inside the assets folder: "enemies/Boss" passes, "/Boss" and "../Boss" do not.
// Any ".." is refused, even within a word such as "a..b".
bool SafeName(const std::string& name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos &&
           name.find('\\') == std::string::npos;
}

}  // namespace

World& Assets::CurrentWorld() {
    return World::Current();
}

// Every failure logs a line and returns null without caching, so the next call tries again from
// the start.
std::shared_ptr<void> Assets::LoadRaw(World& world, const std::string& name, std::type_index type) {
    WorldScope scope(world);
    AssetCache& cache = kAssets.Get(world);
    const std::string file = "assets/" + name + ".json";
    // A hit returns the shared instance, so a field changed by one holder is seen by the others.
    if (auto it = cache.loaded.find(name); it != cache.loaded.end()) {
        if (it->second.type == type) return it->second.value;
        core::LogError(file + ": already loaded as another type");
        return nullptr;
    }
    const ComponentRegistry* registry = world.Registry();
    const TypeEntry* entry = registry ? registry->FindType(type) : nullptr;
    // Only non-component types with a shared factory can be assets.
    if (!entry || entry->isComponent || !entry->makeShared) {
        core::LogError(file + ": the asset type (" + ReadableTypeName(type.name()) +
                       ") is not a registered struct");
        return nullptr;
    }
    if (!SafeName(name)) {
        core::LogError("Asset name '" + name + "' is not a plain name under content/assets");
        return nullptr;
    }
    // Counted before the read, so an attempt that fails to open or parse counts too; cache hits do
    // not.
    ++cache.fileReads;
    content::Json doc;
    std::string error;
    if (!content::LoadJsonFile((ContentRoot(world) / file).string(), file, doc, error)) {
        core::LogError(error);
        return nullptr;
    }
    if (!doc.is_object()) {
        core::LogError(file + ": expected an object, got " + content::JsonTypeName(doc));
        return nullptr;
    }
    std::shared_ptr<void> value = entry->makeShared();
    content::ReadContext ctx;
    ctx.registry = registry;
    content::TemplateLibrary& templates = content::TemplatesOf(world);
    ctx.templateExists = [&templates](const std::string& t) { return templates.Exists(t); };
    std::string message, where;
    if (!content::ReadFields(ctx, *entry, doc, value.get(), message, where)) {
        core::LogError(content::ContentError(file, "", "", where, message));
        return nullptr;
    }
    // Cached only after all fields were read, so a partly filled struct is never handed out.
    cache.loaded[name] = {type, value};
    return value;
}

std::shared_ptr<content::AssetRequestState> Assets::LoadAsyncRaw(World& world, const std::string& name,
                                                                 std::type_index type) {
    auto state = std::make_shared<content::AssetRequestState>();
    state->name = name;
    state->type = type;
    state->frame = world.Time().frameCount;
    state->world = &world;
    // Held weakly: the request can notice that the cache is gone without keeping it alive.
    state->worldAlive = kAssets.Get(world).alive;
    return state;
}

bool content::AssetRequestState::Poll() {
    if (done) return true;
    // Must come before any use of the raw world pointer, which dangles once the world is gone.
    if (worldAlive.expired()) return done = true;  // the world ended first: no asset
    // Asked in frame 10, the request stays pending throughout frame 10 and loads when polled in
    // frame 11 or later.
    if (world->Time().frameCount <= frame) return false;
    asset = Assets::LoadRaw(*world, name, type);
    // Set even if the load returned null, so a failed request finishes and is not retried.
    done = true;
    return true;
}

void Assets::Unload(World& world, const std::string& name) {
    AssetCache& cache = kAssets.Get(world);
    // A name that was not loaded raises no event.
    if (cache.loaded.erase(name) == 0) return;
    WorldScope scope(world);
    // Raised after the erase, so a handler sees IsLoaded as false and a Load there reads the file
    // afresh. Holders of the old pointer keep their object.
    cache.unloaded.Raise(name);
}

bool Assets::IsLoaded(World& world, const std::string& name) {
    return kAssets.Get(world).loaded.count(name) > 0;
}
Event<const std::string&>& Assets::Unloaded(World& world) {
    return kAssets.Get(world).unloaded;
}
int Assets::FileReads(World& world) {
    return kAssets.Get(world).fileReads;
}

void Assets::Unload(const std::string& name) {
    Unload(CurrentWorld(), name);
}
bool Assets::IsLoaded(const std::string& name) {
    return IsLoaded(CurrentWorld(), name);
}
Event<const std::string&>& Assets::Unloaded() {
    return Unloaded(CurrentWorld());
}

}  // namespace eng
