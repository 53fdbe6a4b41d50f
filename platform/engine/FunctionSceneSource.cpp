/*
 * Keeps a list of named build functions and runs the one asked for. The map finds a builder by
 * name, while the separate order vector gives scenes their index; Add keeps both in step.
 */
#include "platform/engine/FunctionSceneSource.h"

#include <algorithm>

namespace eng {

void FunctionSceneSource::Add(std::string name, Builder builder) {
    // Must run before the move below empties the name. Adding a known name replaces its builder
    // but keeps its index.
    if (!m_builders.count(name)) m_order.push_back(name);
    m_builders[std::move(name)] = std::move(builder);
}

bool FunctionSceneSource::Has(const std::string& name) const {
    return m_builders.count(name) > 0;
}

std::string FunctionSceneSource::NameOfIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(m_order.size())) return {};
    return m_order[static_cast<size_t>(index)];
}

int FunctionSceneSource::IndexOfName(const std::string& name) const {
    auto it = std::find(m_order.begin(), m_order.end(), name);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

bool FunctionSceneSource::Build(World& world, const std::string& name, std::string& error) {
    auto it = m_builders.find(name);
    if (it == m_builders.end()) {
        error = "Scene '" + name + "' is not in the build list";
        return false;
    }
    // An empty builder counts as a scene with nothing to build.
    return it->second ? it->second(world, error) : true;
}

}  // namespace eng
