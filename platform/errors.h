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

// The system's description of an error number (errno).
inline QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace qs
