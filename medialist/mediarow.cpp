#include "medialist/mediarow.h"

namespace qs {

QString datessummary(const QString& creation, const QString& modification, const QString& exif) {
    return QStringLiteral("Creation Date : ") + creation + u'\n' +
           QStringLiteral("Modification Date : ") + modification + u'\n' +
           QStringLiteral("EXIF Date : ") + exif;
}

MediaRow makemediarow(const QString& name, const QString& path, const filedates& dates,
                      RowCells cells) {
    MediaRow row;
    row[iFilename] = name;
    row[iCreationDate] = dates.creationdate.displayText();
    row[iModificationDate] = dates.modificationdate.displayText();
    row[iExifDate] = dates.exifdate.displayText();
    row[iFullPath] = path;
    row[sCreationDate] = dates.creationdate.sqlText();
    row[sModificationDate] = dates.modificationdate.sqlText();
    row[sExifDate] = dates.exifdate.sqlText();
    // The dates read at load start equal to the targets; the copies share their text.
    row[oCreationDate] = row[sCreationDate];
    row[oModificationDate] = row[sModificationDate];
    row[oExifDate] = row[sExifDate];
    row[oexifgood] = dates.exiftest;
    // Cell 12 stays empty, and so does 13, where the list draws the thumbnail.
    row[14] = name;
    row[fulldate] = datessummary(row[iCreationDate], row[iModificationDate], row[iExifDate]);
    if (cells == RowCells::All)
        row[ithumb] = QStringLiteral("false");
    return row;
}

QString countertext(qint64 rows) {
    return QString::number(rows) +
           (rows == 1 ? QStringLiteral(" Photo") : QStringLiteral(" Photos"));
}

QString loadingcountertext(qint64 rows) {
    return QString::number(rows) +
           (rows > 1 ? QStringLiteral(" Photos") : QStringLiteral(" Photo"));
}

} // namespace qs
