/*
 * Writes one mail as an .eml file in the outbox directory, renaming it to its final name only
 * after the text was flushed without error.
 */
#include "servers/backend/Outbox.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "servers/backend/Crypto.h"

namespace backend {

bool Outbox::Send(const std::string& to, const std::string& subject, const std::string& body, int64_t now) {
    namespace fs = std::filesystem;
    // The random part keeps mails with the same timestamp from sharing a name.
    const std::string name = std::to_string(now) + "-" + RandomToken(8) + ".eml";
    const fs::path final = fs::path(m_directory) / name;
    // Staying in the same directory keeps the rename within one filesystem.
    const fs::path tmp = fs::path(m_directory) / ("." + name + ".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        // The mail carries a one-time secret: keep it readable by the server's user only.
        ::chmod(tmp.c_str(), 0600);
        out << "To: " << to << "\r\nSubject: " << subject
            << "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
            << body << "\r\n";
        // Buffered text may fail only now, so flush before testing the stream.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, final, ec);
    return !ec;
}

}  // namespace backend
