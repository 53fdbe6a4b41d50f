#pragma once
// Scenes from content/scenes/<name>.json, in the order of the build list content/scenes/build.json:
//   {"scenes": ["Menu", "Forest", "Harbour"]}
// A scene file is {"objects": [ ...object trees... ]}; see Templates.h for the object format.
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace eng {

class ContentSceneSource final : public SceneSource {
public:
    // Reads the build list of the world's content root; a bad list logs one error and is empty.
    explicit ContentSceneSource(World& world);
    // The given scene files in this order, whether or not the build list names them (tests, tools).
    ContentSceneSource(World& world, std::vector<std::string> scenes);

    bool Has(const std::string& name) const override;
    std::string NameOfIndex(int index) const override;
    int IndexOfName(const std::string& name) const override;
    bool Validate(const std::string& name, std::string& error) override;
    bool Build(World& world, const std::string& name, std::string& error) override;

    const std::vector<std::string>& BuildList() const { return m_scenes; }

private:
    World& m_world;
    std::vector<std::string> m_scenes;
};

}  // namespace eng
