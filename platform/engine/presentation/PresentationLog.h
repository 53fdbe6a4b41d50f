#pragma once
// What the presentation components did this world, in order: "play clip Fire", "trigger Reload".
// Nothing is drawn or heard; tests read this log instead.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Component;
class World;

struct PresentationEntry {
    uint64_t frame = 0;
    double time = 0;
    std::string object;  // the game object's name
    std::string kind;    // "AudioSource", "Animator", ...
    std::string text;    // "play clip Fire"
    std::string Line() const { return object + " " + kind + ": " + text; }
};

// A ring of the latest entries (4096 by default): once it has gone round, a new entry reuses the
// oldest one's memory, so a long run records without allocating.
class PresentationLog {
public:
    static PresentationLog& Of(World& world);
    static PresentationLog& Current();
    // Records `text` (the parts one after another) for `source` with the world's frame and time.
    static void Record(const Component& source, std::string_view kind, std::string_view text);
    static void Record(const Component& source, std::string_view kind,
                       std::initializer_list<std::string_view> parts);

    // Oldest first.
    std::vector<PresentationEntry> Entries() const;
    std::vector<std::string> Lines() const;
    size_t Size() const { return m_count; }
    // Entries whose text contains `fragment` (and, when given, whose object is `object`).
    size_t Count(std::string_view fragment, std::string_view object = {}) const;
    bool Contains(std::string_view fragment, std::string_view object = {}) const {
        return Count(fragment, object) > 0;
    }
    void Clear() {
        m_first = 0;
        m_count = 0;
    }
    // How many entries are kept; the oldest go beyond. Clears the log. 0 records nothing.
    void SetCapacity(size_t capacity);

    void Add(PresentationEntry entry);

private:
    // The slot of a new entry: a fresh one while the ring fills, then the oldest.
    PresentationEntry* Next();
    template <typename F>
    void ForEach(F&& f) const {
        for (size_t i = 0; i < m_count; ++i) f(m_ring[(m_first + i) % m_ring.size()]);
    }

    std::vector<PresentationEntry> m_ring;
    size_t m_first = 0;  // index of the oldest entry
    size_t m_count = 0;
    size_t m_capacity = 4096;
};

}  // namespace eng
