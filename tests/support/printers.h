/*
 * Lets GoogleTest print Qt strings, string lists and sizes as readable text; it finds the PrintTo
 * overloads through the argument's type, so they stay in the same namespace as Qt's types.
 */
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable Qt values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *out << '}';
}
inline std::ostream& operator<<(std::ostream& out, QSize size) {
    return out << size.width() << " x " << size.height();
}
inline void PrintTo(QSize size, std::ostream* out) {
    *out << size;
}
