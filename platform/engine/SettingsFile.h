#pragma once
// Private to the engine: a typed key-value file shared by the settings and credential stores.
// Saved atomically (temporary file, flush, rename); a file that cannot be read back is moved aside
// with a warning, so that nothing is silently lost.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace eng::content {

class SettingsFile {
public:
    using Value = std::variant<int, float, std::string>;

    // `path` empty: memory only. A private file gets mode 0600.
    SettingsFile(std::filesystem::path path, std::string what, bool privateFile);

    const Value* Find(const std::string& key) const;
    void Set(const std::string& key, Value value);
    bool Erase(const std::string& key);
    void Clear();
    bool Save();
    bool Dirty() const { return m_dirty; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    void Load();
    void MoveAside(const std::string& reason);

    std::filesystem::path m_path;
    std::string m_what;
    bool m_private;
    bool m_dirty = false;
    std::map<std::string, Value> m_values;
};

}  // namespace eng::content
