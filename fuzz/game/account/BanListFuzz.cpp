/*
 * Feeds arbitrary bytes to the ban list parser and aborts if it returns more entries than the
 * input has usable lines, or a field with a separator left in it.
 */
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/support/FuzzLog.h"
#include "game/account/kx_BanSystem.h"

// Every entry comes from one non-empty line without the list marker, and no field holds a
// separator.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiscardLogSink sink;
    core::ScopedLogSink scope(sink);
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const auto list = kx_BanSystem::ParseBanList(reply);
    size_t lines = 0;
    // With a trailing newline start reaches size and yields one last empty line, which is not
    // counted.
    for (size_t start = 0; start <= reply.size();) {
        size_t end = reply.find('\n', start);
        if (end == std::string_view::npos) end = reply.size();
        const std::string_view line = reply.substr(start, end - start);
        if (!line.empty() && line.find("result") == std::string_view::npos) ++lines;
        start = end + 1;
    }
    // An upper bound only, as the parser may drop malformed lines.
    if (list.size() > lines) std::abort();
    for (const auto& entry : list)
        for (const std::string* field : {&entry.User, &entry.Reason, &entry.IP, &entry.BannedBy})
            if (field->find('|') != std::string::npos || field->find('\n') != std::string::npos) std::abort();
    return 0;
}
