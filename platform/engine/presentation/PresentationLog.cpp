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

void PresentationLog::Record(const Component& source, std::string_view kind, std::string_view text) {
    Record(source, kind, {text});
}

void PresentationLog::Record(const Component& source, std::string_view kind,
                             std::initializer_list<std::string_view> parts) {
    World& w = source.world();
    PresentationEntry* e = Of(w).Next();
    if (!e) return;
    e->frame = w.Time().frameCount;
    e->time = w.Time().time;
    // Assigned in place: the reused entry's strings keep their memory.
    e->object.assign(source.gameObject().name());
    e->kind.assign(kind);
    e->text.clear();
    for (std::string_view part : parts) e->text.append(part);
}

PresentationEntry* PresentationLog::Next() {
    if (m_capacity == 0) return nullptr;
    if (m_ring.size() != m_capacity) {
        // First use (or a new capacity): the whole ring at once, so that filling it never reallocates.
        m_ring.clear();
        m_ring.shrink_to_fit();
        m_ring.resize(m_capacity);
        m_first = m_count = 0;
    }
    if (m_count < m_capacity) return &m_ring[(m_first + m_count++) % m_capacity];
    PresentationEntry* oldest = &m_ring[m_first];
    m_first = (m_first + 1) % m_capacity;
    return oldest;
}

void PresentationLog::SetCapacity(size_t capacity) {
    m_capacity = capacity;
    m_ring.clear();
    m_ring.shrink_to_fit();
    m_first = m_count = 0;
}

void PresentationLog::Add(PresentationEntry entry) {
    if (PresentationEntry* e = Next()) *e = std::move(entry);
}

std::vector<PresentationEntry> PresentationLog::Entries() const {
    std::vector<PresentationEntry> out;
    out.reserve(m_count);
    ForEach([&](const PresentationEntry& e) { out.push_back(e); });
    return out;
}

std::vector<std::string> PresentationLog::Lines() const {
    std::vector<std::string> out;
    out.reserve(m_count);
    ForEach([&](const PresentationEntry& e) { out.push_back(e.Line()); });
    return out;
}

size_t PresentationLog::Count(std::string_view fragment, std::string_view object) const {
    size_t n = 0;
    ForEach([&](const PresentationEntry& e) {
        if ((object.empty() || e.object == object) && e.text.find(fragment) != std::string::npos) ++n;
    });
    return n;
}

}  // namespace eng
