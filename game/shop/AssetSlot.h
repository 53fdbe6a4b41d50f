#pragma once
// A data asset of the shop loaded once per world on first use and kept for the life of the world.
#include <memory>

#include "platform/engine/Assets.h"

template <typename T>
struct kx_AssetSlot {
    std::shared_ptr<T> asset;
    bool loadTried = false;

    // The asset, or nullptr when it could not be loaded (reported once, by the loader).
    T* Get(const char* name) {
        if (!asset && !loadTried) {
            loadTried = true;
            asset = eng::Assets::Load<T>(name);
        }
        return asset.get();
    }
};
