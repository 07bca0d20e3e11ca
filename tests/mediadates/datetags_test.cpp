#include "mediadates/datetexts.h"
#include "mediadates/exifwriter.h"
#include "tests/support/appfolder.h"
#include "tests/support/datedmedia.h"
#include "tests/support/fixtures.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace qs;
using namespace qs::test;
using Outcome = WriteResult::Outcome;

namespace {
// The values of exiftool's JSON output for one file, the file system's dates and exiftool's
// composites (made from other tags) left out.
QMap<QString, QString> jsonTags(const QStringList& arguments) {
    const QJsonObject found = QJsonDocument::fromJson(exiftool(arguments)).array().at(0).toObject();
    QMap<QString, QString> tags;
    for (auto it = found.begin(); it != found.end(); ++it)
        if (it.key() != QStringLiteral("SourceFile") &&
            !it.key().startsWith(QStringLiteral("System:")) &&
            !it.key().startsWith(QStringLiteral("Composite:")))
            tags.insert(it.key(), it.value().toVariant().toString());
    return tags;
}

// Every date tag of the file (QuickTime dates read as UTC, shown on the local clock), with the
// XMP toolkit's stamp and the IPTC digests.
QMap<QString, QString> heldDateTags(const QString& path) {
    return jsonTags({QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1"),
                     QStringLiteral("-api"), QStringLiteral("QuickTimeUTC"),
                     QStringLiteral("-time:all"), QStringLiteral("-XMP-x:XMPToolkit"),
                     QStringLiteral("-Photoshop:IPTCDigest"), QStringLiteral("-CurrentIPTCDigest"),
                     path});
}

QString nameOf(const QString& key) {
    return key.mid(key.indexOf(u':') + 1);
}

// What a write does to a tag: set its date, set the offset of the Exif dates, leave it alone
// (the satellite's time of a fix, sub-seconds, metadata dates, a profile's date), or keep the
// stamps in step.
enum class Role { Date, Offset, Kept, Stamp };

Role roleOf(const QString& key) {
    static const QSet<QString> kept{
        QStringLiteral("SubSecTime"),          QStringLiteral("SubSecTimeOriginal"),
        QStringLiteral("SubSecTimeDigitized"), QStringLiteral("MetadataDate"),
        QStringLiteral("HistoryWhen"),         QStringLiteral("ProfileDateTime")};
    const QString name = nameOf(key);
    if (key.startsWith(QStringLiteral("GPS:")) || name.startsWith(QStringLiteral("GPS")) ||
        kept.contains(name))
        return Role::Kept;
    if (name.startsWith(QStringLiteral("OffsetTime")))
        return Role::Offset;
    if (key == QStringLiteral("XMP-x:XMPToolkit") ||
        key == QStringLiteral("Photoshop:IPTCDigest") ||
        key == QStringLiteral("File:CurrentIPTCDigest"))
        return Role::Stamp;
    return Role::Date;
}

// The new date, 4 July 2021 at 13:00:07 in Berlin (+02:00, summer time: the tests run on a
// machine whose today may well be in winter), in the form of the value the tag had before: a
// year alone, a date alone, a time with its zone (IPTC), or a date and time with the fraction
// and the zone that it had.
QString newValueInFormOf(const QString& before) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})?(:\\d\\d:\\d\\d)?( ?\\d\\d:\\d\\d:\\d\\d)?(\\.\\d+)?(Z|[+-]\\d\\d:\\d\\d)?$"));
    const auto parts = form.match(before);
    if (!parts.hasMatch())
        return QStringLiteral("2021:07:04 13:00:07");
    QString value;
    if (parts.capturedLength(1) > 0)
        value += QStringLiteral("2021");
    if (parts.capturedLength(2) > 0)
        value += QStringLiteral(":07:04");
    if (parts.capturedLength(3) > 0)
        value += QStringLiteral(" 13:00:07").right(parts.capturedLength(3));
    value += parts.captured(4);
    if (parts.capturedLength(5) > 0)
        value += QStringLiteral("+02:00");
    return value;
}

struct Evidence {
    QStringList removed; // date tags that the file no longer holds
    QStringList added;   // date tags that it holds now and neither it nor the route's list had
    QStringList stale;   // date tags without the new moment, or kept tags that changed
};

