#pragma once
// What the presentation components did this world, in order: "play clip Fire", "trigger Reload".
// Nothing is drawn or heard; tests read this log instead.
#include <cstdint>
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

class PresentationLog {
public:
    static PresentationLog& Of(World& world);
    static PresentationLog& Current();
    // Records `text` for `source` with the world's frame and time.
    static void Record(const Component& source, std::string_view kind, std::string text);

    const std::vector<PresentationEntry>& Entries() const { return m_entries; }
    std::vector<std::string> Lines() const;
    // Entries whose text contains `fragment` (and, when given, whose object is `object`).
    size_t Count(std::string_view fragment, std::string_view object = {}) const;
    bool Contains(std::string_view fragment, std::string_view object = {}) const {
        return Count(fragment, object) > 0;
    }
    void Clear() { m_entries.clear(); }
    // Oldest entries are dropped beyond this many, so a long run keeps bounded memory.
    void SetCapacity(size_t capacity) { m_capacity = capacity; }

    void Add(PresentationEntry entry);

private:
    std::vector<PresentationEntry> m_entries;
    size_t m_capacity = 100000;
};

}  // namespace eng
