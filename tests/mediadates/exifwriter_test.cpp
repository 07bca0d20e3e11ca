/*
 * Runs updateexiftooldatenonstore on media files in temporary folders and checks the outcome, the
 * route, whether the fallback ran and what is left on disk. Tests about tags use the real
 * exiftool; tests about argument lists and failures install a shell script in its place, whose
 * calls are logged. The tool must be put in place before a write, since without it the write is
 * skipped. The last argument of a write is the worker's number, which names the private folder of
 * the copy. Many tests end by listing the media folder, so a copy left behind makes them fail.
 */
#include "mediadates/datereader.h"
#include "mediadates/datetags.h"
#include "mediadates/datetexts.h"
#include "mediadates/exifwriter.h"
#include "platform/imagedestination.h"
#include "platform/imagesource.h"
#include "platform/places.h"
#include "tests/support/appfolder.h"
#include "tests/support/datedmedia.h"
#include "tests/support/fixtures.h"

#include "tests/support/unprivileged.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qs;
using namespace qs::test;
using imagesource::Decode;
using Outcome = WriteResult::Outcome;

namespace {
// The same moment twice: as the text that the writer takes and as the value that the date reader
// must give back. Change both together, along with the argument lists below that spell the date
// out.
const QString kDate = QStringLiteral("2021:05:04 13:00:07");
const DateValue kValue = *DateValue::make(2021, 5, 4, 13, 0, 7);

// The argument lists write a copy ("-o" and its path, here "COPY") in place of rewriting the
// file in place. They begin with the file's own assignments, none for a file that holds no date
// tags, and keep the XMP toolkit's stamp as the file has it (none here).
QStringList photoList(const QString& path) {
    // -alldates is exiftool's shortcut for DateTimeOriginal, CreateDate and ModifyDate. The empty
    // assignment keeps exiftool from leaving its own toolkit stamp in a file that had none, and -m
    // makes it ignore minor errors. The lists are compared item by item, so the order counts too.
    return {path,
            QStringLiteral("-alldates=2021:05:04 13:00:07"),
            QStringLiteral("-XMP-x:XMPToolkit="),
            QStringLiteral("-o"),
            QStringLiteral("COPY"),
            QStringLiteral("-m")};
}

// The one read of the file's date tags before each write.
QStringList readCall(const QString& path) {
    // -j asks for JSON, -a keeps duplicate tags and -G1 names the exact group of each. The shell
    // scripts recognise this call by its first argument, so -j has to stay in front.
    return {QStringLiteral("-j"),
            QStringLiteral("-a"),
            QStringLiteral("-G1"),
            QStringLiteral("-api"),
            QStringLiteral("QuickTimeUTC"),
            QStringLiteral("-time:all"),
            QStringLiteral("-Photoshop:IPTCDigest"),
            QStringLiteral("-CurrentIPTCDigest"),
            QStringLiteral("-XMP-x:XMPToolkit"),
            path};
}

// Stand-in exiftool code that answers the read with nothing, as for a file without dates.
const QString kNoDatesRead = QStringLiteral("[ \"$1\" = -j ] && exit 0\n");

// A call with the path of the copy, which is random, as "COPY" once it is checked: a file
// named "ptemp" + worker + the extension, in a private folder beside the file.
QStringList withCopy(QStringList call, const QString& path, int worker) {
    // A call without -o, or with nothing after it, comes back unchanged and then fails the
    // comparison with the expected list.
    const qsizetype at = call.indexOf(QStringLiteral("-o"));
    if (at < 0 || at + 1 >= call.size())
        return call;
    const QFileInfo media(path);
    // For worker 1 and /m/x.cr2 this accepts /m/.qs-ptemp1.Ab3dE9/ptemp1.cr2. The folder and the
    // suffix are escaped because they may hold characters with a meaning in a pattern, and arg()
    // fills the number into both places of the literal alone.
    const QRegularExpression copy(
        u'^' + QRegularExpression::escape(media.path()) +
        QStringLiteral("/\\.qs-ptemp%1\\.[A-Za-z0-9]{6}/ptemp%1\\.").arg(worker) +
        QRegularExpression::escape(media.suffix()) + u'$');
    // Only a path of the right form is replaced. Any other stays in the list, so the failed
    // comparison shows the path that was really used.
    if (copy.match(call[at + 1]).hasMatch())
        call[at + 1] = QStringLiteral("COPY");
    return call;
}

// Stand-in exiftool code that finds the copy's path after "-o".
const QString kFindCopy = QStringLiteral(
    "copy=; prev=; for a in \"$@\"; do [ \"$prev\" = -o ] && copy=$a; prev=$a; done\n");

// The photo list of the files that are built as QuickTime files: the date with its offset in
// the machine's zone (Europe/Berlin here), read as UTC.
QStringList quickTimePhotoList(const QString& path) {
    // Berlin has summer time on 4 May, hence +02:00. The test that compares with this list must
    // set that zone before the write.
    return {path,
            QStringLiteral("-alldates=2021:05:04 13:00:07+02:00"),
            QStringLiteral("-XMP-x:XMPToolkit="),
            QStringLiteral("-api"),
            QStringLiteral("QuickTimeUTC"),
            QStringLiteral("-o"),
            QStringLiteral("COPY"),
            QStringLiteral("-m")};
}

// The argument list of the video route. It names the movie, track and media dates one by one,
// since -alldates covers only three tags. Names are compared here letter by letter, so the mixed
// capitals matter although exiftool itself ignores case.
QStringList videoList(const QString& path) {
    QStringList list{path};
    // The apostrophe after each equals sign is a character of the expected argument. No shell
    // takes it away, and the comparison includes it.
    for (const char* tag :
         {"-alldates='", "-quicktime:CreateDate='", "-quicktime:ModifyDate='",
          "-quicktime:TrackCreateDate='", "-mediaCreateDate='", "-mediamodifyDate='",
          "-CreateDate='", "-modifyDate='", "-quicktime:TrackModifyDate='",
          "-quicktime:MediaCreateDate='", "-quicktime:MediaModifyDate='", "-xmp:CreateDate='",
          "-xmp:ModifyDate='"})
        list << QString::fromLatin1(tag) + QStringLiteral("2021:05:04 13:00:07+02:00");
    return list + QStringList{QStringLiteral("-api"),
                              QStringLiteral("QuickTimeUTC"),
                              QStringLiteral("-XMP-x:XMPToolkit="),
                              QStringLiteral("-o"),
                              QStringLiteral("COPY"),
                              QStringLiteral("-m")};
}

// The decoded first image of a HEIC, to tell a lossless copy from a re-encoded one.
QImage decodedHeic(const QString& path, const QString& scratch) {
    const QString png = scratch + QStringLiteral("/decoded.png");
    // A picture left from an earlier call would otherwise be read if the conversion failed. With
    // none there, a failure gives a null image.
    QFile::remove(png);
    int status = 0;
    run(QStringLiteral("heif-convert"), {path, png}, &status);
    EXPECT_EQ(status, 0);
    // The constructor loads the pixels at once, so the PNG can go. Both calls end in the same
    // pixel format, which comparing two QImage values requires.
    const QImage image(png);
    QFile::remove(png);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Gives each test its own folders. Only media files go into the media folder, so that its listing
// can be compared with an exact list of names; scripts' notes, copies for probing and decoded
// pictures go into scratch.
class ExifWriter : public ::testing::Test {
protected:
    QTemporaryDir media;
    QTemporaryDir scratch;
    AppFolder app;

    QString file(const QString& name) const { return media.filePath(name); }
};
} // namespace

namespace {
// Every tag of a file as exiftool lists it with -j -a -G1 -n, by "group:name".
QJsonObject allTags(const QString& path) {
    // -n gives plain numbers instead of readable text, so a changed value cannot hide behind
    // rounding for display. Output that is no JSON yields an empty object.
    const QJsonDocument document =
        QJsonDocument::fromJson(exiftool({QStringLiteral("-j"), QStringLiteral("-a"),
                                          QStringLiteral("-G1"), QStringLiteral("-n"), path}));
    return document.array().at(0).toObject();
}

// Tags of the file's layout and of the file system, which a rewrite may change.
bool isLayoutTag(const QString& key) {
    // The pattern has to match the whole key, for example IFD1:ThumbnailOffset or
    // IFD0:StripByteCounts. The digest under File: is computed by exiftool from the IPTC block, so
    // it changes with the dates in that block.
    static const QRegularExpression layout(QStringLiteral(
        "^(SourceFile|ExifTool:.*|System:.*|File:CurrentIPTCDigest|.*Offsets?|.*ByteCounts?|"
        ".*:PreviewImageStart|.*:PreviewImageLength|.*:ThumbnailLength)$"));
    return layout.match(key).hasMatch();
}

// The rich photos of the table: what the writer must keep, and the dates it must change.
const QStringList kRichTags{
    QStringLiteral("-GPSLatitude=40.4469722"),
    QStringLiteral("-GPSLatitudeRef=N"),
    QStringLiteral("-GPSLongitude=3.7243611"),
    QStringLiteral("-GPSLongitudeRef=W"),
    QStringLiteral("-ExifIFD:UserComment=Our first morning"),
    QStringLiteral("-IFD0:ImageDescription=Harbour at dawn"),
    QStringLiteral("-IFD0:Artist=Ana Ruiz"),
    QStringLiteral("-IFD0:Copyright=(c) Ana Ruiz"),
    QStringLiteral("-IFD0:Software=Camera Firmware 1.2"),
    QStringLiteral("-XMP-xmp:CreatorTool=Photo Editor 7"),
    QStringLiteral("-XMP-dc:Title=Harbour"),
    QStringLiteral("-XMP-dc:Rights=All rights reserved"),
    QStringLiteral("-XMP-tiff:Make=Camera Maker"),
    QStringLiteral("-XMP-x:XMPToolkit=Adobe XMP Core 5.6-c140"),
    QStringLiteral("-IPTC:Keywords=harbour"),
    QStringLiteral("-IPTC:Keywords=dawn"),
    QStringLiteral("-ExifIFD:SubSecTimeOriginal=12"),
    QStringLiteral("-ExifIFD:SubSecTimeDigitized=34"),
    QStringLiteral("-ExifIFD:SubSecTime=56"),
    QStringLiteral("-ExifIFD:DateTimeOriginal=2001:02:03 04:05:06"),
};
} // namespace

// Each case lists all tags before and after the write and compares both ways: what was there must
// still be there with its value, and what is new must be among the dates expected to change.
TEST_F(ExifWriter, XmpRouteChangesTheDatesOfJpegAndDngAndNothingElse) {
    app.linkRealExiftool();
    // A tag in changed may be new to the file or may have been there with an old date; either way
    // it must end with the new one.
    struct Case {
        const char* name;
        QStringList tags;
        QStringList changed; // the tags whose value becomes the new date
        QStringList absent;  // date tags that the write must not add
    };
    // The dates this route sets even when the file lacks them: "exif only.jpg" starts with just
    // one of the seven and must end with all.
    const QStringList always{QStringLiteral("XMP-exif:DateTimeOriginal"),
                             QStringLiteral("XMP-exif:DateTimeDigitized"),
                             QStringLiteral("XMP-tiff:DateTime"),
                             QStringLiteral("XMP-photoshop:DateCreated"),
                             QStringLiteral("ExifIFD:DateTimeOriginal"),
                             QStringLiteral("ExifIFD:CreateDate"),
                             QStringLiteral("IFD0:ModifyDate")};
    // Set when the file has an IPTC block, even one without dates: the rich photos hold only
    // keywords there. A photo with no such block must not get one.
    const QStringList iptc{QStringLiteral("IPTC:DateCreated"), QStringLiteral("IPTC:TimeCreated")};
    // These two are changed only where the packet already holds them, as in "rich dates.JPEG". In
    // the other cases they are listed as absent.
    const QStringList xmpBasic{QStringLiteral("XMP-xmp:CreateDate"),
                               QStringLiteral("XMP-xmp:ModifyDate")};
    const QList<Case> cases{
        {"rich.jpg", kRichTags, always + iptc, xmpBasic},
        {"rich dates.JPEG",
         kRichTags + QStringList{QStringLiteral("-XMP-xmp:CreateDate=2001:02:03 04:05:06"),
                                 QStringLiteral("-XMP-xmp:ModifyDate=2001:02:03 04:05:06"),
                                 QStringLiteral("-IPTC:DateCreated=2001:02:03"),
                                 QStringLiteral("-IPTC:TimeCreated=04:05:06")},
         always + iptc + xmpBasic,
         {}},
        {"exif only.jpg",
         {QStringLiteral("-ExifIFD:DateTimeOriginal=2001:02:03 04:05:06"),
          QStringLiteral("-IFD0:Artist=Ana Ruiz"), QStringLiteral("-GPSLatitude=40.4469722"),
          QStringLiteral("-GPSLatitudeRef=S")},
         always,
         iptc + xmpBasic + QStringList{QStringLiteral("XMP-x:XMPToolkit")}},
        {"raw.dng", kRichTags + QStringList{QStringLiteral("-DNGVersion=1.4.0.0")}, always + iptc,
         xmpBasic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        QString path;
        if (name.endsWith(QStringLiteral(".dng"))) {
            path = file(name);
            // DNG is built on TIFF, so a TIFF image under the new name, with the DNGVersion tag
            // from the case, serves as the raw photo.
            QFile::rename(makeImage(media.path(), QStringLiteral("scan.tif")), path);
        } else {
            path = makeImage(media.path(), name);
        }
        writeTags(path, c.tags);
        // The photo is replaced by another file, so its mode has to be carried over on purpose. A
        // mode other than the usual 0644 shows whether that happened.
        setMode(path, 0640);
        const QJsonObject before = allTags(path);

        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        EXPECT_EQ(result.route, ExifRoute::Xmp);
        EXPECT_FALSE(result.fallbackRun);

        const QJsonObject after = allTags(path);
        // Covers everything in kRichTags that is no date of this route, including the three
        // SubSecTime tags, which keep their values. Composite tags are skipped because exiftool
        // derives them from others and does not store them.
        for (const QString& key : before.keys()) {
            if (isLayoutTag(key) || c.changed.contains(key) || key.startsWith("Composite:"))
                continue;
            EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString();
        }
        for (const QString& key : after.keys()) {
            if (!before.contains(key) && !isLayoutTag(key) && !key.startsWith("Composite:")) {
                EXPECT_TRUE(c.changed.contains(key)) << "added: " << key.toStdString();
            }
        }
        for (const QString& key : c.changed) {
            const QString value = after.value(key).toString();
            // IPTC keeps date and time in two tags, so each holds only its half of kDate. The time
            // may be followed by an offset, hence the test of its beginning alone.
            if (key == QStringLiteral("IPTC:DateCreated"))
                EXPECT_EQ(value, QStringLiteral("2021:05:04"));
            else if (key == QStringLiteral("IPTC:TimeCreated"))
                EXPECT_TRUE(value.startsWith(QStringLiteral("13:00:07"))) << value.toStdString();
            else
                EXPECT_EQ(value, kDate) << key.toStdString();
        }
        for (const QString& key : c.absent)
            EXPECT_FALSE(after.contains(key)) << key.toStdString();
        // Beyond the tags, the picture itself must still decode in full and the program's own
        // reader must find the new date.
        EXPECT_TRUE(imagesource::hasFirstImage(path, Decode::Full));
        EXPECT_EQ(getfiledate(path, QStringLiteral("pic")).exifdate, kValue);
        EXPECT_EQ(modeOf(path), mode_t(0640));

        // A second write sets the same tags and adds none: only what the packet holds is set.
        ASSERT_TRUE(
            updateexiftooldatenonstore(path, QStringLiteral("2022:01:02 03:04:05"), 1).written());
        EXPECT_EQ(allTags(path).keys(), after.keys());
    }
    EXPECT_EQ(entries(media.path()),
              (QStringList{QStringLiteral("exif only.jpg"), QStringLiteral("raw.dng"),
                           QStringLiteral("rich dates.JPEG"), QStringLiteral("rich.jpg")}));
}

namespace {
// Changes the bytes of a photo's Exif block: the first occurrence of what, searched from the
// start of the block, becomes with.
void patchExif(const QString& path, const QByteArray& what, const QByteArray& with) {
    // Overwrites bytes in place and never changes the length of the file, so the offsets and
    // segment sizes around them stay valid. This needs what and with to be equally long, as they
    // are in both calls. A failed ASSERT_ here leaves only this function, and the test goes on
    // with the file unpatched.
    QByteArray bytes = readAll(path);
    const qsizetype exif = bytes.indexOf(QByteArray("Exif\0\0", 6));
    ASSERT_GT(exif, 0);
    const qsizetype at = bytes.indexOf(what, exif);
    ASSERT_GT(at, 0);
    bytes.replace(at, with.size(), with);
    writeAll(path, bytes);
}

// Whether exiftool, as it is called without -m, writes a copy of the photo with a new date.
bool writesWithoutIgnoringMinorErrors(const QString& path, const QString& scratch) {
    const QString copy = scratch + QStringLiteral("/probe.") + QFileInfo(path).suffix();
    // exiftool does not write over an existing file named after -o, so a probe left from before
    // would spoil the answer.
    QFile::remove(copy);
    int status = 0;
    run(QStringLiteral(QS_EXIFTOOL_PROGRAM),
        {QStringLiteral("-o"), copy, QStringLiteral("-IFD0:ModifyDate=2021:05:04 13:00:07"), path},
        &status);
    // The answer is whether the copy exists; the exit status is not looked at.
    const bool made = QFileInfo::exists(copy);
    QFile::remove(copy);
    return made;
}
} // namespace

// exiftool stops at a minor problem of a photo (one camera writes the Exif block's name in
// capitals) unless it is told to ignore it, which is how it rewrites the other types too; a
// photo that it still cannot write goes to exiftool's own list, which fails as well here.
TEST_F(ExifWriter, XmpRouteIgnoresMinorProblemsAndFallsBackWhenNoCopyCanBeMade) {
    app.linkRealExiftool();
    const QStringList tags{QStringLiteral("-ExifIFD:DateTimeOriginal=2001:02:03 04:05:06"),
                           QStringLiteral("-IFD0:Software=Camera Firmware 1.2"),
                           QStringLiteral("-XMP-dc:Title=Harbour")};
    const QString minor = makeImage(media.path(), QStringLiteral("DSC00001.JPG"), QSize(568, 190));
    writeTags(minor, tags);
    // The lengths are given because the names contain null bytes, at which a plain literal would
    // end.
    patchExif(minor, QByteArray("Exif\0\0", 6), QByteArray("EXIF\0\0", 6));
    // Proves that the patched photo really stops exiftool without -m. Otherwise the write below
    // would pass without showing anything about minor problems.
    EXPECT_FALSE(writesWithoutIgnoringMinorErrors(minor, scratch.path()));

    ExifWriteResult result = updateexiftooldatenonstore(minor, kDate, 2);
    EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
    EXPECT_EQ(result.route, ExifRoute::Xmp);
    EXPECT_FALSE(result.fallbackRun);
    for (const char* tag : {"ExifIFD:DateTimeOriginal", "IFD0:ModifyDate",
                            "XMP-exif:DateTimeOriginal", "XMP-photoshop:DateCreated"})
        EXPECT_EQ(tagValue(minor, QString::fromLatin1(tag)), kDate) << tag;
    EXPECT_EQ(tagValue(minor, QStringLiteral("XMP-dc:Title")), QStringLiteral("Harbour"));
    EXPECT_TRUE(imagesource::hasFirstImage(minor, Decode::Full));
    EXPECT_EQ(getfiledate(minor, QStringLiteral("pic")).exifdate, kValue);

    // An entry of IFD0 with no valid format stops exiftool even so.
    const QString bad = makeImage(media.path(), QStringLiteral("bad entry.jpg"));
    writeTags(bad, tags);
    // The last byte of the four goes from 2 to 0, so the entry keeps its place and only its format
    // becomes invalid. The Software tag written above makes sure that there is such an entry to
    // patch.
    patchExif(bad, QByteArray("\x01\x31\x00\x02", 4), QByteArray("\x01\x31\x00\x00", 4));
    const QByteArray before = readAll(bad);
    result = updateexiftooldatenonstore(bad, kDate, 2);
    // Both the copy and the fallback list fail at this entry. The detail must carry exiftool's own
    // words, and the photo must be unchanged to the byte.
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_TRUE(result.fallbackRun);
    EXPECT_TRUE(result.detail.contains(QStringLiteral("Bad format")))
        << result.detail.toStdString();
    EXPECT_EQ(readAll(bad), before);
    EXPECT_EQ(entries(media.path()),
              (QStringList{QStringLiteral("DSC00001.JPG"), QStringLiteral("bad entry.jpg")}));
}

// Before the copy replaces the photo it is read back: a copy in which exiftool skipped the XMP
// packet over a warning (as it does without -m on an attribute that it cannot keep) is not put
// in place, and the result names the dates that are missing.
TEST_F(ExifWriter, ACopyThatLacksAWrittenDateNeverReplacesThePhoto) {
    const QString packet = scratch.filePath(QStringLiteral("packet.xmp"));
    writeAll(packet, "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                     "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                     "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                     "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                     "xmlns:exif='http://ns.adobe.com/exif/1.0/' xmlns:office='urn:x-office'>\n"
                     "<exif:DateTimeOriginal>2001-02-03T04:05:06</exif:DateTimeOriginal>\n"
                     "<dc:subject office:note='kept by an editor'><rdf:Bag><rdf:li>harbour</rdf:li>"
                     "</rdf:Bag></dc:subject>\n"
                     "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>");
    const QString path = makeImage(media.path(), QStringLiteral("edited.jpg"), QSize(190, 568));
    // The whole packet is loaded from the file as one block, which keeps the foreign attribute
    // that a tag by tag write would not create.
    writeTags(path, {QStringLiteral("-xmp<=") + packet,
                     QStringLiteral("-ExifIFD:DateTimeOriginal=2001:02:03 04:05:06")});
    const QByteArray before = readAll(path);

    // exiftool as it runs without -m: it still writes the Exif block and makes the copy.
    app.installStandInExiftool(QStringLiteral("for a; do shift; [ \"$a\" = -m ] || set -- \"$@\" "
                                              "\"$a\"; done\nexec '%1' \"$@\"")
                                   .arg(QStringLiteral(QS_EXIFTOOL_PROGRAM)));
    // The script hands every argument but -m to the real program. A copy is therefore made, and it
    // is the check of that copy that fails. This differs from a copy that could not be made: there
    // is no fallback run.
    ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.fallbackRun);
    for (const char* tag : {"XMP-exif:DateTimeOriginal", "XMP-exif:DateTimeDigitized",
                            "XMP-tiff:DateTime", "XMP-photoshop:DateCreated"})
        EXPECT_TRUE(result.detail.contains(QString::fromLatin1(tag)))
            << tag << ": " << result.detail.toStdString();
    // The Exif block was written, so its date is not among the missing ones. The detail lists only
    // what the copy lacks.
    EXPECT_FALSE(result.detail.contains(QStringLiteral("ExifIFD:DateTimeOriginal")));
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("edited.jpg")});

    app.linkRealExiftool();
    // The same photo takes the date once -m gets through, so the failure above came from the
    // dropped option and not from the photo. The subject with the odd attribute survives as a tag.
    result = updateexiftooldatenonstore(path, kDate, 1);
    EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
    EXPECT_EQ(tagValue(path, QStringLiteral("XMP-exif:DateTimeOriginal")), kDate);
    EXPECT_EQ(tagValue(path, QStringLiteral("XMP-dc:Subject")), QStringLiteral("harbour"));
}

