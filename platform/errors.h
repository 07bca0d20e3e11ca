#pragma once

#include <QString>
#include <cstring>
#include <stdexcept>

namespace qs {

// The system's own errors. They carry the message that the top-level handler shows.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A platform call that failed (a file date that could not be set, a folder that could
// not be made, ...).
class PlatformError : public Error {
public:
    using Error::Error;
};

// The system's description of an error number (errno). Safe on every thread: strerror
// may share one buffer between threads, strerror_r writes into the caller's.
inline QString systemMessage(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace qs
