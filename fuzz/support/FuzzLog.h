#pragma once
// Parsers log what they reject; a fuzz run discards those lines.
#include "platform/core/Log.h"

class DiscardLogSink final : public core::LogSink {
public:
    void Write(core::LogLevel, std::string_view) override {}
};