// The copy of a JPEG is read back in this process: exiv2 finds every date that the write sets,
// with exiftool's own value for it, on the JPEGs that cameras, phones and old editors write.
// Tags that exiv2 does not read as exiftool does, and files that are no JPEG, are left to
// exiftool.
TEST_F(ExifWriter, JpegDatesReadInProcessAreThoseExiftoolShows) {
    app.linkRealExiftool();
    const QString plain = makeImage(media.path(), QStringLiteral("plain.jpg"), QSize(190, 568));
    writeTags(plain, {QStringLiteral("-alldates=2001:02:03 04:05:06")});
    const QString camera = makeCameraJpeg(media.path(), QStringLiteral("camera.jpg"));
    // The list is longer than what the photos hold: tags that a file lacks may be asked for, and
    // the answer has to match exiftool's for them too.
    const QStringList routeDates{
        QStringLiteral("XMP-exif:DateTimeOriginal"), QStringLiteral("XMP-exif:DateTimeDigitized"),
        QStringLiteral("XMP-tiff:DateTime"),         QStringLiteral("XMP-photoshop:DateCreated"),
        QStringLiteral("ExifIFD:DateTimeOriginal"),  QStringLiteral("ExifIFD:CreateDate"),
        QStringLiteral("IFD0:ModifyDate"),           QStringLiteral("IFD1:ModifyDate"),
        QStringLiteral("IPTC:DateCreated"),          QStringLiteral("IPTC:TimeCreated")};
    for (const QString& path :
         {plain, camera, makeOldPacketJpeg(media.path(), QStringLiteral("old packet.jpg"))}) {
        SCOPED_TRACE(path.toStdString());
        // The first round reads the photo as it was made and then writes. The second reads what
        // that write left, so both states are compared with exiftool.
        for (const QString& date : {QStringLiteral("2001:02:03 04:05:06"), kDate}) {
            // Before a write and after it.
            QStringList tags = routeDates;
            // Adds the dates that this file holds beyond the list. Only the names of the changes
            // are used here; the value passed in has no effect on the comparison.
            for (const datetags::Change& change :
                 datetags::heldChanges(datetags::read(path), kValue.zoned()))
                if (!tags.contains(change.tag))
                    tags << change.tag;
            // An empty optional means that the reader leaves the question to exiftool. It is not
            // the same as a map without entries, which would mean that none of the tags is there.
            const auto inProcess = imagedestination::shownJpegDates(path, tags);
            ASSERT_TRUE(inProcess.has_value()) << tags.join(u' ').toStdString();
            // Without this check two empty answers would count as agreement.
            EXPECT_TRUE(inProcess->contains(QStringLiteral("ExifIFD:DateTimeOriginal")));
            EXPECT_EQ(*inProcess, imagedestination::shownValues(path, tags));
            ASSERT_TRUE(updateexiftooldatenonstore(path, date, 1).written());
        }
    }
    EXPECT_FALSE(imagedestination::shownJpegDates(camera, {QStringLiteral("XMP-xmpMM:HistoryWhen")})
                     .has_value());
    const QString tiff = makeDatedTiff(media.path(), QStringLiteral("scan.tif"));
    EXPECT_FALSE(
        imagedestination::shownJpegDates(tiff, {QStringLiteral("IFD0:ModifyDate")}).has_value());
    // An XMP packet too large for one block goes on in extended blocks, which exiv2 does not
    // join: exiftool reads the copy back, and the write still lands.
    const QString extended = makeImage(media.path(), QStringLiteral("extended.jpg"));
    // A JPEG segment stores its length in 16 bits, so 70000 characters cannot fit into one and the
    // packet has to be split.
    writeTags(extended, {QStringLiteral("-XMP-dc:Description=") + QString(70000, u'x'),
                         QStringLiteral("-XMP-exif:DateTimeOriginal=2001:02:03 04:05:06")});
    EXPECT_FALSE(
        imagedestination::shownJpegDates(extended, {QStringLiteral("XMP-exif:DateTimeOriginal")})
            .has_value());
    ASSERT_TRUE(updateexiftooldatenonstore(extended, kDate, 1).written());
    EXPECT_EQ(tagValue(extended, QStringLiteral("XMP-exif:DateTimeOriginal")), kDate);
    // The long text must come through whole, which shows that the extended part was kept along
    // with the new date.
    EXPECT_EQ(tagValue(extended, QStringLiteral("XMP-dc:Description")).size(), 70000);
}

