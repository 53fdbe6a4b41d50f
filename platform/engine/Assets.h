#pragma once
// Data assets: content/assets/<name>.json read into a registered struct, once per world. Each world
// has its own copy because game code changes some fields at run time.
//
//   auto data = eng::Assets::Load<kx_GameData>("GameData");       // null with an error line
//   auto request = eng::Assets::LoadAsync<kx_GameData>("GameData");
//   co_await eng::Until([&] { return request.done(); });
#include <memory>
#include <string>
#include <typeindex>

#include "platform/engine/Event.h"

namespace eng {

class World;

namespace content {
struct AssetRequestState {
    std::string name;
    std::type_index type = typeid(void);
    World* world = nullptr;
    std::weak_ptr<void> worldAlive;  // the world's asset cache; expired once the world is gone
    uint64_t frame = 0;              // requested during this frame; completes on a later one
    bool done = false;
    std::shared_ptr<void> asset;
    // Completes the request once a later frame has begun.
    bool Poll();
};
}  // namespace content

// Completes when checked on a frame after the one that asked (the file is read then).
template <typename T>
class AssetRequest {
public:
    AssetRequest() = default;
    explicit AssetRequest(std::shared_ptr<content::AssetRequestState> state) : m_state(std::move(state)) {}
    bool done() const { return !m_state || m_state->Poll(); }
    // The asset once done; null before, or when it failed to load (the error was logged).
    std::shared_ptr<T> asset() const {
        return m_state ? std::static_pointer_cast<T>(m_state->asset) : nullptr;
    }

private:
    std::shared_ptr<content::AssetRequestState> m_state;
};

class Assets {
public:
    // In the current world.
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& name) {
        return std::static_pointer_cast<T>(LoadRaw(CurrentWorld(), name, typeid(T)));
    }
    template <typename T>
    static AssetRequest<T> LoadAsync(const std::string& name) {
        return AssetRequest<T>(LoadAsyncRaw(CurrentWorld(), name, typeid(T)));
    }
    static void Unload(const std::string& name);
    static bool IsLoaded(const std::string& name);
    // Raised with the name after Unload, so that owners drop what they cached from it.
    static Event<const std::string&>& Unloaded();

    // In a given world.
    template <typename T>
    static std::shared_ptr<T> Load(World& world, const std::string& name) {
        return std::static_pointer_cast<T>(LoadRaw(world, name, typeid(T)));
    }
    static std::shared_ptr<void> LoadRaw(World& world, const std::string& name, std::type_index type);
    static std::shared_ptr<content::AssetRequestState> LoadAsyncRaw(World& world, const std::string& name,
                                                                    std::type_index type);
    static void Unload(World& world, const std::string& name);
    static bool IsLoaded(World& world, const std::string& name);
    static Event<const std::string&>& Unloaded(World& world);
    // How many times the world read an asset file (each name once until unloaded).
    static int FileReads(World& world);

private:
    static World& CurrentWorld();
};

}  // namespace eng
