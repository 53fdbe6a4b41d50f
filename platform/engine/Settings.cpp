/*
 * Keeps one set of typed key-value settings per world, created on first use and backed by a
 * SettingsFile. Settings works on the world it was made for, while Prefs is a static front that
 * looks up the current world on each call. Changes stay in the SettingsFile until Save is called
 * or the Settings object is destroyed.
 */
#include "platform/engine/Settings.h"

#include "platform/engine/SettingsFile.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"

namespace eng {

namespace {
struct SettingsSlot {
    std::unique_ptr<Settings> settings;
};
const WorldLocal<SettingsSlot> kSettings;
}  // namespace

Settings& Settings::Of(World& world) {
    SettingsSlot& slot = kSettings.Get(world);
    // Made lazily, so a world that never touches its settings does not create a SettingsFile.
    if (!slot.settings) slot.settings = std::make_unique<Settings>(world);
    return *slot.settings;
}

Settings& Settings::Current() {
    return Of(World::Current());
}

Settings::Settings(World& world) {
    WorldScope scope(world);
    const auto& dir = world.Options().dataDir;
    m_file = std::make_unique<content::SettingsFile>(
        dir.empty() ? std::filesystem::path() : dir / "settings.json", "settings", false);
}

Settings::~Settings() {
    // Writes changes that were not saved explicitly; an unchanged store does not touch the file.
    if (m_file->Dirty()) m_file->Save();
}

int Settings::GetInt(const std::string& key, int defaultValue) const {
    auto* v = m_file->Find(key);
    // The stored type must match exactly, nothing is converted: after SetInt("volume", 1),
    // GetFloat("volume", 0.5f) returns 0.5. A missing key gives the default as well.
    auto* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : defaultValue;
}
float Settings::GetFloat(const std::string& key, float defaultValue) const {
    auto* v = m_file->Find(key);
    auto* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}
std::string Settings::GetString(const std::string& key, const std::string& defaultValue) const {
    auto* v = m_file->Find(key);
    auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : defaultValue;
}
void Settings::SetInt(const std::string& key, int value) {
    m_file->Set(key, value);
}
void Settings::SetFloat(const std::string& key, float value) {
    m_file->Set(key, value);
}
void Settings::SetString(const std::string& key, std::string value) {
    m_file->Set(key, std::move(value));
}
bool Settings::HasKey(const std::string& key) const {
    // True for a value of any type, so a getter of another type may still return its default for
    // this key.
    return m_file->Find(key) != nullptr;
}
void Settings::DeleteKey(const std::string& key) {
    m_file->Erase(key);
}
void Settings::DeleteAll() {
    m_file->Clear();
}
bool Settings::Save() {
    return m_file->Save();
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
    // The world is looked up at the time of the call, so the same key can give different values
    // under different current worlds.
    return Settings::Current().GetInt(key, defaultValue);
}
void Prefs::SetInt(const std::string& key, int value) {
    Settings::Current().SetInt(key, value);
}
float Prefs::GetFloat(const std::string& key, float defaultValue) {
    return Settings::Current().GetFloat(key, defaultValue);
}
void Prefs::SetFloat(const std::string& key, float value) {
    Settings::Current().SetFloat(key, value);
}
std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Settings::Current().GetString(key, defaultValue);
}
void Prefs::SetString(const std::string& key, std::string value) {
    Settings::Current().SetString(key, std::move(value));
}
bool Prefs::HasKey(const std::string& key) {
    return Settings::Current().HasKey(key);
}
void Prefs::DeleteKey(const std::string& key) {
    Settings::Current().DeleteKey(key);
}
void Prefs::DeleteAll() {
    Settings::Current().DeleteAll();
}
bool Prefs::Save() {
    return Settings::Current().Save();
}

}  // namespace eng