// The Photoshop digest of the IPTC block tells other programs whether the XMP is in step with
// it: current before the write, current after it; otherwise as it was.
TEST_F(ExifWriter, TheIptcDigestStaysCurrentWhenItWas) {
    app.linkRealExiftool();
    const QString digest = QStringLiteral("Photoshop:IPTCDigest");
    const QString current = QStringLiteral("File:CurrentIPTCDigest");
    const QStringList iptc{QStringLiteral("-IPTC:Keywords=harbour"),
                           QStringLiteral("-IPTC:DateCreated=2001:02:03"),
                           QStringLiteral("-XMP-dc:Title=Harbour")};
    enum Digest { Current, Stale, None };
    for (const Digest kind : {Current, Stale, None}) {
        SCOPED_TRACE(int(kind));
        const QString path = makeImage(media.path(), QStringLiteral("iptc %1.jpg").arg(int(kind)));
        writeTags(path, iptc);
        // The value "new" makes exiftool compute the digest from the IPTC block as it stands. For
        // the stale case a keyword is changed afterwards, which alters the block but not the
        // stored digest.
        if (kind != None)
            writeTags(path, {QStringLiteral("-Photoshop:IPTCDigest=new")});
        if (kind == Stale)
            writeTags(path, {QStringLiteral("-IPTC:Keywords=dawn")});
        const QJsonObject before = allTags(path);
        // These checks cover the setup: the digest exists unless the kind is None, and it equals
        // the computed one only for Current. A wrong starting state ends the test before the
        // write.
        ASSERT_EQ(before.contains(digest), kind != None);
        if (kind != None) {
            ASSERT_EQ(before.value(digest) == before.value(current), kind == Current);
        }

        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        const QJsonObject after = allTags(path);
        EXPECT_EQ(after.value(QStringLiteral("IPTC:DateCreated")).toString(), kDate.left(10));
        // The new IPTC date alters the block, so the computed digest must differ from before. Only
        // then do the cases below tell a refreshed digest from one left alone.
        EXPECT_NE(after.value(current), before.value(current));
        switch (kind) {
        case Current:
            EXPECT_EQ(after.value(digest), after.value(current));
            break;
        case Stale:
            // A digest that was out of step must stay so. Refreshing it would tell other programs
            // that XMP and IPTC agree when they did not before.
            EXPECT_EQ(after.value(digest), before.value(digest));
            break;
        case None:
            EXPECT_FALSE(after.contains(digest));
            break;
        }
    }
}