Evidence compare(const QMap<QString, QString>& before, const QMap<QString, QString>& after,
                 const QStringList& listed) {
    Evidence evidence;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()) && roleOf(it.key()) != Role::Stamp)
            evidence.removed << it.key();
    for (auto it = after.begin(); it != after.end(); ++it) {
        const Role role = roleOf(it.key());
        if (!before.contains(it.key())) {
            if (!listed.contains(it.key()) && role != Role::Stamp)
                evidence.added << it.key();
            continue;
        }
        const QString old = before.value(it.key());
        bool right = true;
        switch (role) {
        case Role::Date:
            right = it.value() == newValueInFormOf(old);
            break;
        case Role::Offset:
            right = it.value() == QStringLiteral("+02:00");
            break;
        case Role::Kept:
            right = it.value() == old;
            break;
        case Role::Stamp:
            break;
        }
        if (!right)
            evidence.stale << it.key() + QStringLiteral(" = ") + it.value();
    }
    return evidence;
}

class DateTags : public ::testing::Test {
protected:
    QTemporaryDir media;
    AppFolder app;
    DateTags() { app.linkRealExiftool(); }
};
} // namespace

// A write sets every date tag that the file holds, each in its own group and form, with the
// offset of the new date's own moment where a tag carries a zone; it takes none away and adds
// only what the route's own list names; the XMP toolkit's stamp stays, and the IPTC digest
// stays current.
TEST_F(DateTags, AWriteSetsEveryDateTheFileHoldsAndTakesNoneAway) {
    const LocalZone zone("Europe/Berlin");
    using Make = std::function<QString(const QString&, const QString&)>;
    struct Case {
        const char* name;
        Make make;
        ExifRoute route;
        bool fallback;
        QStringList listed; // the tags that the route's list gives this file
        // false for the stand-in of a Canon photo, which only exiftool reads: the writer refuses
        // the copy that exiftool makes of it, since it cannot decode the picture (as it refuses
        // every photo that it cannot decode), and what it asked exiftool to do is done again on
        // a copy of the file here.
        bool decodes = true;
    };
    const QStringList exifDates{QStringLiteral("IFD0:ModifyDate"),
                                QStringLiteral("ExifIFD:DateTimeOriginal"),
                                QStringLiteral("ExifIFD:CreateDate")};
    const QStringList xmpDates{QStringLiteral("XMP-exif:DateTimeOriginal"),
                               QStringLiteral("XMP-xmp:CreateDate"),
                               QStringLiteral("XMP-xmp:ModifyDate")};
    const Make broken = [](const QString& folder, const QString& name) {
        return makeBrokenJpeg(folder, name,
                              {QStringLiteral("-ExifIFD:DateTimeOriginal=2001:01:20 10:11:12"),
                               QStringLiteral("-IPTC:DateCreated=2001:01:20"),
                               QStringLiteral("-IPTC:TimeCreated=10:11:12+01:00"),
                               QStringLiteral("-XMP-photoshop:DateCreated=2001:01:20 10:11:12"),
                               QStringLiteral("-XMP-xmp:CreateDate=2001:01:20 10:11:12+01:00")});
    };
    const Make threeGp = [](const QString& folder, const QString& name) {
        return makeVideo(folder, name, QStringLiteral("2001-01-20T09:11:12Z"));
    };
    // A camera's MP4 whose content date is a year alone.
    const Make yearOnly = [](const QString& folder, const QString& name) {
        const QString path = makeVideo(folder, name, QStringLiteral("2001-01-20T09:11:12Z"));
        writeTags(path, {QStringLiteral("-ItemList:ContentCreateDate#=2001")});
        return path;
    };
    const QList<Case> cases{
        {"camera.jpg",
         makeCameraJpeg,
         ExifRoute::Xmp,
         false,
         {QStringLiteral("XMP-exif:DateTimeDigitized"), QStringLiteral("XMP-tiff:DateTime")}},
        {"old packet.jpg",
         makeOldPacketJpeg,
         ExifRoute::Xmp,
         false,
         {QStringLiteral("XMP-exif:DateTimeOriginal"), QStringLiteral("XMP-exif:DateTimeDigitized"),
          QStringLiteral("XMP-tiff:DateTime"), QStringLiteral("ExifIFD:CreateDate"),
          QStringLiteral("IFD0:ModifyDate")}},
        {"broken.jpg", broken, ExifRoute::Xmp, true, exifDates},
        {"scan.png", makeDatedPng, ExifRoute::ToolPhoto, false,
         exifDates + QStringList{QStringLiteral("PNG:CreateDate")}},
        {"scan.tif", makeDatedTiff, ExifRoute::ToolPhoto, false, {}},
        {"IMG_0001.MOV", makePhoneMov, ExifRoute::ToolVideo, false, xmpDates},
        {"MVI_0005.MP4", yearOnly, ExifRoute::ToolVideo, false,
         xmpDates + QStringList{QStringLiteral("UserData:DateTimeOriginal")}},
        {"IMG_0002.CR3", makeCr3Like, ExifRoute::ToolPhoto, false, xmpDates, false},
        {"IMG_0003.HEIC", makeDatedHeic, ExifRoute::ImageCopy, false, {}},
        {"VID_0004.3gp", threeGp, ExifRoute::ToolPhoto, false,
         xmpDates + QStringList{QStringLiteral("UserData:DateTimeOriginal")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make(media.path(), QString::fromUtf8(c.name));
        const QMap<QString, QString> before = heldDateTags(path);
        ASSERT_GE(before.size(), 2);

        if (!c.decodes)
            app.installStandInExiftool(
                QStringLiteral("exec '%1' \"$@\"").arg(QStringLiteral(QS_EXIFTOOL_PROGRAM)));
        const ExifWriteResult result =
            updateexiftooldatenonstore(path, QStringLiteral("2021:07:04 13:00:07"), 1);
        EXPECT_EQ(result.route, c.route);
        EXPECT_EQ(result.fallbackRun, c.fallback);
        QString written = path;
        if (c.decodes) {
            ASSERT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        } else {
            EXPECT_EQ(result.outcome, Outcome::Failed);
            EXPECT_TRUE(result.detail.contains(QStringLiteral("does not decode")))
                << result.detail.toStdString();
            const QList<QStringList> calls = app.standInCalls();
            ASSERT_FALSE(calls.isEmpty());
            QStringList write = calls.last();
            const qsizetype copy = write.indexOf(QStringLiteral("-o"));
            ASSERT_GT(copy, 0);
            written = media.filePath(QStringLiteral("written ") + QString::fromUtf8(c.name));
            write[copy + 1] = written;
            exiftool(write);
            app.linkRealExiftool();
        }

        const QMap<QString, QString> after = heldDateTags(written);
        const Evidence evidence = compare(before, after, c.listed);
        EXPECT_EQ(evidence.removed, QStringList());
        EXPECT_EQ(evidence.added, QStringList());
        EXPECT_EQ(evidence.stale, QStringList());
        for (const QString& tag : c.listed)
            EXPECT_TRUE(after.contains(tag))
                << "the route's list does not write " << tag.toStdString();
        EXPECT_EQ(after.value(QStringLiteral("XMP-x:XMPToolkit")),
                  before.value(QStringLiteral("XMP-x:XMPToolkit")));
        const QString digest = QStringLiteral("Photoshop:IPTCDigest");
        const QString current = QStringLiteral("File:CurrentIPTCDigest");
        if (before.contains(digest) && before.value(digest) == before.value(current)) {
            EXPECT_EQ(after.value(digest), after.value(current));
        }
    }
}

namespace {
// The moment that a date tag names. value is exiftool's numeric form: a date and time with
// its zone, or without one for QuickTime's own dates, which are UTC.
std::optional<qint64> instantOf(const QString& value) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})[:-](\\d\\d)[:-](\\d\\d)[ "
                       "T](\\d\\d):(\\d\\d):(\\d\\d)(\\.\\d+)?(Z|([+-])(\\d\\d):?(\\d\\d))?$"));
    const auto parts = form.match(value);
    if (!parts.hasMatch())
        return std::nullopt;
    const auto number = [&](int n) { return parts.captured(n).toInt(); };
    const QDateTime utc(QDate(number(1), number(2), number(3)),
                        QTime(number(4), number(5), number(6)), QTimeZone::utc());
    qint64 offset = 0;
    if (parts.capturedLength(9) > 0)
        offset = (number(10) * 60 + number(11)) * 60 * (parts.captured(9) == u'-' ? -1 : 1);
    return utc.toSecsSinceEpoch() - offset;
}

