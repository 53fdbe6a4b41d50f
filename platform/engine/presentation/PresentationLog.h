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

// The latest entries (4096 by default). When it is full the oldest half goes, and their entries
// keep their memory for the next ones, so a long run records without allocating.
class PresentationLog {
public:
    static PresentationLog& Of(World& world);
    static PresentationLog& Current();
    // Records `text` (the parts one after another) for `source` with the world's frame and time.
    static void Record(const Component& source, std::string_view kind, std::string_view text);
    static void Record(const Component& source, std::string_view kind,
                       std::initializer_list<std::string_view> parts);

    // Oldest first.
    const std::vector<PresentationEntry>& Entries() const { return m_entries; }
    std::vector<std::string> Lines() const;
    // Entries whose text contains `fragment` (and, when given, whose object is `object`).
    size_t Count(std::string_view fragment, std::string_view object = {}) const;
    bool Contains(std::string_view fragment, std::string_view object = {}) const {
        return Count(fragment, object) > 0;
    }
    void Clear();
    // Oldest entries are dropped beyond this many. 0 records nothing.
    void SetCapacity(size_t capacity);

    void Add(PresentationEntry entry);

private:
    // The entry to fill for a new record (a spare one when there is one); nullptr at capacity 0.
    PresentationEntry* Next();
    void Drop(size_t count);  // the oldest `count` entries become spares

    std::vector<PresentationEntry> m_entries;
    std::vector<PresentationEntry> m_spare;
    size_t m_capacity = 4096;
};

}  // namespace eng