TEST_F(ExifWriter, RouteAndArgumentListFollowTheEndOfTheName) {
    // With an empty body the tool logs its calls and makes no copy, so each case shows only which
    // calls the writer chooses.
    app.installStandInExiftool(QString());
    // The offset in the video and QuickTime lists depends on the zone of the machine, so it is set
    // here to the one those lists are written for.
    const LocalZone zone("Europe/Berlin");
    enum Expect { Xmp, VideoList, PhotoList, QuickTimePhotoList, Nothing };
    // The end of the name alone decides, whatever its capitals. The 3GP, 3G2 and CR3 rows take the
    // photo list, but with the offset and the UTC option. The last three names have no route.
    const std::pair<const char*, Expect> cases[] = {
        {"photo.jpg", Xmp},
        {"Photo.JPG", Xmp},
        {"photo.Jpg", Xmp},
        {"clip.mov", VideoList},
        {"CLIP.MOV", VideoList},
        {"clip.mqv", VideoList},
        {"clip.avi", PhotoList},
        {"x.cr2", PhotoList},
        {"clip.3gp", QuickTimePhotoList},
        {"clip.3G2", QuickTimePhotoList},
        {"IMG_1.CR3", QuickTimePhotoList},
        {"clip.mts", Nothing},
        {"clip.mpg", Nothing},
        {"photo.3fr", Nothing},
    };
    // The log grows over all cases, so this marks where the current one begins. After the first
    // photo with its three calls, the second case reads from index 3.
    qsizetype seen = 0;
    for (const auto& [name, expect] : cases) {
        SCOPED_TRACE(name);
        QDir(media.path()).mkdir(QString::fromLatin1(name) + QStringLiteral(".d"));
        const QString folder = file(QString::fromLatin1(name) + QStringLiteral(".d"));
        QString path = folder + u'/' + QString::fromLatin1(name);
        // Only this route looks into the photo before it calls exiftool, so it needs a real image.
        // For the others some bytes of text are enough.
        if (expect == Xmp)
            path = makeImage(folder, QString::fromLatin1(name));
        else
            writeAll(path, QByteArray("stand-in media ") + name);
        const QByteArray before = readAll(path);

        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        const QList<QStringList> calls = app.standInCalls().mid(seen);
        seen += calls.size();
        switch (expect) {
        case Xmp:
            // exiftool writes a copy there with neither list; the stand-in makes none, which
            // is the toolkit's failing write: the photo list follows, without a second read.
            EXPECT_EQ(result.route, ExifRoute::Xmp);
            EXPECT_EQ(result.outcome, Outcome::Failed) << result.detail.toStdString();
            EXPECT_TRUE(result.fallbackRun);
            // The three calls are the read of the dates, the attempt to write the copy and the
            // fallback list. The asserted count also guards the indexing below.
            ASSERT_EQ(calls.size(), 3);
            EXPECT_EQ(calls[0], readCall(path));
            EXPECT_EQ(calls[1].mid(0, 2),
                      (QStringList{QStringLiteral("-m"), QStringLiteral("-o")}));
            EXPECT_EQ(withCopy(calls[2], path, 1), photoList(path));
            EXPECT_EQ(readAll(path), before);
            break;
        case VideoList:
            EXPECT_EQ(result.route, ExifRoute::ToolVideo);
            ASSERT_EQ(calls.size(), 2);
            EXPECT_EQ(calls[0], readCall(path));
            EXPECT_EQ(withCopy(calls[1], path, 1), videoList(path));
            break;
        case PhotoList:
        case QuickTimePhotoList:
            EXPECT_EQ(result.route, ExifRoute::ToolPhoto);
            ASSERT_EQ(calls.size(), 2);
            EXPECT_EQ(calls[0], readCall(path));
            EXPECT_EQ(withCopy(calls[1], path, 1),
                      expect == PhotoList ? photoList(path) : quickTimePhotoList(path));
            break;
        // A name without a route costs no call at all, not even the read.
        case Nothing:
            EXPECT_EQ(result.route, ExifRoute::None);
            EXPECT_EQ(result.outcome, Outcome::Skipped);
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_EQ(readAll(path), before);
            break;
        }
        // Each case has a folder to itself, so a single entry proves that the private folder of
        // the copy has been removed again.
        EXPECT_EQ(entries(folder), QStringList{QString::fromLatin1(name)});
    }
}

