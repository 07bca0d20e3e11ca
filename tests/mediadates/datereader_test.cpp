#include "mediadates/datereader.h"
#include "platform/filetimes.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qs;
using namespace qs::test;
using namespace std::chrono_literals;

namespace {
// The result of make is dereferenced unchecked, so pass real calendar dates only; 30 February
// would have no value to take.
DateValue at(int y, int mo, int d, int h, int mi, int s) {
    return *DateValue::make(y, mo, d, h, mi, s);
}

// The reader takes its time a moment before this comparison does, so up to five seconds either way
// still counts as now.
bool aboutNow(const DateValue& value) {
    return std::abs(DateValue::now().secondsSince(value)) <= 5;
}

// The dates of a file as the file system holds them, to compare with the reader's.
DateValue birthOf(const QString& path) {
    // The file must exist, here and in mtimeOf, because the time is dereferenced without a check.
    return DateValue::fromTime(*filetimes::creationTime(path));
}
DateValue mtimeOf(const QString& path) {
    return DateValue::fromTime(*filetimes::modificationTime(path));
}

class DateReader : public ::testing::Test {
protected:
    QTemporaryDir media;
    // Each test has a fresh one, so neither an installed exiftool nor its recorded calls carry
    // over to the next test.
    AppFolder app;

    QString file(const QString& name) const { return media.filePath(name); }

    // A stand-in exiftool that prints the content of canned.txt.
    void standInPrinting(const QByteArray& output) {
        // The output goes through a file and cat rather than into the script itself, so newlines
        // and bytes such as \xff reach the reader without the shell touching them. A test may call
        // this again to change the output.
        writeAll(media.filePath(QStringLiteral("canned.txt")), output);
        app.installStandInExiftool(
            QStringLiteral("cat '%1'").arg(media.filePath(QStringLiteral("canned.txt"))));
    }
};
} // namespace

TEST_F(DateReader, MissingFileGivesNowThreeTimesAndStartsNoTool) {
    standInPrinting("CreateDate: 2019:05:06 07:08:09\n");
    // The canned date is valid, so it would appear in the result if the tool were started for any
    // of these kinds.
    for (const char* kind : {"pic", "mov", "no"}) {
        const filedates dates =
            getfiledate(file(QStringLiteral("gone.jpg")), QString::fromLatin1(kind));
        EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
        EXPECT_TRUE(aboutNow(dates.creationdate));
        // Exact equality, unlike the tolerance above: the three dates must come from a single
        // reading of the clock.
        EXPECT_EQ(dates.modificationdate, dates.creationdate);
        EXPECT_EQ(dates.exifdate, dates.creationdate);
    }
    EXPECT_TRUE(app.standInCalls().isEmpty());
}

TEST_F(DateReader, PhotoWithDateTimeDigitizedNeedsNoTool) {
    // A decoy: if the reader asked the tool despite the tag in the photo, the embedded date would
    // be from 2001 instead of 2019.
    standInPrinting("CreateDate: 2001:01:01 01:01:01\n");
    const QString path = makeImage(media.path(), QStringLiteral("IMG_1.JPG"));
    writeTags(path, {QStringLiteral("-ExifIFD:CreateDate=2019:05:06 07:08:09")});
    // Set after the tags, because writing them changes the file and would move its modification
    // time.
    setModificationTime(path, at(2020, 1, 2, 3, 4, 5).toTime());
    const filedates dates = getfiledate(path, QStringLiteral("pic"));
    EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
    EXPECT_EQ(dates.exifdate, at(2019, 5, 6, 7, 8, 9));
    EXPECT_EQ(dates.modificationdate, at(2020, 1, 2, 3, 4, 5));
    EXPECT_EQ(dates.creationdate, birthOf(path));
    EXPECT_TRUE(app.standInCalls().isEmpty());
}

