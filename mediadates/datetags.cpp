/*
 * Works out which tag assignments move the dates that a file already holds to a new moment, and
 * writes nothing itself. read() takes the file's values in one go and parts the stamps from the
 * dates. heldChanges() then sorts each date by group and name and picks the text for it, while
 * keptStamps() adds the assignments for the toolkit and the digest. merged() folds such a list
 * into a route's own changes. read() has to run before the write, because the old values decide
 * the form of the new ones.
 */
#include "mediadates/datetags.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace qs::datetags {

namespace {
// read() asks for this tag by its bare name, but the map that comes back is keyed with the group
// in front.
const QString kCurrentIptcDigest = QStringLiteral("File:CurrentIPTCDigest");

// The names that capture, creation, digitization and modification dates go by in exiftool.
const QSet<QString> kDateNames{QStringLiteral("DateTimeOriginal"),
                               QStringLiteral("CreateDate"),
                               QStringLiteral("ModifyDate"),
                               QStringLiteral("DateTimeDigitized"),
                               QStringLiteral("DateTime"),
                               QStringLiteral("DateCreated"),
                               QStringLiteral("TimeCreated"),
                               QStringLiteral("DigitalCreationDate"),
                               QStringLiteral("DigitalCreationTime"),
                               QStringLiteral("CreationTime"),
                               QStringLiteral("CreationDate"),
                               QStringLiteral("ContentCreateDate"),
                               QStringLiteral("TrackCreateDate"),
                               QStringLiteral("TrackModifyDate"),
                               QStringLiteral("MediaCreateDate"),
                               QStringLiteral("MediaModifyDate")};

// Kept apart from kDateNames because these take the offset alone, not a date, and count only in an
// Exif group.
const QSet<QString> kExifOffsets{QStringLiteral("OffsetTime"), QStringLiteral("OffsetTimeOriginal"),
                                 QStringLiteral("OffsetTimeDigitized")};

// The families of groups (exiftool's -G1) whose dates a write sets; every other group (the
// file system's, GPS, ICC, maker notes, exiftool's composites) is left alone.
enum class Family { None, Exif, Iptc, Xmp, Png, QuickTime };

// The patterns are anchored at both ends, so a group has to match whole: "IFD0" and "SubIFD1" are
// Exif and "XMP-dc" is Xmp, while "GPS" or "File" falls through to None.
Family familyOf(const QString& group) {
    static const QRegularExpression exif(QStringLiteral("^(IFD\\d+|SubIFD\\d*|ExifIFD)$"));
    static const QRegularExpression iptc(QStringLiteral("^IPTC\\d*$"));
    static const QRegularExpression xmp(QStringLiteral("^XMP-\\w+$"));
    static const QRegularExpression png(QStringLiteral("^PNG(-\\w+)?$"));
    static const QRegularExpression quickTime(
        QStringLiteral("^(QuickTime|Track\\d+|Keys|ItemList|UserData)$"));
    if (exif.match(group).hasMatch())
        return Family::Exif;
    if (iptc.match(group).hasMatch())
        return Family::Iptc;
    if (xmp.match(group).hasMatch())
        return Family::Xmp;
    if (png.match(group).hasMatch())
        return Family::Png;
    if (quickTime.match(group).hasMatch())
        return Family::QuickTime;
    return Family::None;
}

QString two(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QChar(u'0'));
}

// DateValue keeps years within 1 to 9999, so the padded text is always ten characters long (year
// 987 gives "0987:..."); inOwnForm() relies on that when it cuts by position.
QString dateText(const DateValue& wall) {
    return QStringLiteral("%1:%2:%3")
        .arg(wall.year(), 4, 10, QChar(u'0'))
        .arg(two(wall.month()), two(wall.day()));
}

QString timeText(const DateValue& wall) {
    return QStringLiteral("%1:%2:%3").arg(two(wall.hour()), two(wall.minute()), two(wall.second()));
}

// How an old value was written, as exiftool shows it: a year alone, a year and month, a date,
// or a date and time with or without a fraction of the second and an offset ("Z" or +hh:mm).
struct Shape {
    enum Kind { Year, Month, Date, DateTime } kind = DateTime;
    QString fraction; // ".12", empty when there was none
    bool zone = false;
};

// The groups are nested: 1 starts at the month, 2 at the day, 3 at the time, 5 is the fraction and
// 6 the zone. "2019:07" fills group 1 only and is a Month; "2019:07:04 10:11:12.50Z" is a DateTime
// with fraction ".50" and a zone.
Shape shapeOf(const QString& value) {
    static const QRegularExpression shown(
        QStringLiteral("^\\d{4}(:\\d\\d(:\\d\\d( "
                       "\\d\\d:\\d\\d(:\\d\\d)?(\\.\\d+)?)?)?)?(Z|[+-]\\d\\d:?\\d\\d)?$"));
    const auto match = shown.match(value.trimmed());
    Shape shape;
    if (!match.hasMatch())
        return shape; // junk: the date and time, plainly
    // Tested from the outermost group inwards: a year alone lacks groups 2 and 3 as well, so
    // another order would take it for a Month or a Date.
    if (match.capturedLength(1) == 0)
        shape.kind = Shape::Year;
    else if (match.capturedLength(2) == 0)
        shape.kind = Shape::Month;
    else if (match.capturedLength(3) == 0)
        shape.kind = Shape::Date;
    shape.fraction = match.captured(5);
    shape.zone = match.capturedLength(6) > 0;
    return shape;
}