TEST_F(ExifWriter, PhotoWithoutAPacketGetsNoDateAndNoExiftoolRun) {
    app.installStandInExiftool(QString());
    QByteArray noise;
    // Gives the same 4096 bytes on every run, with values from 0 to 250, beginning with 13 and
    // then 7932 % 251 = 151.
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    writeAll(file(QStringLiteral("notes.jpg")), "not a picture at all\n");
    writeAll(file(QStringLiteral("noise.DNG")), noise);
    for (const char* name : {"notes.jpg", "noise.DNG"}) {
        SCOPED_TRACE(name);
        const QString path = file(QString::fromLatin1(name));
        const QByteArray before = readAll(path);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        // The route follows from the name and is reported even though the content ended the write.
        // The outcome is Skipped and not Failed, and no fallback is tried.
        EXPECT_EQ(result.route, ExifRoute::Xmp);
        EXPECT_EQ(result.outcome, Outcome::Skipped);
        EXPECT_FALSE(result.fallbackRun);
        EXPECT_EQ(readAll(path), before);
    }
    EXPECT_TRUE(app.standInCalls().isEmpty());
    EXPECT_EQ(entries(media.path()).size(), 2);
}

TEST_F(ExifWriter, ExiftoolRunsAreFollowedByTheirPause) {
    const QString ended = scratch.filePath(QStringLiteral("ended"));
    // Each run overwrites the note with the moment it ends, in milliseconds, so after several runs
    // the note holds the end of the last.
    app.installStandInExiftool(QStringLiteral("sleep 0.2; date +%s%3N > '%1'").arg(ended));
    writeAll(file(QStringLiteral("x.cr2")), "stand-in raw photo");
    // One file for the direct exiftool route and one photo that only reaches exiftool's list
    // through the fallback; the pause is due after both.
    for (const QString& path : {file(QStringLiteral("x.cr2")),
                                makeBrokenJpeg(media.path(), QStringLiteral("broken.jpg"))}) {
        SCOPED_TRACE(path.toStdString());
        QFile::remove(ended);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        // Taken right after the return, so the time spent on the checks below does not count as
        // pause.
        const qint64 returned = QDateTime::currentMSecsSinceEpoch();
        EXPECT_TRUE(result.route == ExifRoute::ToolPhoto || result.fallbackRun);
        const qint64 toolEnded = readAll(ended).trimmed().toLongLong();
        // A missing or unreadable note converts to 0 and would make the difference below huge, so
        // it is ruled out first.
        ASSERT_GT(toolEnded, 0);
        // Both times come from the system clock. If the tool ends at T, the write may return at T
        // + 1500 ms at the earliest.
        EXPECT_GE(returned - toolEnded, 1500);
    }
}

TEST_F(ExifWriter, PhotoThatTheToolkitRefusesIsRewrittenByExiftool) {
    app.linkRealExiftool();
    const QString path = makeBrokenJpeg(media.path(), QStringLiteral("broken.jpg"));
    const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 3);
    // The route stays Xmp although exiftool's own list did the writing; only fallbackRun tells
    // that the first attempt did not succeed.
    EXPECT_EQ(result.route, ExifRoute::Xmp);
    EXPECT_TRUE(result.fallbackRun);
    EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
    EXPECT_EQ(tagValue(path, QStringLiteral("ExifIFD:DateTimeOriginal")), kDate);
    EXPECT_TRUE(imagesource::hasFirstImage(path, Decode::Full));
    EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("broken.jpg")});
}

// Without exiftool, and at a path that is no file, no route runs and nothing is written;
// the support folder is made all the same.
TEST_F(ExifWriter, NothingIsWrittenWithoutExiftoolOrWithoutAFile) {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            u'/' + QString::fromLatin1(places::kSupportFolderName);
    // Folders with the names of media files: the end of the name fits a route, but there is no
    // file to write. The picture inside each shows later that nothing reached into the folder.
    QDir(media.path()).mkdir(QStringLiteral("album.jpg"));
    QDir(media.path()).mkdir(QStringLiteral("clips.mov"));
    const QString inside = makeImage(file(QStringLiteral("album.jpg")), QStringLiteral("a.jpg"));
    const QString inside2 = makeImage(file(QStringLiteral("clips.mov")), QStringLiteral("b.png"));
    struct Case {
        QString path;
        bool toolThere;
    };
    writeAll(file(QStringLiteral("x.cr2")), "stand-in raw photo");
    // The first three files exist while the tool is missing; the other paths are missing or
    // folders while the tool is there. Either lack is enough for a skip without a route.
    const QList<Case> cases{
        {makeImage(media.path(), QStringLiteral("photo.jpg")), false},
        {makeHeic(media.path(), QStringLiteral("photo.heic")), false},
        {file(QStringLiteral("x.cr2")), false},
        {file(QStringLiteral("gone.jpg")), true},
        {file(QStringLiteral("gone.heic")), true},
        {file(QStringLiteral("gone.mov")), true},
        {file(QStringLiteral("album.jpg")), true},
        {file(QStringLiteral("clips.mov")), true},
    };
    const QByteArray before = readAll(inside);
    const QByteArray before2 = readAll(inside2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.toolThere)
            app.installStandInExiftool(QString());
        else
            QFile::remove(app.exiftool());
        // Removed in every round, so the folder found after the write must have been made by that
        // very call.
        QDir(support).removeRecursively();
        const QByteArray content = readAll(c.path);
        const ExifWriteResult result = updateexiftooldatenonstore(c.path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Skipped);
        EXPECT_EQ(result.route, ExifRoute::None);
        EXPECT_EQ(readAll(c.path), content);
        EXPECT_TRUE(QFileInfo(support).isDir());
    }
    // The tool was in place for five of the cases and still was not called, so the check for a
    // file comes before the read of its dates.
    EXPECT_TRUE(app.standInCalls().isEmpty());
    EXPECT_EQ(readAll(inside), before);
    EXPECT_EQ(readAll(inside2), before2);
    QFile::remove(app.exiftool());
    QDir(support).removeRecursively();
    // Starting the engine makes the support folder as well, even with no exiftool to launch.
    startengine();
    EXPECT_TRUE(QFileInfo(support).isDir());
}

