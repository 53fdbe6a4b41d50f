/*
 * Gives game code short names for the core log functions at three severities, holding no state of
 * its own.
 */
#pragma once
// The game's log: lines go to the sink of the world being stepped.
#include <string_view>

#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace eng {

struct Debug {
    static void Log(std::string_view text) { core::LogMessage(text); }
    static void LogWarning(std::string_view text) { core::LogWarning(text); }
    static void LogError(std::string_view text) { core::LogError(text); }
    // The Format variants build the whole text through core::Format before logging. The plain ones
    // above pass text on unchanged, which suits strings that may contain pattern characters.
    template <typename... A>
    static void LogFormat(std::string_view pattern, const A&... args) {
        core::LogMessage(core::Format(pattern, args...));
    }
    template <typename... A>
    static void LogWarningFormat(std::string_view pattern, const A&... args) {
        core::LogWarning(core::Format(pattern, args...));
    }
    template <typename... A>
    static void LogErrorFormat(std::string_view pattern, const A&... args) {
        core::LogError(core::Format(pattern, args...));
    }
};

}  // namespace eng
