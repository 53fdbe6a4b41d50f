/*
 * Routes log lines to a per-thread sink, falling back to one process-wide stderr sink. Log looks
 * up the current sink on each call, and ScopedLogSink swaps the thread's pointer and puts the old
 * one back, so scopes nest. The stream sink filters by level and locks for use by several threads,
 * while the capture sink stores lines for later queries and can pass them on.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace core {

namespace {
// Not owned: an installed sink must outlive its scope.
thread_local LogSink* t_current = nullptr;
}

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Message:
            return "message";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enum.
    return "message";
}

StreamLogSink::StreamLogSink(LogLevel minimum, std::string prefix)
    : m_minimum(static_cast<int>(minimum)), m_prefix(std::move(prefix)) {}

void StreamLogSink::Write(LogLevel level, std::string_view text) {
    // Filtering before the lock keeps dropped lines cheap; relaxed order is enough because the
    // level guards no other data.
    if (static_cast<int>(level) < m_minimum.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(m_mutex);
    // The explicit length is needed because a string_view need not end in a null.
    std::fprintf(stderr, "%s[%s] %.*s\n", m_prefix.c_str(), LogLevelName(level),
                 static_cast<int>(text.size()), text.data());
}

// Takes no lock, so writes and queries must not overlap across threads. The forward target must
// not lead back here, or the call recurses without end.
void CaptureLogSink::Write(LogLevel level, std::string_view text) {
    m_lines.push_back({level, std::string(text)});
    if (m_forward) m_forward->Write(level, text);
}

std::vector<std::string> CaptureLogSink::Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& line : m_lines)
        if (line.level == level) out.push_back(line.text);
    return out;
}

bool CaptureLogSink::Contains(std::string_view fragment) const {
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

bool CaptureLogSink::Contains(LogLevel level, std::string_view fragment) const {
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

size_t CaptureLogSink::Count(LogLevel level) const {
    return static_cast<size_t>(
        std::count_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.level == level; }));
}

namespace {
// Returns the concrete type because SetMinimum isn't part of LogSink.
StreamLogSink& DefaultStreamSink() {
    static StreamLogSink sink;  // shared by threads without a sink of their own
    return sink;
}
}  // namespace

LogSink& DefaultLogSink() {
    return DefaultStreamSink();
}

void SetDefaultLogMinimum(LogLevel minimum) {
    DefaultStreamSink().SetMinimum(minimum);
}

LogSink& CurrentLogSink() {
    return t_current ? *t_current : DefaultLogSink();
}

ScopedLogSink::ScopedLogSink(LogSink& sink) : m_previous(t_current) {
    t_current = &sink;
}
// Scopes must end in reverse order on the thread that opened them, or a stale pointer gets
// restored.
ScopedLogSink::~ScopedLogSink() {
    t_current = m_previous;
}

void Log(LogLevel level, std::string_view text) {
    CurrentLogSink().Write(level, text);
}

}  // namespace core