TEST_F(ExifWriter, ToolRouteReplacesTheFileOnlyWithACompleteCopyThatDecodes) {
    // The stand-in writes the copy after "-o" as it is told, and reports it made or not.
    const QString mode = scratch.filePath(QStringLiteral("mode"));
    // The first line ends the run for the read call, so the cases apply to writes only. The
    // message that a file was created follows a damaged copy too, so neither that message nor the
    // exit status can be enough for the writer.
    app.installStandInExiftool(
        kNoDatesRead + kFindCopy +
        QStringLiteral("case $(cat '%1') in\n"
                       "good) cp \"$1\" \"$copy\"; printf new >> \"$copy\";;\n"
                       "damaged) printf damaged > \"$copy\";;\n"
                       "none) exit 0;;\n"
                       "esac\necho '    1 image files created'")
            .arg(mode));
    struct Case {
        const char* name;
        const char* mode;
        Outcome outcome;
        const char* after; // "before", "new" (before + "new") or "damaged"
    };
    // The good copy has "new" appended after the end of the picture: it still decodes, and the
    // extra bytes prove that the copy took the file's place. The damaged PNG is rejected because
    // it does not decode, while the damaged video is accepted.
    const Case cases[] = {
        {"shot.png", "good", Outcome::Written, "new"},
        {"shot2.png", "damaged", Outcome::Failed, "before"},
        {"photo.cr2", "none", Outcome::Failed, "before"},
        {"clip.mov", "damaged", Outcome::Written, "damaged"}, // videos pass unopened
        {"broken.jpg", "damaged", Outcome::Failed, "before"}, // the fallback run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        QString path;
        if (name.startsWith(QStringLiteral("broken")))
            path = makeBrokenJpeg(media.path(), name);
        else if (name.endsWith(QStringLiteral(".png")))
            path = makeImage(media.path(), name);
        else
            writeAll(path = file(name), "stand-in media");
        // exiftool never makes this file here, so the user's own is never touched.
        const QString original = path + QStringLiteral("_original");
        // exiftool names its backup like this when it rewrites a file in place. Whatever the
        // outcome, a file that already bears the name must keep its content.
        writeAll(original, "the user's own file");
        writeAll(mode, c.mode);
        const QByteArray before = readAll(path);

        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, c.outcome) << result.detail.toStdString();
        const QByteArray after = QByteArray(c.after);
        EXPECT_EQ(readAll(path), after == "before" ? before
                                 : after == "new"  ? before + "new"
                                                   : QByteArray("damaged"));
        EXPECT_EQ(readAll(original), QByteArray("the user's own file"));
        // Removed in each round, so that the folder ends with exactly one file per case.
        QFile::remove(original);
    }
    EXPECT_EQ(entries(media.path()).size(), int(std::size(cases)));
}

TEST_F(ExifWriter, HeicIsReplacedByALosslessCopyWithNewDatesAndAllItsImages) {
    app.linkRealExiftool();
    const QString path = makeHeic(media.path(), QStringLiteral("IMG_0042.heic"), true);
    setMode(path, 0600);
    // Bears the name that worker 2 gives its copy, and the write below runs as worker 2. The copy
    // lies in a private folder, so the two must not meet.
    const QString users = file(QStringLiteral("ptemp2.heic"));
    writeAll(users, "a file of the user's own");
    // Decoded before the write, since the file is replaced. Equal pixels afterwards show that the
    // image data was copied and not encoded again.
    const QImage pixels = decodedHeic(path, scratch.path());
    ASSERT_FALSE(pixels.isNull());

    const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 2);
    EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
    EXPECT_EQ(result.route, ExifRoute::ImageCopy);
    EXPECT_FALSE(result.fallbackRun);
    for (const char* tag : {"IFD0:ModifyDate", "ExifIFD:CreateDate", "ExifIFD:DateTimeOriginal",
                            "XMP-photoshop:DateCreated", "XMP-xmp:CreateDate"})
        EXPECT_EQ(tagValue(path, QString::fromLatin1(tag)), kDate) << tag;
    EXPECT_EQ(getfiledate(path, QStringLiteral("pic")).exifdate, kValue);
    EXPECT_TRUE(imagesource::hasFirstImage(path, Decode::Full));
    EXPECT_EQ(decodedHeic(path, scratch.path()), pixels);
    // The dimensions show that both the main image and its thumbnail are still in the file; a copy
    // made from the decoded picture alone would lose the second.
    const QString info = QString::fromUtf8(run(QStringLiteral("heif-info"), {path}));
    EXPECT_TRUE(info.contains(QStringLiteral("image: 128x96"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("thumbnail: 32x24"))) << info.toStdString();
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(readAll(users), QByteArray("a file of the user's own"));
    EXPECT_EQ(entries(media.path()),
              (QStringList{QStringLiteral("IMG_0042.heic"), QStringLiteral("ptemp2.heic")}));
}

TEST_F(ExifWriter, HeicStaysAsItWasWhenNoCompleteCopyIsMade) {
    // The stand-in finds the copy's path after "-o".
    const char* bodies[] = {
        "exit 1",
        "printf 'half a copy' > \"$2\"; exit 1",
        ": > \"$2\"; exit 0",
    };
    const QString path = file(QStringLiteral("Photo.HEIF"));
    // The name ends in capitals and in the longer form, and the pattern below expects the copy to
    // keep that ending as it is.
    QFile::rename(makeHeic(media.path(), QStringLiteral("photo.heic")), path);
    const QByteArray before = readAll(path);
    const QString copy = QRegularExpression::escape(media.path()) +
                         QStringLiteral("/\\.qs-ptemp4\\.[A-Za-z0-9]{6}/ptemp4\\.HEIF");
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // The log is emptied for each body, so the two calls counted below belong to this round
        // alone.
        QFile::remove(app.argumentLog());
        app.installStandInExiftool(kNoDatesRead + QString::fromLatin1(body));
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 4);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_EQ(result.route, ExifRoute::ImageCopy);
        // Unlike the XMP route, this one has no second list to try: a failed copy ends the write.
        EXPECT_FALSE(result.fallbackRun);
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("Photo.HEIF")});
        const QList<QStringList> calls = app.standInCalls();
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0], readCall(path));
        // Ten arguments: -m, -o and the path of the copy, then five dates, the toolkit stamp and
        // the source. The source comes last here, whereas the photo and video lists begin with it.
        ASSERT_EQ(calls[1].size(), 10);
        EXPECT_EQ(calls[1].mid(0, 2), (QStringList{QStringLiteral("-m"), QStringLiteral("-o")}));
        EXPECT_TRUE(QRegularExpression(u'^' + copy + u'$').match(calls[1][2]).hasMatch())
            << calls[1][2].toStdString();
        EXPECT_EQ(calls[1].mid(3),
                  (QStringList{
                      QStringLiteral("-IFD0:ModifyDate=2021:05:04 13:00:07"),
                      QStringLiteral("-XMP-photoshop:DateCreated=2021:05:04 13:00:07"),
                      QStringLiteral("-XMP-xmp:CreateDate=2021:05:04 13:00:07"),
                      QStringLiteral("-ExifIFD:CreateDate=2021:05:04 13:00:07"),
                      QStringLiteral("-ExifIFD:DateTimeOriginal=2021:05:04 13:00:07"),
                      QStringLiteral("-XMP-x:XMPToolkit="),
                      path,
                  }));
    }
}

TEST_F(ExifWriter, FilesThatVanishDuringTheWriteAreReportedAndNothingIsLeft) {
    // The stand-in removes the file while it "writes" it; on the image-copy route it writes a
    // complete copy first.
    app.installStandInExiftool(
        kNoDatesRead + kFindCopy +
        QStringLiteral("if [ \"$1\" = -m ]; then eval last=\\${$#}; cp \"$last\" "
                       "\"$copy\"; rm -f \"$last\"; else rm -f \"$1\"; fi"));
    const QString heic = makeHeic(media.path(), QStringLiteral("photo.heic"));
    writeAll(file(QStringLiteral("x.cr2")), "stand-in raw photo");
    // The two files take the two orders of arguments. For the HEIC the script finds the source as
    // the last argument, for the raw photo as the first, and it tells them apart by a leading -m.
    for (const QString& path : {heic, file(QStringLiteral("x.cr2"))}) {
        SCOPED_TRACE(path.toStdString());
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Failed) << result.detail.toStdString();
        // For the HEIC a complete copy existed when the source was gone. It must not be put in
        // place, or a file that was removed meanwhile would come back.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_TRUE(entries(media.path()).isEmpty()) << entries(media.path()).join(u' ').toStdString();
}

