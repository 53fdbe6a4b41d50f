#pragma once
// Scenes built by C++ functions, with a build list; tests and tools use it, and the content
// loader can fall back to it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace eng {

class FunctionSceneSource final : public SceneSource {
public:
    using Builder = std::function<bool(World&, std::string& error)>;
    // Adds a scene at the end of the build list.
    void Add(std::string name, Builder builder);

    bool Has(const std::string& name) const override;
    std::string NameOfIndex(int index) const override;
    int IndexOfName(const std::string& name) const override;
    bool Build(World& world, const std::string& name, std::string& error) override;

private:
    std::vector<std::string> m_order;
    std::map<std::string, Builder> m_builders;
};

}  // namespace eng
