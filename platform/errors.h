#pragma once

#include <QString>
#include <cstring>
#include <exception>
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

// The text that the top-level handler shows for an error of any kind.
inline QString errorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

} // namespace qs