// exiftool writes no RIFF file, and says so without calling it an error: like any type that
// cannot hold the date, the file is skipped with that reason and left as it was.
TEST_F(ExifWriter, AnAviIsSkippedSinceExiftoolCannotWriteIt) {
    app.linkRealExiftool();
    const QString path = makeVideo(media.path(), QStringLiteral("old clip.avi"),
                                   QStringLiteral("2001-01-20T09:11:12Z"));
    const QByteArray before = readAll(path);
    const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
    EXPECT_EQ(result.route, ExifRoute::ToolPhoto);
    // A type that exiftool cannot write counts as Skipped, not Failed, although the tool was
    // called. The detail quotes its message.
    EXPECT_EQ(result.outcome, Outcome::Skipped) << result.detail.toStdString();
    EXPECT_TRUE(result.detail.contains(QStringLiteral("\"Can't write RIFF files\"")))
        << result.detail.toStdString();
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("old clip.avi")});
}

TEST_F(ExifWriter, VideosGetTheirQuickTimeDates) {
    app.linkRealExiftool();
    for (const char* name : {"clip.mp4", "Clip.MOV"}) {
        SCOPED_TRACE(name);
        const QString path = makeVideo(media.path(), QString::fromLatin1(name),
                                       QStringLiteral("2019-05-06T07:08:09Z"));
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        EXPECT_EQ(result.route, ExifRoute::ToolVideo);
        // A movie has its own pair of dates, and so do each track and its media. All six must
        // change, or programs that read another pair would go on showing the old date.
        for (const char* tag :
             {"QuickTime:CreateDate", "QuickTime:ModifyDate", "Track1:TrackCreateDate",
              "Track1:TrackModifyDate", "Track1:MediaCreateDate", "Track1:MediaModifyDate"})
            EXPECT_EQ(tagValue(path, QString::fromLatin1(tag)), kDate) << tag;
        EXPECT_EQ(getfiledate(path, QStringLiteral("mov")).exifdate, kValue);
    }
    EXPECT_EQ(entries(media.path()),
              (QStringList{QStringLiteral("Clip.MOV"), QStringLiteral("clip.mp4")}));
}

