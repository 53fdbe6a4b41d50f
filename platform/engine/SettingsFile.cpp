/*
 * Keeps a map of typed values in memory and mirrors it in one JSON file with a section for each
 * type. The constructor loads the file once; Set, Erase and Clear then change only the map and
 * raise the dirty flag, and Save writes the whole map back. A file that fails to load is renamed
 * out of the way. An empty path switches off all disk access.
 */
#include "platform/engine/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/engine/RegistryJson.h"

namespace eng::content {

namespace {

// A single write may take only part of the text, so this loops from the last offset. An
// interrupted call is repeated; an error or a write of zero bytes ends in false, with errno left
// for the caller.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SettingsFile::SettingsFile(std::filesystem::path path, std::string what, bool privateFile)
    : m_path(std::move(path)), m_what(std::move(what)), m_private(privateFile) {
    if (!m_path.empty()) Load();
}

const SettingsFile::Value* SettingsFile::Find(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

// Replaces an existing value even when its type differs, so a key holds one type at a time. The
// dirty flag is raised even if the new value equals the old one.
void SettingsFile::Set(const std::string& key, Value value) {
    // JSON has no NaN or infinity: written out, it would make the whole file unreadable.
    if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f)) {
        core::LogWarning("The " + m_what + " value '" + key + "' is not a finite number; not stored");
        return;
    }
    m_values[key] = std::move(value);
    m_dirty = true;
}

bool SettingsFile::Erase(const std::string& key) {
    if (m_values.erase(key) == 0) return false;
    m_dirty = true;
    return true;
}

void SettingsFile::Clear() {
    if (m_values.empty()) return;
    m_values.clear();
    m_dirty = true;
}

// Values are gathered in a local map and moved into place only at the end, so a file is taken
// whole or not at all. One bad entry sends the entire file to MoveAside and leaves the store
// empty.
void SettingsFile::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec)) return;
    Json doc;
    std::string error;
    // The parser's message may quote the file's text; a credential file's text must not reach the log.
    if (!LoadJsonFile(m_path.string(), m_path.filename().string(), doc, error))
        return MoveAside("it is not valid JSON");
    if (!doc.is_object()) return MoveAside("it is not a JSON object");
    std::map<std::string, Value> values;
    for (auto group = doc.begin(); group != doc.end(); ++group) {
        const std::string& kind = group.key();
        if (!group->is_object() || (kind != "ints" && kind != "floats" && kind != "strings"))
            return MoveAside("it has an unknown section");
        for (auto it = group->begin(); it != group->end(); ++it) {
            const Json& v = it.value();
            // The range is checked in 64 bits before narrowing: 3000000000 is a valid JSON integer
            // but exceeds INT32_MAX, so it counts as a wrong type.
            if (kind == "ints" && v.is_number_integer() && v.get<int64_t>() >= INT32_MIN &&
                v.get<int64_t>() <= INT32_MAX) {
                values[it.key()] = static_cast<int>(v.get<int64_t>());
            } else if (kind == "floats" && v.is_number()) {
                values[it.key()] = v.get<float>();
            } else if (kind == "strings" && v.is_string()) {
                values[it.key()] = v.get<std::string>();
            } else {
                return MoveAside("a value has the wrong type");
            }
        }
    }
    m_values = std::move(values);
}

void SettingsFile::MoveAside(const std::string& reason) {
    std::error_code ec;
    std::filesystem::path aside;
    // Takes the first unused suffix, so earlier copies are kept: with .corrupt-1 present, the file
    // becomes .corrupt-2.
    for (int n = 1; n < 10000; ++n) {
        aside = m_path;
        aside += ".corrupt-" + std::to_string(n);
        if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(m_path, aside, ec);
    if (ec) {
        core::LogError("The " + m_what + " file " + m_path.string() + " is unreadable (" + reason +
                       ") and could not be moved aside: " + ec.message() +
                       "; starting empty and not saving over it");
        m_path.clear();  // never overwrite the only copy
        return;
    }
    core::LogWarning("The " + m_what + " file " + m_path.string() + " was unreadable (" + reason +
                     "); moved to " + aside.string() + " and starting empty");
}

// Writes a temporary file next to the target and renames it over the old one, so a reader finds
// either the old text or the new. Memory-only stores return true at once.
bool SettingsFile::Save() {
    if (m_path.empty()) return true;
    Json doc = {{"ints", Json::object()}, {"floats", Json::object()}, {"strings", Json::object()}};
    for (auto& [key, value] : m_values) {
        if (auto* i = std::get_if<int>(&value)) doc["ints"][key] = *i;
        if (auto* f = std::get_if<float>(&value)) doc["floats"][key] = *f;
        if (auto* s = std::get_if<std::string>(&value)) doc["strings"][key] = *s;
    }
    const std::string text = doc.dump(2) + "\n";
    std::error_code ec;
    std::filesystem::create_directories(m_path.parent_path(), ec);
    std::filesystem::path temp = m_path;
    // Unique per store object too: two worlds of one process may share a data directory.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this));
    const mode_t mode = m_private ? 0600 : 0644;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    bool ok = fd >= 0;
    if (ok && m_private) ok = ::fchmod(fd, 0600) == 0;  // whatever the umask or an old file said
    ok = ok && WriteAll(fd, text) && ::fsync(fd) == 0;
    // Kept before close and unlink run, since both may change errno and the message below needs
    // the first cause.
    int savedErrno = errno;
    if (fd >= 0) ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), m_path.c_str()) == 0, savedErrno = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        core::LogError("Could not save the " + m_what + " file " + m_path.string() + ": " +
                       std::strerror(savedErrno));
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(m_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Reached only after the rename, so a failed save leaves the store dirty and can be tried
    // again.
    m_dirty = false;
    return true;
}

}  // namespace eng::content