// The capture date comes first: phones fill DateTimeDigitized with a fixed junk date beside
// the true DateTimeOriginal, and older cameras write DateTimeOriginal alone.
TEST_F(DateReader, CaptureDateFirstThenDigitizedThenExiftool) {
    app.linkRealExiftool();
    struct Case {
        const char* name;
        QStringList tags;
        std::optional<DateValue> expected;
    };
    // The dates differ within a case so that the result tells which tag was used: in "junk
    // digitized.jpg" 2013 must win over 2002, and in "original no date.jpg" the zero original must
    // give way to 2011. There, -n makes exiftool store the zeros as they stand. The XMP date has
    // no Exif date beside it, so it is reached only through exiftool.
    const QList<Case> cases{
        {"original only.jpg",
         {QStringLiteral("-ExifIFD:DateTimeOriginal=2013:06:07 08:09:10")},
         at(2013, 6, 7, 8, 9, 10)},
        {"junk digitized.jpg",
         {QStringLiteral("-ExifIFD:DateTimeOriginal=2013:06:07 08:09:10"),
          QStringLiteral("-ExifIFD:CreateDate=2002:12:08 12:00:00")},
         at(2013, 6, 7, 8, 9, 10)},
        {"digitized only.jpg",
         {QStringLiteral("-ExifIFD:CreateDate=2002:12:08 12:00:00")},
         at(2002, 12, 8, 12, 0, 0)},
        {"original no date.jpg",
         {QStringLiteral("-n"), QStringLiteral("-ExifIFD:DateTimeOriginal=0000:00:00 00:00:00"),
          QStringLiteral("-ExifIFD:CreateDate=2011:01:02 03:04:05")},
         at(2011, 1, 2, 3, 4, 5)},
        {"xmp only.jpg",
         {QStringLiteral("-XMP-xmp:CreateDate=2012:03:04 05:06:07")},
         at(2012, 3, 4, 5, 6, 7)},
        {"no date.jpg", {QStringLiteral("-IFD0:Artist=Ana Ruiz")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeImage(media.path(), QString::fromLatin1(c.name), QSize(190, 568));
        writeTags(path, c.tags);
        const filedates dates = getfiledate(path, QStringLiteral("pic"));
        if (c.expected) {
            EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
            EXPECT_EQ(dates.exifdate, *c.expected);
        } else {
            // "no date.jpg" does carry metadata, an artist, so this outcome comes from the absence
            // of a date and not of an Exif block.
            EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
            EXPECT_EQ(dates.exifdate, dates.creationdate);
        }
    }
}

// QuickTime dates are UTC; the reader shows them on the local clock, through the kept exiftool
// and a one-shot run alike.
TEST_F(DateReader, VideoDatesAreUtcReadOnTheLocalClock) {
    app.linkRealExiftool();
    const QString mp4 =
        makeVideo(media.path(), QStringLiteral("clip.mp4"), QStringLiteral("2019-05-06T07:08:09Z"));
    const QString mov =
        makeVideo(media.path(), QStringLiteral("clip.mov"), QStringLiteral("2019-01-02T03:04:05Z"));
    const QString phone =
        makeVideo(media.path(), QStringLiteral("clip.3gp"), QStringLiteral("2019-01-02T03:04:05Z"));
    // Its dates are 0, which read as UTC would be 1904-01-01: no date.
    const QString undated = makeVideo(media.path(), QStringLiteral("no date.mov"));
    struct Case {
        const char* zone;
        DateValue summer; // 2019-05-06 07:08:09 UTC
        DateValue winter; // 2019-01-02 03:04:05 UTC
    };
    // Berlin is two hours ahead of UTC in May and one in January, so 07:08:09 becomes 09:08:09 and
    // 03:04:05 becomes 04:04:05. Los Angeles is seven and eight hours behind, which moves the
    // January clip to 19:04:05 on the day before. Having both seasons catches a reader that
    // applies one offset to every date.
    const Case cases[] = {
        {"UTC", at(2019, 5, 6, 7, 8, 9), at(2019, 1, 2, 3, 4, 5)},
        {"Europe/Berlin", at(2019, 5, 6, 9, 8, 9), at(2019, 1, 2, 4, 4, 5)},
        {"America/Los_Angeles", at(2019, 5, 6, 0, 8, 9), at(2019, 1, 1, 19, 4, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const LocalZone zone(c.zone);
        // A process keeps the environment it was started with, so a kept exiftool from an earlier
        // zone could answer on the wrong clock. Reading both ways inside each zone would show
        // that.
        for (const bool kept : {true, false}) {
            setkepttoolreads(kept);
            EXPECT_EQ(getfiledate(mp4, QStringLiteral("mov")).exifdate, c.summer);
            EXPECT_EQ(getfiledate(mov, QStringLiteral("mov")).exifdate, c.winter);
            EXPECT_EQ(getfiledate(phone, QStringLiteral("mov")).exifdate, c.winter);
            const filedates none = getfiledate(undated, QStringLiteral("mov"));
            EXPECT_EQ(none.exiftest, QStringLiteral("bad"));
            EXPECT_EQ(none.exifdate, none.creationdate);
        }
        // The switch outlives this test, so it goes back to kept reads.
        setkepttoolreads(true);
    }
}

TEST_F(DateReader, DamagedDateTimeDigitizedIsBadNotJunk) {
    app.installStandInExiftool(QString());
    const QString path = makeImage(media.path(), QStringLiteral("odd.jpg"));
    // Three kinds of damage: all zeros, a month 13 with day 45 and hour 99, and blanks. The same
    // image is rewritten for each.
    for (const char* value :
         {"0000:00:00 00:00:00", "2019:13:45 99:00:00", "                   "}) {
        // Without -n, exiftool would check and convert the value before writing, and the damaged
        // text would not reach the tag.
        writeTags(path, {QStringLiteral("-n"),
                         QStringLiteral("-ExifIFD:CreateDate=") + QString::fromLatin1(value)});
        const filedates dates = getfiledate(path, QStringLiteral("pic"));
        EXPECT_EQ(dates.exiftest, QStringLiteral("bad")) << value;
        EXPECT_EQ(dates.exifdate, dates.creationdate) << value;
    }
}

TEST_F(DateReader, ToolOutputTable) {
    // The image gets no tags, so any embedded date found below comes from the canned output.
    const QString path = makeImage(media.path(), QStringLiteral("plain.jpg"));
    const DateValue good = at(2019, 5, 6, 7, 8, 9);
    // An offset or a fraction after the seconds is dropped, not applied: 07:08:09+02:00 stays
    // 07:08:09. Of two lines the first counts. A date that does not exist, a second blank after
    // the colon or fields short of their digits give no date, rather than a guess at one.
    const std::pair<const char*, std::optional<DateValue>> cases[] = {
        {"CreateDate: 2019:05:06 07:08:09\n", good},
        {"CreateDate: 2019:05:06 07:08:09", good},
        {"CreateDate: 2019:05:06 07:08:09+02:00\n", good},
        {"CreateDate: 2019:05:06 07:08:09.55\n", good},
        {"CreateDate: 2019:05:06 07:08:09\nCreateDate: 2001:01:01 01:01:01\n", good},
        {"CreateDate: 0000:00:00 00:00:00\n", std::nullopt},
        {"CreateDate: 2019:02:30 07:08:09\n", std::nullopt},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"CreateDate:  2019:05:06 07:08:09\n", std::nullopt},
        {"CreateDate: 19:05:06 7:08:09\n", std::nullopt},
        {"garbage \xff\xfe\n", std::nullopt},
    };
    for (const auto& [output, expected] : cases) {
        SCOPED_TRACE(output);
        standInPrinting(output);
        const filedates dates = getfiledate(path, QStringLiteral("pic"));
        if (expected) {
            EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
            EXPECT_EQ(dates.exifdate, *expected);
        } else {
            EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
            EXPECT_EQ(dates.exifdate, dates.creationdate);
        }
    }
}

TEST_F(DateReader, ToolArgumentsByKind) {
    standInPrinting("DateTimeOriginal: 2018:03:04 05:06:07\n");
    const QString gpr = file(QStringLiteral("GOPR0001.GPR"));
    writeAll(gpr, "not really a GPR");
    filedates dates = getfiledate(gpr, QStringLiteral("pic"));
    EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
    EXPECT_EQ(dates.exifdate, at(2018, 3, 4, 5, 6, 7));

    standInPrinting("CreateDate: 2017:01:02 03:04:05\n");
    const QString clip = file(QStringLiteral("clip.mov"));
    writeAll(clip, "not really a movie");
    dates = getfiledate(clip, QStringLiteral("mov"));
    EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
    EXPECT_EQ(dates.exifdate, at(2017, 1, 2, 3, 4, 5));

    // The name begins with a dash but the path does not, as it is absolute. The last check below
    // makes sure that this full path is what the tool receives.
    const QString photo = makeImage(media.path(), QStringLiteral("-dash.jpg"));
    dates = getfiledate(photo, QStringLiteral("pic"));

    dates = getfiledate(clip, QStringLiteral("no"));
    EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
    EXPECT_EQ(dates.exifdate, dates.creationdate);

    const QList<QStringList> calls = app.standInCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], (QStringList{gpr, QStringLiteral("-DateTimeOriginal"), QStringLiteral("-a"),
                                     QStringLiteral("-S")}));
    // Only the video's arguments are expected to carry QuickTimeUTC, which makes exiftool treat
    // the stored time as UTC and convert it to the local clock.
    EXPECT_EQ(calls[1], (QStringList{clip, QStringLiteral("-CreateDate"), QStringLiteral("-a"),
                                     QStringLiteral("-S"), QStringLiteral("-api"),
                                     QStringLiteral("QuickTimeUTC")}));
    EXPECT_EQ(calls[2][0], photo);
}

TEST_F(DateReader, MissingToolOrHangingToolGivesBad) {
    const QString clip = file(QStringLiteral("clip.mp4"));
    writeAll(clip, "x");
    // No exiftool has been installed at this point, so this read covers the missing tool.
    filedates dates = getfiledate(clip, QStringLiteral("mov"));
    EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
    EXPECT_EQ(dates.exifdate, dates.creationdate);

    // The tool prints a perfectly good date and then hangs, so the test also shows that output
    // from a tool that did not finish is discarded. With exec the shell becomes the sleep, so
    // stopping the process leaves no child behind to hold the pipe open.
    app.installStandInExiftool(
        QStringLiteral("echo 'CreateDate: 2019:05:06 07:08:09'\nexec sleep 30"));
    settoolreadtimeout(1500ms);
    const auto started = std::chrono::steady_clock::now();
    dates = getfiledate(clip, QStringLiteral("mov"));
    // Set again before the checks, so the short limit does not reach later reads even if one of
    // them fails.
    settoolreadtimeout(0ms);
    // The tool would sleep for 30 seconds, so less than 20 means that the limit of 1.5 seconds
    // ended it, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
    EXPECT_EQ(dates.exifdate, dates.creationdate);
}

// The real exiftool as the oracle: the reader's dates agree with what it reports.
TEST_F(DateReader, AgreesWithExiftoolOnRealFiles) {
    app.linkRealExiftool();
    const QString jpeg = makeImage(media.path(), QStringLiteral("real photo.jpg"));
    writeTags(jpeg, {QStringLiteral("-ExifIFD:CreateDate=2015:06:07 08:09:10")});
    const QString bare = makeImage(media.path(), QStringLiteral("bare.jpg"));
    const QString mp4 =
        makeVideo(media.path(), QStringLiteral("clip.mp4"), QStringLiteral("2016-07-08T09:10:11Z"));
    const QString mov =
        makeVideo(media.path(), QStringLiteral("clip.mov"), QStringLiteral("2014-02-03T04:05:06Z"));
    const QString heic = makeHeic(media.path(), QStringLiteral("photo.heic"));
    writeTags(heic, {QStringLiteral("-ExifIFD:CreateDate=2013:04:05 06:07:08")});

    // The last entry names the tag that exiftool is asked for; nullptr stands for a file that must
    // have no embedded date.
    const std::tuple<QString, const char*, const char*> files[] = {
        {jpeg, "pic", "ExifIFD:CreateDate"},
        {bare, "pic", nullptr},
        {mp4, "mov", "QuickTime:CreateDate"},
        {mov, "mov", "QuickTime:CreateDate"},
        {heic, "pic", "ExifIFD:CreateDate"}};
    for (const auto& [path, kind, tag] : files) {
        SCOPED_TRACE(path.toStdString());
        const filedates dates = getfiledate(path, QString::fromLatin1(kind));
        // The two sides write dates differently: 2015-06-07 08:09:10 becomes 2015:06:07 08:09:10,
        // and the first 19 characters of exiftool's value leave out the zone offset that follows
        // the seconds.
        EXPECT_EQ(dates.modificationdate.sqlText().replace(u'-', u':'),
                  tagValue(path, QStringLiteral("FileModifyDate")).left(19));
        EXPECT_EQ(dates.creationdate, birthOf(path));
        if (tag != nullptr) {
            EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
            EXPECT_EQ(dates.exifdate.sqlText().replace(u'-', u':'),
                      tagValue(path, QString::fromLatin1(tag)));
        } else {
            EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
            EXPECT_EQ(dates.exifdate, dates.creationdate);
        }
    }
}

TEST_F(DateReader, UnreadableFileHasNoEmbeddedDate) {
    // Root reads a file whatever its permissions say, so the checks mean something only in a
    // process without such privileges.
    if (!continueUnprivileged())
        return;
    app.linkRealExiftool();
    const QString path = makeImage(media.path(), QStringLiteral("unreadable.jpg"));
    // The date is written while the file is still accessible. It is really there, so a bad mark
    // can only come from the missing permission.
    writeTags(path, {QStringLiteral("-ExifIFD:CreateDate=2015:06:07 08:09:10")});
    QFile::setPermissions(path, QFileDevice::Permissions());
    const DateValue modified = mtimeOf(path);
    const filedates dates = getfiledate(path, QStringLiteral("pic"));
    EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
    EXPECT_EQ(dates.exifdate, dates.creationdate);
    // The times of a file belong to its directory lookup and not to its content, so they stay
    // available without read permission.
    EXPECT_EQ(dates.modificationdate, modified);
}

TEST_F(DateReader, BadInputFallsBackAndChangesNothing) {
    app.linkRealExiftool();
    const QString good = makeImage(media.path(), QStringLiteral("source.jpg"));
    writeTags(good, {QStringLiteral("-ExifIFD:CreateDate=2015:06:07 08:09:10")});
    // The tagged photo serves as raw material: the first entries cut or replace its bytes, the
    // last three keep them whole under awkward names.
    const QByteArray bytes = readAll(good);

    QStringList paths;
    auto add = [&](const QString& name, const QByteArray& content) {
        const QString path = file(name);
        writeAll(path, content);
        paths << path;
    };
    add(QStringLiteral("truncated.jpg"), bytes.left(bytes.size() / 3));
    // Twenty bytes hold the start of a JPEG but not the date, unlike the third of the file kept
    // above.
    add(QStringLiteral("header only.jpg"), bytes.left(20));
    add(QStringLiteral("text.jpg"), "just some text, no picture\n");
    add(QStringLiteral("empty.jpg"), QByteArray());
    // Quotes, a leading dash and letters outside ASCII must not keep the reader from a photo that
    // is otherwise intact.
    add(QStringLiteral("it's \"quoted\".jpg"), bytes);
    add(QStringLiteral("-leading dash.jpg"), bytes);
    add(QStringLiteral("Ünïcödé фото.jpg"), bytes);

    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Content and modification time are taken before the read and compared again after it,
        // since reading dates must not alter the file.
        const QByteArray before = readAll(path);
        const DateValue modified = mtimeOf(path);
        const filedates dates = getfiledate(path, QStringLiteral("pic"));
        EXPECT_EQ(dates.modificationdate, modified);
        // The Exif block sits at the start, so a photo cut after it still has its date.
        if (before == bytes || path.endsWith(QStringLiteral("truncated.jpg"))) {
            EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
            EXPECT_EQ(dates.exifdate, at(2015, 6, 7, 8, 9, 10));
        } else {
            EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
            EXPECT_EQ(dates.exifdate, dates.creationdate);
        }
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(mtimeOf(path), modified);
    }

    // A file that vanishes is read as missing.
    const QString vanishing = file(QStringLiteral("vanishing.mov"));
    writeAll(vanishing, "x");
    QFile::remove(vanishing);
    EXPECT_EQ(getfiledate(vanishing, QStringLiteral("mov")).exiftest, QStringLiteral("bad"));
}

