#pragma once
// Secrets of the player (session tokens, a remembered password), per world, in
// <data dir>/credentials.json with mode 0600. Values are never written to a log line.
// Every change is saved at once.
#include <memory>
#include <string>

namespace eng {

class World;
namespace content {
class SettingsFile;
}

class CredentialStore {
public:
    static CredentialStore& Of(World& world);
    static CredentialStore& Current();

    explicit CredentialStore(World& world);
    ~CredentialStore();

    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
    void SetString(const std::string& key, std::string value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    bool Save();

private:
    std::unique_ptr<content::SettingsFile> m_file;
};

}  // namespace eng
