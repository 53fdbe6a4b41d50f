#include "platform/engine/presentation/PresentationLog.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/WorldLocal.h"

namespace eng {
namespace {
const WorldLocal<PresentationLog> kLog;
}  // namespace

PresentationLog& PresentationLog::Of(World& world) {
    return kLog.Get(world);
}

PresentationLog& PresentationLog::Current() {
    return kLog.Get();
}

void PresentationLog::Record(const Component& source, std::string_view kind, std::string text) {
    World& w = source.world();
    PresentationEntry e;
    e.frame = w.Time().frameCount;
    e.time = w.Time().time;
    e.object = source.gameObject().name();
    e.kind = std::string(kind);
    e.text = std::move(text);
    Of(w).Add(std::move(e));
}

void PresentationLog::Add(PresentationEntry entry) {
    if (m_capacity == 0) return;
    if (m_entries.size() >= m_capacity)
        m_entries.erase(m_entries.begin(), m_entries.begin() + m_entries.size() / 2);
    m_entries.push_back(std::move(entry));
}

std::vector<std::string> PresentationLog::Lines() const {
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) out.push_back(e.Line());
    return out;
}

size_t PresentationLog::Count(std::string_view fragment, std::string_view object) const {
    size_t n = 0;
    for (const auto& e : m_entries)
        if ((object.empty() || e.object == object) && e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace eng
