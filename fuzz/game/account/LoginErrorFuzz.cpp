/*
 * Runs arbitrary text through the login error description and the string helpers, and aborts when
 * their results contradict each other or break a size or character rule.
 */
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/support/FuzzLog.h"
#include "game/account/LoginErrorCode.h"
#include "game/account/kx_DataBaseUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiscardLogSink sink;
    core::ScopedLogSink scope(sink);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const LoginError error = DescribeLoginError(text);
    if (error.message.empty()) std::abort();
    int value = 0;
    const bool parsed = kx_DataBaseUtils::TryParseInt(text, value);
    if (kx_DataBaseUtils::ToInt(text) != (parsed ? value : 0)) std::abort();
    // Fires only for a number from 1 to 9 that got no code; 12 may go without one.
    if (parsed != error.code.has_value() && parsed && value >= 1 && value <= 9) std::abort();

    // The hash input never grows and is pure ASCII.
    const std::string ascii = kx_DataBaseUtils::AsciiForm(text);
    if (ascii.size() > text.size()) std::abort();
    for (char c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) std::abort();
    if (kx_DataBaseUtils::Md5Sum(text).size() != 32) std::abort();
    // The result is ignored; this call only has to survive the input.
    kx_DataBaseUtils::SplitRecords(text);
    return 0;
}
