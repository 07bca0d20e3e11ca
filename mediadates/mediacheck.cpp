/*
 * Settles the check by extension where it can and asks for the first image only for other files.
 */
#include "mediadates/mediacheck.h"

#include <QFileInfo>
#include <QStringList>

namespace qs {

bool ispicgood(const QString& path, imagesource::Decode depth) {
    static const QStringList passWithoutOpening{
        QStringLiteral("AVI"),  QStringLiteral("3GP"),  QStringLiteral("3GPP"),
        QStringLiteral("MP4"),  QStringLiteral("MOV"),  QStringLiteral("M4V"),
        QStringLiteral("MOOV"), QStringLiteral("QT"),   QStringLiteral("MQV"),
        QStringLiteral("3G2"),  QStringLiteral("3GP2"), QStringLiteral("GPR")};
    // suffix() leaves the dot out, so the list has "MP4", not ".MP4"; "a.b.mp4" gives "mp4" and
    // passes.
    const QString extension = QFileInfo(path).suffix();
    if (passWithoutOpening.contains(extension, Qt::CaseInsensitive))
        return true;
    return imagesource::hasFirstImage(path, depth);
}

} // namespace qs
