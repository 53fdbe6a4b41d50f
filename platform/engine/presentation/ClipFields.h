/*
 * Registers clip members as AssetId properties, so a clip is read and written as its name alone.
 * One overload handles a single clip and the other a vector of clips, and both return what the
 * builder's Property call returns.
 */
#pragma once
// Registers clip fields so that content names a clip by its id, as a string:
//
//   auto b = reg.Component<kx_WeaponAnimation>("kx_WeaponAnimation");
//   eng::ClipField(b, "DrawName", &kx_WeaponAnimation::DrawName);
//   eng::ClipField(b, "FireAnimations", &kx_WeaponAnimation::FireAnimations);
#include <string>
#include <vector>

#include "platform/engine/Registry.h"
#include "platform/engine/presentation/Clips.h"

namespace eng {

template <typename T, typename C, typename Clip>
requires(std::is_same_v<Clip, AudioClip> || std::is_same_v<Clip, AnimationClip>) TypeBuilder<T>
&ClipField(TypeBuilder<T>& builder, std::string name, Clip C::*member) {
    // The member may belong to a base class C of T, hence the casts. Writing builds a new clip
    // from the id, so a lengthOverride held before is reset to -1, and reading does not report it.
    return builder.template Property<AssetId>(
        std::move(name),
        [member](const T& self) { return AssetId((static_cast<const C&>(self).*member).name); },
        [member](T& self, const AssetId& id) { static_cast<C&>(self).*member = Clip(id.id); });
}

template <typename T, typename C, typename Clip>
requires(std::is_same_v<Clip, AudioClip> || std::is_same_v<Clip, AnimationClip>) TypeBuilder<T>
&ClipField(TypeBuilder<T>& builder, std::string name, std::vector<Clip> C::*member) {
    return builder.template Property<std::vector<AssetId>>(
        std::move(name),
        [member](const T& self) {
            std::vector<AssetId> ids;
            for (const Clip& c : static_cast<const C&>(self).*member) ids.emplace_back(c.name);
            return ids;
        },
        [member](T& self, const std::vector<AssetId>& ids) {
            auto& clips = static_cast<C&>(self).*member;
            // The incoming list replaces the old clips rather than adding to them, with order and
            // duplicates kept.
            clips.clear();
            for (const AssetId& id : ids) clips.emplace_back(id.id);
        });
}

}  // namespace eng