// The date in the form of an old value; a year or a year and month alone go past exiftool's
// conversion, which takes only whole dates.
Change inOwnForm(const QString& tag, const QString& old, const ZonedDate& date) {
    // Only the form comes from the old value. With "2019:07:04 10:11:12.50Z" and a new date of
    // 2021:03:09 08:05:00 at +01:00, the result is "2021:03:09 08:05:00.50+01:00": the old
    // fraction stays, the offset is the new date's.
    const Shape shape = shapeOf(old);
    const DateValue& wall = date.wall;
    switch (shape.kind) {
    case Shape::Year:
        return {tag, QStringLiteral("%1").arg(wall.year(), 4, 10, QChar(u'0')), true};
    case Shape::Month:
        // The first seven characters are year and month: "2021:03:09" becomes "2021:03".
        return {tag, dateText(wall).left(7), true};
    case Shape::Date:
        return {tag, dateText(wall)};
    case Shape::DateTime:
        break;
    }
    return {tag, exifText(date) + shape.fraction + (shape.zone ? date.offsetText() : QString())};
}
} // namespace

Held read(const QString& path) {
    QMap<QString, QString> values = imagedestination::shownValues(
        path,
        {QStringLiteral("time:all"), QString::fromLatin1(imagedestination::kIptcDigest),
         QStringLiteral("CurrentIPTCDigest"), QString::fromLatin1(imagedestination::kXmpToolkit)});
    Held held;
    // take() removes each stamp from the map as it reads it, so that only the remaining tags are
    // handed on as dates below.
    held.toolkit = values.take(QString::fromLatin1(imagedestination::kXmpToolkit));
    const QString digest = values.take(QString::fromLatin1(imagedestination::kIptcDigest));
    const QString current = values.take(kCurrentIptcDigest);
    held.iptc = !current.isEmpty();
    // The check for an empty digest matters: without it, a file with neither digest would compare
    // equal and count as current.
    held.digestCurrent = !digest.isEmpty() && digest.compare(current, Qt::CaseInsensitive) == 0;
    held.dates = std::move(values);
    return held;
}

QString exifText(const ZonedDate& date) {
    return dateText(date.wall) + u' ' + timeText(date.wall);
}

QString zonedText(const ZonedDate& date) {
    return exifText(date) + date.offsetText();
}

Change iptcDate(const QString& tag, const ZonedDate& date) {
    return {tag, dateText(date.wall)};
}

Change iptcTime(const QString& tag, const ZonedDate& date) {
    // Without an offset exiftool would give the time today's.
    return {tag, timeText(date.wall) + date.offsetText()};
}

QList<Change> heldChanges(const Held& held, const ZonedDate& date) {
    QList<Change> changes;
    for (auto it = held.dates.begin(); it != held.dates.end(); ++it) {
        const qsizetype colon = it.key().indexOf(u':');
        if (colon < 0)
            continue;
        const QString group = it.key().left(colon);
        const QString name = it.key().mid(colon + 1);
        const Family family = familyOf(group);
        // Has to come before the name test below, which would drop the offsets because kDateNames
        // does not list them.
        if (family == Family::Exif && kExifOffsets.contains(name)) {
            changes << Change{it.key(), date.offsetText()};
            continue;
        }
        if (family == Family::None || !kDateNames.contains(name))
            continue;
        Change change;
        switch (family) {
        case Family::Exif:
            change = {it.key(), exifText(date)};
            break;
        case Family::Iptc: {
            // One assignment writes every IPTC record that holds the tag.
            const QString tag = QStringLiteral("IPTC:") + name;
            const bool time = name == QStringLiteral("TimeCreated") ||
                              name == QStringLiteral("DigitalCreationTime");
            change = time ? iptcTime(tag, date) : iptcDate(tag, date);
            break;
        }
        case Family::QuickTime:
            change = inOwnForm(it.key(), it.value(), date);
            // The own form is used here only to recognise a year, or a year and month, which
            // inOwnForm() marks numeric. Everything else gets the full date, time and offset, even
            // where the old value was a date alone or had a fraction.
            if (!change.numeric)
                change.value = zonedText(date);
            break;
        case Family::Xmp:
        case Family::Png:
            change = inOwnForm(it.key(), it.value(), date);
            break;
        case Family::None:
            break;
        }
        // Two IPTC groups that hold the same tag, such as IPTC and IPTC2, both lead to one "IPTC:"
        // assignment, which is listed once.
        if (!changes.contains(change))
            changes << change;
    }
    return changes;
}

// The toolkit's change is always in the list, with an empty value when the file had no stamp. The
// digest is added only when it matched the block before; one that was missing or out of date gets
// no change here.
QList<Change> keptStamps(const Held& held) {
    QList<Change> changes{{QString::fromLatin1(imagedestination::kXmpToolkit), held.toolkit}};
    if (held.digestCurrent)
        changes << Change{QString::fromLatin1(imagedestination::kIptcDigest),
                          QStringLiteral("new")};
    return changes;
}

// Tags are compared as exact text, so a route's tag without a group and a held one with its group
// count as two. The whole change is replaced, its numeric mark included, since the held value may
// be a bare year that needs it.
QList<Change> merged(QList<Change> route, const QList<Change>& held) {
    for (const Change& change : held) {
        const auto same = std::find_if(route.begin(), route.end(),
                                       [&](const Change& own) { return own.tag == change.tag; });
        if (same == route.end())
            route << change;
        else
            *same = change;
    }
    return route;
}

} // namespace qs::datetags
