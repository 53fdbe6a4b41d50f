/*
 * Keeps one lazily created credential store per world and forwards its operations to a
 * SettingsFile. Setting a key, or deleting one that exists, is followed directly by a save, and
 * the destructor saves whatever is still marked dirty.
 */
#include "platform/engine/Credentials.h"

#include "platform/engine/SettingsFile.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"

namespace eng {

namespace {
struct CredentialSlot {
    std::unique_ptr<CredentialStore> store;
};
const WorldLocal<CredentialSlot> kCredentials;
}  // namespace

CredentialStore& CredentialStore::Of(World& world) {
    CredentialSlot& slot = kCredentials.Get(world);
    if (!slot.store) slot.store = std::make_unique<CredentialStore>(world);
    return *slot.store;
}

CredentialStore& CredentialStore::Current() {
    return Of(World::Current());
}

CredentialStore::CredentialStore(World& world) {
    WorldScope scope(world);
    const auto& dir = world.Options().dataDir;
    // An empty directory must yield an empty path; joining it would give a relative
    // "credentials.json" in the working directory.
    m_file = std::make_unique<content::SettingsFile>(
        dir.empty() ? std::filesystem::path() : dir / "credentials.json", "credential", true);
}

// Defined here because unique_ptr needs the complete SettingsFile type to delete it.
CredentialStore::~CredentialStore() {
    if (m_file->Dirty()) m_file->Save();
}

// A missing key and a value that is not a string both give the default; a stored empty string is
// returned as it is.
std::string CredentialStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto* v = m_file->Find(key);
    auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : defaultValue;
}

void CredentialStore::SetString(const std::string& key, std::string value) {
    m_file->Set(key, std::move(value));
    m_file->Save();
}

bool CredentialStore::HasKey(const std::string& key) const {
    return m_file->Find(key) != nullptr;
}

void CredentialStore::DeleteKey(const std::string& key) {
    if (m_file->Erase(key)) m_file->Save();
}

void CredentialStore::DeleteAll() {
    m_file->Clear();
    if (m_file->Dirty()) m_file->Save();
}

bool CredentialStore::Save() {
    return m_file->Save();
}

}  // namespace eng
