/*
 * Encodes a folder path as bytes and stores them in a file of the support folder, reporting a
 * failed open, write or commit as one PlatformError.
 */
#include "platform/bookmark.h"

#include "platform/errors.h"
#include "platform/places.h"

#include <QFile>
#include <QSaveFile>

namespace qs::bookmark {

QByteArray createBookmarkData(const QString& folder) {
    return QFile::encodeName(folder);
}

QString bookmarkFilePath() {
    return places::supportFolder() + u'/' + QString::fromLatin1(kBookmarkFileName);
}

void writeBookmarkFile(const QByteArray& data) {
    const QString path = bookmarkFilePath();
    QSaveFile file(path);
    // The bookmark is replaced as a whole or not at all.
    file.setDirectWriteFallback(false);
    // The steps run in order and stop at the first failure; a short write skips commit, so the
    // previous bookmark stays in place.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (!written)
        throw PlatformError(
            QStringLiteral("The backup folder could not be remembered in \"%1\": %2")
                .arg(path, file.errorString()));
}

} // namespace qs::bookmark
