/*
 * Keeps a bounded history, one per world, of what presentation components did. Record stamps an
 * entry with the frame and time of the source's world, and Next supplies its storage, first
 * dropping old entries when the log is full. Dropped entries move to a spare list that Next draws
 * on before it makes new ones, so entries circulate between the two lists.
 */
#include "platform/engine/presentation/PresentationLog.h"

#include <algorithm>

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
    // The pointer leads into the entry list, so it holds only until the next record or drop.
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

// A spare comes back with its old contents, so the caller must overwrite every field, as Record
// and Add do.
PresentationEntry* PresentationLog::Next() {
    if (m_capacity == 0) return nullptr;
    // At capacity 5 a full log drops 2 and keeps 3. The minimum of 1 matters at capacity 1, where
    // half rounds down to 0 and no room would be made.
    if (m_entries.size() >= m_capacity) Drop(std::max<size_t>(1, m_entries.size() / 2));
    // Room for a full log at once, so that filling it never moves the entries.
    if (m_entries.capacity() < m_capacity) m_entries.reserve(m_capacity);
    if (m_spare.empty()) {
        m_entries.emplace_back();
    } else {
        m_entries.push_back(std::move(m_spare.back()));
        m_spare.pop_back();
    }
    return &m_entries.back();
}

void PresentationLog::Drop(size_t count) {
    count = std::min(count, m_entries.size());
    if (m_spare.capacity() < m_capacity) m_spare.reserve(m_capacity);
    for (size_t i = 0; i < count; ++i) m_spare.push_back(std::move(m_entries[i]));
    m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(count));
}

void PresentationLog::Clear() {
    Drop(m_entries.size());
}

void PresentationLog::SetCapacity(size_t capacity) {
    m_capacity = capacity;
    if (m_entries.size() > capacity) Drop(m_entries.size() - capacity);
}

void PresentationLog::Add(PresentationEntry entry) {
    if (PresentationEntry* e = Next()) *e = std::move(entry);
}

std::vector<std::string> PresentationLog::Lines() const {
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) out.push_back(e.Line());
    return out;
}

size_t PresentationLog::Count(std::string_view fragment, std::string_view object) const {
    size_t n = 0;
    // An empty fragment matches every entry, and an entry counts once however often the fragment
    // occurs in it.
    for (const auto& e : m_entries)
        if ((object.empty() || e.object == object) && e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace eng
