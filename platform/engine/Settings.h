#pragma once
// The player's settings, per world: typed values by key in <data dir>/settings.json (memory only
// when the world has no data directory). Reading a key as another type gives the default.
// Changes are written by Save() and when the world ends.
#include <memory>
#include <string>

namespace eng {

class World;
namespace content {
class SettingsFile;
}

class Settings {
public:
    static Settings& Of(World& world);
    static Settings& Current();

    explicit Settings(World& world);
    ~Settings();

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    void SetFloat(const std::string& key, float value);
    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
    void SetString(const std::string& key, std::string value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes the file now; false (with an error line) when it could not be written.
    bool Save();

private:
    std::unique_ptr<content::SettingsFile> m_file;
};

// The settings of the world being stepped, for game code.
struct Prefs {
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = {});
    static void SetString(const std::string& key, std::string value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static bool Save();
};

}  // namespace eng
