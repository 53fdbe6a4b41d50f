/*
 * Checks that the clan text formats survive a round trip: members, ID lists and settings are
 * parsed, written out and parsed again. The same input goes to every parser in turn, and a refusal
 * by one just moves on to the next.
 */
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/support/FuzzLog.h"
#include "game/clans/kx_ClanInfo.h"

namespace {

// Compares in order. The size test comes first so that b[i] stays in range.
bool SameMembers(const std::vector<ClanMember>& a, const std::vector<ClanMember>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ID != b[i].ID || a[i].Role != b[i].Role) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiscardLogSink sink;
    core::ScopedLogSink scope(sink);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // What decodes, encodes back to a text that decodes to the same.
    if (auto members = kx_ClanInfo::ParseMembers(text)) {
        auto again = kx_ClanInfo::ParseMembers(kx_ClanInfo::CompileMembers(*members));
        if (!again || !SameMembers(*members, *again)) std::abort();
    }
    if (auto ids = kx_ClanInfo::ParseIDs(text)) {
        // Both values of the flag must give a text that parses to the same IDs.
        for (bool trailing : {false, true}) {
            auto again = kx_ClanInfo::ParseIDs(kx_ClanInfo::CompileIDs(*ids, trailing));
            if (!again || *again != *ids) std::abort();
        }
    }

    kx_ClanInfo clan;
    if (clan.DecompileSettings(text)) {
        kx_ClanInfo again;
        if (!again.DecompileSettings(kx_ClanInfo::CompileSettings(clan.AllCanInvite, clan.isPublic)) ||
            again.AllCanInvite != clan.AllCanInvite || again.isPublic != clan.isPublic)
            std::abort();
    }
    kx_ClanInfo basic;
    // A refused reply must leave the name and member list of a fresh object empty.
    if (!basic.ApplyBasicInfoReply(text) && (!basic.Name.empty() || !basic.Members.empty())) std::abort();
    return 0;
}
