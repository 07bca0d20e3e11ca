#pragma once

#include <QString>
#include <QStringList>

namespace qs {

// Extension tests compare the end of a file name with a fixed list, each entry over its own
// full length and without regard to letter case (".QT" on the last three characters).
inline bool endsWithAny(const QString& name, const QStringList& entries) {
    for (const QString& entry : entries)
        if (name.endsWith(entry, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace qs
