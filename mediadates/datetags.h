#pragma once

#include "mediadates/datevalue.h"
#include "platform/imagedestination.h"

#include <QList>
#include <QMap>
#include <QString>

// The date tags that a file already holds, and how a write gives each of them a new moment in
// its own group and its own form. A write sets every capture, creation, digitization and
// modification date that the file holds (Exif, IPTC, XMP of every namespace, PNG, QuickTime's
// movie, track and media dates, Keys, ItemList, UserData), so that no program that reads
// another of them than we do finds the old date, and it takes none away.
//
// Left as they are: GPS date and time stamps (the satellite's time of the fix, not the
// camera's clock), SubSecTime* (the fraction of the second that they add stays, as does the
// fraction of an XMP date), XMP MetadataDate and HistoryWhen, the ICC profile's date, and
// everything in maker notes. The Exif offsets OffsetTime* that the file holds are rewritten
// with every other zone: a date given to a write names a wall clock of this machine's zone,
// so every tag that carries a zone gets the offset of that date's own moment here, and the
// Exif dates with their offsets tell the same instant as the zoned tags and the file dates.
namespace qs::datetags {

using imagedestination::Change;

// What the one read before a write finds in a file.
struct Held {
    // The date tags by exiftool's "group:name", as exiftool shows them
    // (imagedestination::shownValues).
    QMap<QString, QString> dates;
    QString toolkit;            // the XMP toolkit's stamp; empty when there is none
    bool iptc = false;          // the file has an IPTC block
    bool digestCurrent = false; // its Photoshop digest is there and tells the block as it is
};

// One exiftool read of the file at path (the calling thread's kept exiftool).
Held read(const QString& path);

// The date as the Exif dates hold it: YYYY:MM:DD HH:MM:SS.
QString exifText(const ZonedDate& date);
// The date with its offset, YYYY:MM:DD HH:MM:SS+hh:mm, as QuickTime dates and Keys take it
// (with "-api QuickTimeUTC", so that exiftool converts nothing itself).
QString zonedText(const ZonedDate& date);
// The IPTC block's date (YYYY:MM:DD) and time (HH:MM:SS+hh:mm) of the date.
Change iptcDate(const QString& tag, const ZonedDate& date);
Change iptcTime(const QString& tag, const ZonedDate& date);

// The changes that give every date tag in held the moment of date, each in its group and its
// own form: Exif dates as exifText, the offsets OffsetTime* as the offset, IPTC dates and
// times as iptcDate/iptcTime, QuickTime, Keys, ItemList and UserData dates as zonedText (a
// year alone stays a year), XMP and PNG dates as they were written (date alone, fraction,
// offset where the old value had one). Tags that are left as they are (see above) are not
// among them.
QList<Change> heldChanges(const Held& held, const ZonedDate& date);

// The changes that keep the XMP toolkit's stamp as the file had it (or without one, when it
// had none: exiftool names itself in every XMP packet that it writes) and the Photoshop digest
// of the IPTC block current when it was.
QList<Change> keptStamps(const Held& held);

// The route's own changes with the held ones after them: a tag that both set keeps its place
// and takes the held change's value, which is in the tag's own form.
QList<Change> merged(QList<Change> route, const QList<Change>& held);

} // namespace qs::datetags