// The kept exiftool reads exactly what a one-shot run reads.
TEST_F(DateReader, KeptAndOneShotExiftoolReadTheSameDates) {
    app.linkRealExiftool();
    const QString tagged = makeImage(media.path(), QStringLiteral("original only.jpg"));
    // The two dates lie one second apart, so a route that picked the other tag would give 08:09:11
    // and differ.
    writeTags(tagged, {QStringLiteral("-ExifIFD:DateTimeOriginal=2015:06:07 08:09:10"),
                       QStringLiteral("-XMP-xmp:CreateDate=2015:06:07 08:09:11")});
    const QString xmpOnly = makeImage(media.path(), QStringLiteral("xmp only.jpg"));
    writeTags(xmpOnly, {QStringLiteral("-XMP-xmp:CreateDate=2012:03:04 05:06:07")});
    const QString bare = makeImage(media.path(), QStringLiteral("bare.jpg"));
    const QString mp4 =
        makeVideo(media.path(), QStringLiteral("clip.mp4"), QStringLiteral("2016-07-08T09:10:11Z"));
    const QString mov = makeVideo(media.path(), QStringLiteral("no date.mov"));
    const QString heic = makeHeic(media.path(), QStringLiteral("photo.heic"));
    writeTags(heic, {QStringLiteral("-XMP-xmp:CreateDate=2013:04:05 06:07:08")});
    const QString damaged = file(QStringLiteral("damaged.jpg"));
    // The first 300 bytes of the tagged photo. Nothing is assumed about whether a date can still
    // be found in them, only that both routes agree.
    writeAll(damaged, readAll(tagged).left(300));
    const QString fake = file(QStringLiteral("fake.mp4"));
    writeAll(fake, "not a video\n");
    // A relative path that begins with a dash is a file, not an option.
    writeAll(file(QStringLiteral("-dash.mov")), readAll(mp4));
    // A path starts with a dash only when it is relative, so the test has to work from inside the
    // media folder, and it goes back at the end.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(media.path()));

    const std::pair<QString, const char*> files[] = {
        {tagged, "pic"},  {xmpOnly, "pic"}, {bare, "pic"},
        {mp4, "mov"},     {mov, "mov"},     {heic, "pic"},
        {damaged, "pic"}, {fake, "mov"},    {QStringLiteral("-dash.mov"), "mov"}};
    for (const auto& [path, kind] : files) {
        SCOPED_TRACE(path.toStdString());
        // The one-shot read comes first and the kept one second, which also leaves the switch at
        // kept reads when the loop ends.
        setkepttoolreads(false);
        const filedates once = getfiledate(path, QString::fromLatin1(kind));
        setkepttoolreads(true);
        const filedates kept = getfiledate(path, QString::fromLatin1(kind));
        EXPECT_EQ(kept.exiftest, once.exiftest);
        EXPECT_EQ(kept.exifdate, once.exifdate);
        EXPECT_EQ(kept.creationdate, once.creationdate);
        EXPECT_EQ(kept.modificationdate, once.modificationdate);
    }
    // Agreement alone would also hold if both routes failed alike, so two files are compared with
    // known dates. The clip's UTC time is expected unshifted, so the test counts on a local clock
    // that equals UTC.
    EXPECT_EQ(getfiledate(QStringLiteral("-dash.mov"), QStringLiteral("mov")).exifdate,
              at(2016, 7, 8, 9, 10, 11));
    EXPECT_EQ(getfiledate(xmpOnly, QStringLiteral("pic")).exifdate, at(2012, 3, 4, 5, 6, 7));
    QDir::setCurrent(cwd);
}
