#pragma once
// E-mails are written as files into an outbox directory; a separate mailer (or a person)
// delivers them. Each file appears atomically (written under a temporary name, then renamed).
#include <string>

namespace backend {

class Outbox {
public:
    explicit Outbox(std::string directory) : m_directory(std::move(directory)) {}
    // False when the file cannot be written.
    bool Send(const std::string& to, const std::string& subject, const std::string& body, int64_t now);
    const std::string& Directory() const { return m_directory; }

private:
    std::string m_directory;
};

}  // namespace backend
