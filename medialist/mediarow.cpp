#include "medialist/mediarow.h"

namespace qs {

QString datessummary(const QString& creation, const QString& modification, const QString& exif) {
    static const QString creationLabel = QStringLiteral("Creation Date : ");
    static const QString modificationLabel = QStringLiteral("\nModification Date : ");
    static const QString exifLabel = QStringLiteral("\nEXIF Date : ");
    // One allocation: the list-wide date commands rebuild this for every row of the list.
    QString summary;
    summary.reserve(creationLabel.size() + creation.size() + modificationLabel.size() +
                    modification.size() + exifLabel.size() + exif.size());
    summary.append(creationLabel).append(creation);
    summary.append(modificationLabel).append(modification);
    summary.append(exifLabel).append(exif);
    return summary;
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