struct ZoneCase {
    const char* zone;
    // A time in a gap of the local clock (the first moment after it is meant), a time that
    // occurs twice (empty where the zone has none), a January and a July date.
    const char* gap;
    const char* fold;
};

void PrintTo(const ZoneCase& c, std::ostream* out) {
    *out << c.zone;
}

class ZonedTags : public DateTags, public ::testing::WithParamInterface<ZoneCase> {};
} // namespace

// Every tag that carries a zone, in a photo and in a video, names the moment that our one rule
// gives for the date in the machine's zone: in a gap the first moment after it, for a time that
// occurs twice the reading that the rule takes, in winter and in summer the offset of the date
// itself. exiftool converts nothing itself.
TEST_P(ZonedTags, EveryZonedTagNamesTheMomentOfTheDate) {
    const ZoneCase& c = GetParam();
    const LocalZone zone(c.zone);
    const QString photo = makeCameraJpeg(media.path(), QStringLiteral("photo.jpg"));
    const QString video = makePhoneMov(media.path(), QStringLiteral("clip.mov"));
    QStringList dates{QString::fromLatin1(c.gap), QStringLiteral("2021:01:15 12:00:00"),
                      QStringLiteral("2021:07:15 12:00:00")};
    if (*c.fold != 0)
        dates << QString::fromLatin1(c.fold);
    // Each pair of tags tells its moment together: a date and its offset or its time.
    const QList<QStringList> photoTags{
        {QStringLiteral("ExifIFD:DateTimeOriginal"), QStringLiteral("ExifIFD:OffsetTimeOriginal")},
        {QStringLiteral("ExifIFD:CreateDate"), QStringLiteral("ExifIFD:OffsetTimeDigitized")},
        {QStringLiteral("IPTC:DateCreated"), QStringLiteral("IPTC:TimeCreated")},
        {QStringLiteral("IPTC:DigitalCreationDate"), QStringLiteral("IPTC:DigitalCreationTime")},
        {QStringLiteral("XMP-photoshop:DateCreated")},
        {QStringLiteral("XMP-exif:DateTimeOriginal")}};
    const QList<QStringList> videoTags{{QStringLiteral("QuickTime:CreateDate")},
                                       {QStringLiteral("Track1:TrackCreateDate")},
                                       {QStringLiteral("Track2:MediaCreateDate")},
                                       {QStringLiteral("Keys:CreationDate")},
                                       {QStringLiteral("ItemList:ContentCreateDate")},
                                       {QStringLiteral("UserData:DateTimeOriginal")}};
    for (const QString& date : dates) {
        SCOPED_TRACE(date.toStdString());
        const qint64 moment = sqldatetodate(date).toTime();
        for (const auto& [path, tags] :
             {std::pair{photo, photoTags}, std::pair{video, videoTags}}) {
            SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
            const ExifWriteResult result = updateexiftooldatenonstore(path, date, 1);
            ASSERT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
            QStringList arguments{QStringLiteral("-j"), QStringLiteral("-n"),
                                  QStringLiteral("-G1")};
            for (const QStringList& pair : tags)
                for (const QString& tag : pair)
                    arguments << u'-' + tag;
            const QMap<QString, QString> values = jsonTags(arguments << path);
            for (const QStringList& pair : tags) {
                // IPTC keeps the date and the time with its zone apart; Exif the date and time
                // and their offset.
                QString full = values.value(pair[0]);
                if (pair.size() == 2)
                    full += (pair[0].startsWith(QStringLiteral("IPTC:")) ? QStringLiteral(" ")
                                                                         : QString()) +
                            values.value(pair[1]);
                EXPECT_EQ(instantOf(full), std::optional<qint64>(moment))
                    << pair.join(u'+').toStdString() << " = " << full.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZonedTags,
    ::testing::Values(ZoneCase{"Europe/Berlin", "2021:03:28 02:30:00", "2021:10:31 02:30:00"},
                      ZoneCase{"America/St_Johns", "2021:03:14 02:30:00", "2021:11:07 01:30:00"},
                      // Summer time of half an hour.
                      ZoneCase{"Australia/Lord_Howe", "2021:10:03 02:15:00", "2021:04:04 01:45:00"},
                      // The clock went from +05:30 to +05:45 at the start of 1986.
                      ZoneCase{"Asia/Kathmandu", "1986:01:01 00:10:00", ""},
                      // The last day of 1994 was skipped.
                      ZoneCase{"Pacific/Kiritimati", "1994:12:31 12:00:00", ""},
                      ZoneCase{"Pacific/Chatham", "2021:09:26 03:00:00", "2021:04:04 03:00:00"}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) {
        QString name = QString::fromLatin1(info.param.zone);
        return name.replace(u'/', u'_').toStdString();
    });