namespace {
// Every date tag of a file as exiftool shows it on the local clock (QuickTime dates read as
// UTC), by "group:name", the file system's own left out.
std::map<QString, QString> localDates(const QString& path) {
    const QJsonDocument document = QJsonDocument::fromJson(
        exiftool({QStringLiteral("-api"), QStringLiteral("QuickTimeUTC"), QStringLiteral("-j"),
                  QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-time:all"), path}));
    std::map<QString, QString> dates;
    const QJsonObject found = document.array().at(0).toObject();
    // SourceFile is the path that exiftool adds to its output, and the System group holds the
    // dates of the file on disk, which a write changes anyway.
    for (auto it = found.begin(); it != found.end(); ++it)
        if (it.key() != QStringLiteral("SourceFile") &&
            !it.key().startsWith(QStringLiteral("System:")))
            dates[it.key()] = it.value().toString();
    return dates;
}

// The creation time that ffprobe reads from a video's movie header, always UTC.
QString ffprobeCreationTime(const QString& path) {
    // The output options leave the bare value, without section or key, so only the line end has to
    // be trimmed.
    return QString::fromUtf8(
               run(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("format_tags=creation_time"), QStringLiteral("-of"),
                    QStringLiteral("default=nw=1:nk=1"), path}))
        .trimmed();
}

// The moment of an EXIF date text on the local clock, as ffprobe writes it.
QString utcText(const QString& date) {
    // toTime reads the date in the current zone of the process, so the caller must have set it.
    // With Berlin in winter, 2001:02:03 04:05:06 becomes 2001-02-03T03:05:06.000000Z. The fraction
    // is fixed, since QuickTime counts whole seconds.
    return QDateTime::fromSecsSinceEpoch(sqldatetodate(date).toTime(), QTimeZone::utc())
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral(".000000Z");
}
} // namespace

// The date set is a moment of the local clock; QuickTime stores it in UTC, and every reader
// (exiftool told so, ffprobe, the date reader) names that same moment, so the file names one
// moment in all its date tags.
TEST_F(ExifWriter, VideoDatesAreWrittenInUtc) {
    app.linkRealExiftool();
    // One date in winter and one in summer, so that each zone is tried with both of its offsets. A
    // writer that used today's offset for every date would fail one of them. The second date in
    // Los Angeles is already the next day in UTC.
    const QString dates[] = {QStringLiteral("2001:02:03 04:05:06"),
                             QStringLiteral("2019:07:14 22:30:15")};
    for (const char* zoneName : {"Europe/Berlin", "America/Los_Angeles"}) {
        const LocalZone zone(zoneName);
        for (const char* name : {"clip.mp4", "Clip.MOV"}) {
            for (const QString& date : dates) {
                SCOPED_TRACE(testing::Message()
                             << zoneName << ' ' << name << ' ' << date.toStdString());
                const QString path = makeVideo(media.path(), QString::fromLatin1(name),
                                               QStringLiteral("2010-01-01T00:00:00Z"));
                const ExifWriteResult result = updateexiftooldatenonstore(path, date, 1);
                ASSERT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
                const auto tags = localDates(path);
                // Keeps the loop below from passing on a short or empty list.
                EXPECT_GE(tags.size(), 9u);
                // The first 19 characters are date and time; an offset that exiftool adds after
                // them is cut off.
                for (const auto& [tag, value] : tags)
                    EXPECT_EQ(value.left(19), date) << tag.toStdString();
                EXPECT_EQ(ffprobeCreationTime(path), utcText(date));
                EXPECT_EQ(getfiledate(path, QStringLiteral("mov")).exifdate, sqldatetodate(date));
                // The next date starts from a newly made video under the same name, not from the
                // result of this round.
                QFile::remove(path);
            }
        }
    }
}

// A QuickTime date counts 32-bit seconds from 1904 UTC, and readers agree only from 1970 on:
// a date outside is refused and the file is left untouched; the last moments inside are
// written.
TEST_F(ExifWriter, VideoDatesThatQuickTimeCannotHoldAreRefused) {
    app.linkRealExiftool();
    const LocalZone zone("Europe/Berlin"); // UTC+1 in winter
    struct Case {
        const char* name;
        const char* date;
        bool written;
    };
    // The upper limit is 2^32 - 1 seconds after the start of 1904, which is 2040-02-06 06:28:15
    // UTC and 07:28:15 in Berlin; one second more does not fit. At the lower end 01:00:00 in
    // Berlin is 0 seconds after 1970 and refused, while 01:00:01 is the first moment accepted.
    const Case cases[] = {
        {"moon.mp4", "1969:07:20 20:17:40", false},
        {"late.mov", "2041:01:01 00:00:00", false},
        {"epoch.mp4", "1970:01:01 01:00:00", false}, // 00:00:00 UTC reads as no date
        {"first.mp4", "1970:01:01 01:00:01", true},
        {"last.mov", "2040:02:06 07:28:15", true},
        {"after last.mov", "2040:02:06 07:28:16", false},
        {"phone.3gp", "1969:12:31 12:00:00", false},
        {"camera.CR3", "2050:01:01 00:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString date = QString::fromLatin1(c.date);
        const QString path =
            name.endsWith(QStringLiteral(".CR3"))
                ? file(name)
                : makeVideo(media.path(), name, QStringLiteral("2010-01-01T00:00:00Z"));
        if (name.endsWith(QStringLiteral(".CR3")))
            writeAll(path, "never read: the date is refused first");
        const QByteArray before = readAll(path);
        const ExifWriteResult result = updateexiftooldatenonstore(path, date, 1);
        if (c.written) {
            EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
            // at() throws when the tag is missing, so a lost date cannot pass for an empty one.
            EXPECT_EQ(localDates(path).at(QStringLiteral("QuickTime:CreateDate")).left(19), date);
        } else {
            EXPECT_EQ(result.outcome, Outcome::Failed);
            // The message has to name the range, so that the user learns which dates are possible.
            EXPECT_TRUE(result.detail.contains(QStringLiteral("1970-01-01 to 2040-02-06 (UTC)")))
                << result.detail.toStdString();
            EXPECT_EQ(readAll(path), before);
        }
    }
    EXPECT_EQ(entries(media.path()).size(), int(std::size(cases)));
}

// The photo list's dates are no QuickTime track or media dates; a 3GP file that takes that list
// gets them with the new date all the same, like a video, and none of them becomes zero.
TEST_F(ExifWriter, NoDateOfA3gpFileBecomesZero) {
    app.linkRealExiftool();
    const LocalZone zone("Europe/Berlin");
    const QString path = makeVideo(media.path(), QStringLiteral("VID_0001.3gp"),
                                   QStringLiteral("2012-08-09T10:11:12Z"));
    // The new video has exactly the six movie, track and media dates, none of which may get lost
    // or stay old in the write.
    ASSERT_EQ(localDates(path).size(), 6u);
    const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
    EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
    EXPECT_EQ(result.route, ExifRoute::ToolPhoto);
    const auto tags = localDates(path);
    for (const char* tag :
         {"QuickTime:CreateDate", "QuickTime:ModifyDate", "Track1:TrackCreateDate",
          "Track1:TrackModifyDate", "Track1:MediaCreateDate", "Track1:MediaModifyDate"})
        EXPECT_TRUE(tags.count(QString::fromLatin1(tag))) << tag;
    // Goes over all the dates in the file, including any the write added. A date set to zero would
    // show here as different from kDate.
    for (const auto& [tag, value] : tags)
        EXPECT_EQ(value.left(19), kDate) << tag.toStdString();
    EXPECT_EQ(ffprobeCreationTime(path), utcText(kDate));
    EXPECT_EQ(getfiledate(path, QStringLiteral("mov")).exifdate, kValue);
}

TEST_F(ExifWriter, NamesWithBlanksQuotesDashesAndAccents) {
    app.linkRealExiftool();
    // The names also spread over the routes: the JPEGs take the XMP route, the PNG exiftool's
    // photo list and the HEIC the image copy. Each passes the name to exiftool in its own way.
    const QStringList names{
        QStringLiteral("my holiday photo.jpg"), QStringLiteral("it's a \"quote\".png"),
        QStringLiteral("-starts with a dash.heic"), QStringLiteral("Fête à Noël ñ.jpg")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = name.endsWith(QStringLiteral(".heic")) ? makeHeic(media.path(), name)
                                                                    : makeImage(media.path(), name);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        EXPECT_FALSE(result.fallbackRun);
        EXPECT_EQ(tagValue(path, QStringLiteral("DateTimeOriginal")), kDate);
        EXPECT_TRUE(imagesource::hasFirstImage(path, Decode::Full));
    }
    // A relative path that begins with a dash is a file, not an option, on every route.
    const QString cwd = QDir::currentPath();
    // The current folder belongs to the whole process, so it is set back after the loop. The
    // checks inside do not end the test early, which keeps that step from being missed.
    ASSERT_TRUE(QDir::setCurrent(media.path()));
    for (const QString& name : {QStringLiteral("-relative.jpg"), QStringLiteral("-relative.png")}) {
        SCOPED_TRACE(name.toStdString());
        makeImage(media.path(), name);
        // The write gets the bare name with its dash, while the check reads by the full path, so
        // the check does not depend on how a dash is handled.
        const ExifWriteResult result = updateexiftooldatenonstore(name, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        EXPECT_EQ(tagValue(file(name), QStringLiteral("DateTimeOriginal")), kDate);
        QFile::remove(file(name));
    }
    QDir::setCurrent(cwd);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(entries(media.path()), sorted);
}

TEST_F(ExifWriter, ReadOnlyFileOrFolderIsLeftWhole) {
    // Root may write regardless of the mode bits, so the test goes on only without those rights
    // and otherwise ends with nothing checked.
    if (!continueUnprivileged())
        return;
    app.linkRealExiftool();
    const QString readOnly = makeImage(media.path(), QStringLiteral("read-only.jpg"));
    // Replacing a file needs write permission on its folder only, and this folder is writable. The
    // writer must therefore respect the file's own mode and not rely on the system to refuse.
    setMode(readOnly, 0444);
    QDir(media.path()).mkdir(QStringLiteral("locked"));
    const QString locked = file(QStringLiteral("locked"));
    const QString inLocked = makeImage(locked, QStringLiteral("photo.jpg"));
    const QString heicInLocked = makeHeic(locked, QStringLiteral("photo.heic"));
    // Locked only after both pictures are inside. From here on no copy can be created in the
    // folder.
    setMode(locked, 0555);
    for (const QString& path : {readOnly, inLocked, heicInLocked}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = readAll(path);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Failed) << result.detail.toStdString();
        EXPECT_EQ(readAll(path), before);
    }
    EXPECT_EQ(entries(locked),
              (QStringList{QStringLiteral("photo.heic"), QStringLiteral("photo.jpg")}));
    // Without write permission the temporary folder could not delete these files at the end.
    setMode(locked, 0755);
}

TEST_F(ExifWriter, FourWorkersWriteFortyPhotosAtOnce) {
    app.linkRealExiftool();
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << makeImage(media.path(), QStringLiteral("IMG_%1.jpg").arg(i, 2, 10, QChar(u'0')));
    // One call gives all the photos the same old date, which none of the new dates equals, so a
    // photo left out shows.
    exiftool(QStringList{QStringLiteral("-alldates=2001:02:03 04:05:06"),
                         QStringLiteral("-overwrite_original")} +
             paths);
    // Each photo gets a date of its own, so a result that lands in the wrong file is noticed. For
    // 25 it is 2015:02:26 01:25:34. Days stop at 28, so every month has them, and the minutes and
    // seconds stay below 60 for all 40 photos.
    auto dateOf = [](int i) {
        return QStringLiteral("%1:%2:%3 %4:%5:%6")
            .arg(1990 + i)
            .arg(1 + i % 12, 2, 10, QChar(u'0'))
            .arg(1 + i % 28, 2, 10, QChar(u'0'))
            .arg(i % 24, 2, 10, QChar(u'0'))
            .arg(i, 2, 10, QChar(u'0'))
            .arg(59 - i, 2, 10, QChar(u'0'));
    };
    // Sized before the threads start. Each thread writes only its own elements and the vector
    // never grows, so no lock is needed.
    std::vector<ExifWriteResult> results(paths.size());
    std::vector<std::thread> workers;
    // The worker's number is captured by value, because the loop goes on while the threads run.
    // Worker 1 takes the photos 0, 4, 8 and so on, worker 4 takes 3, 7, 11, so no photo is shared.
    for (int worker = 1; worker <= 4; ++worker)
        workers.emplace_back([&, worker] {
            for (int i = worker - 1; i < paths.size(); i += 4)
                results[size_t(i)] = updateexiftooldatenonstore(paths[i], dateOf(i), worker);
        });
    // The results and files are read only after all the threads have ended.
    for (std::thread& worker : workers)
        worker.join();

    const QStringList lines =
        QString::fromUtf8(
            exiftool({QStringLiteral("-T"), QStringLiteral("-FileName"),
                      QStringLiteral("-ExifIFD:DateTimeOriginal"),
                      QStringLiteral("-ExifIFD:CreateDate"), QStringLiteral("-IFD0:ModifyDate"),
                      QStringLiteral("-XMP-photoshop:DateCreated"), media.path()}))
            .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 40);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        // The order of the lines need not be that of the paths, so the index is taken from the
        // name: IMG_07.jpg gives 7.
        const int i = fields[0].mid(4, 2).toInt();
        SCOPED_TRACE(fields[0].toStdString());
        EXPECT_EQ(results[size_t(i)].outcome, Outcome::Written);
        EXPECT_FALSE(results[size_t(i)].fallbackRun);
        for (int f = 1; f < 5; ++f)
            EXPECT_EQ(fields[f], dateOf(i));
        EXPECT_TRUE(imagesource::hasFirstImage(paths[i], Decode::Full));
    }
}

TEST_F(ExifWriter, StartEngineLaunchesExiftoolOnceWithoutWaitingForIt) {
    const QString ended = scratch.filePath(QStringLiteral("ended"));
    // Two seconds are far longer than a launch takes, so the note cannot exist yet if startengine
    // returns without waiting.
    app.installStandInExiftool(QStringLiteral("sleep 2; touch '%1'").arg(ended));
    startengine();
    EXPECT_FALSE(QFileInfo::exists(ended));
    // The process starts on its own, so its logged call may come later than the return. The loop
    // waits up to 100 times 100 ms, ten seconds, and stops at the first call.
    for (int waited = 0; waited < 100 && app.standInCalls().isEmpty(); ++waited)
        QThread::msleep(100);
    // Compares the whole log, so a second call already logged by then would fail as well.
    EXPECT_EQ(app.standInCalls(),
              (QList<QStringList>{{QStringLiteral("-fast2"), QStringLiteral("-ver")}}));
}
