#pragma once
// Three-level log (message, warning, error). Lines go to the sink installed on the current
// thread; worlds install theirs while they are stepped, servers install one per thread.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class LogLevel { Message = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Writes "[warning] text" style lines to stderr (or stdout for messages when asked).
class StreamLogSink final : public LogSink {
public:
    explicit StreamLogSink(LogLevel minimum = LogLevel::Message, std::string prefix = {});
    void Write(LogLevel level, std::string_view text) override;
    void SetMinimum(LogLevel minimum) { m_minimum = static_cast<int>(minimum); }

private:
    std::atomic<int> m_minimum;
    std::string m_prefix;
    std::mutex m_mutex;
};

// Keeps every line; tests read them back exactly.
class CaptureLogSink final : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
        bool operator==(const Line&) const = default;
    };
    void Write(LogLevel level, std::string_view text) override;
    const std::vector<Line>& Lines() const { return m_lines; }
    std::vector<std::string> Texts(LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    size_t Count(LogLevel level) const;
    void Clear() { m_lines.clear(); }
    // Also forward to another sink (for example the console) while capturing.
    void SetForward(LogSink* forward) { m_forward = forward; }

private:
    std::vector<Line> m_lines;
    LogSink* m_forward = nullptr;
};

// The sink used when no other is installed on the thread: stderr.
LogSink& DefaultLogSink();
// Lines below this level are dropped by the default sink (an app's choice, e.g. quieter servers).
void SetDefaultLogMinimum(LogLevel minimum);
LogSink& CurrentLogSink();

// Installs a sink on this thread for the scope's lifetime, restoring the previous one after.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink& sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink* m_previous;
};

void Log(LogLevel level, std::string_view text);
inline void LogMessage(std::string_view text) {
    Log(LogLevel::Message, text);
}
inline void LogWarning(std::string_view text) {
    Log(LogLevel::Warning, text);
}
inline void LogError(std::string_view text) {
    Log(LogLevel::Error, text);
}

}  // namespace core
