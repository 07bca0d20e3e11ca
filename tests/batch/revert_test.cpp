// What runs and reverts leave in real files of the shapes that cameras and phones write: a
// revert after several runs gives every date tag back as it was, a run writes only what the
// user changed, and a row that was changed in part says what was done and what was not.
#include "mediadates/datetexts.h"
#include "platform/filetimes.h"
#include "tests/batch/runfixture.h"
#include "tests/support/appfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <map>

namespace qs::test {
namespace {

const QString kJanuary = QStringLiteral("2021-01-04 10:11:12");
const QString kJuly = QStringLiteral("2021-07-04 22:33:44");

// ffmpeg's test picture, portrait and of an odd shape, as a file of the given container.
void makeClip(const QString& path, const QStringList& container) {
    runTool(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=duration=1:size=190x568:rate=10"),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=duration=1"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"), QStringLiteral("-metadata"),
                        QStringLiteral("creation_time=2019-05-06T05:08:09Z")} +
                container + QStringList{path});
}

// An XMP packet of an older Adobe toolkit, which names itself in x:xaptk.
const char* const kOldPacket =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xaptk='XMP toolkit 2.8.2-33, framework 1.5'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    " <rdf:Description about='' xmlns:xap='http://ns.adobe.com/xap/1.0/'>\n"
    "  <xap:CreateDate>2004-03-02T11:20:30+01:00</xap:CreateDate>\n"
    "  <xap:ModifyDate>2004-03-02T11:20:30+01:00</xap:ModifyDate>\n"
    " </rdf:Description>\n"
    "</rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end='w'?>";

// A media file as real ones come, made in folder.
struct Shape {
    const char* name;
    const char* kind; // of the date reader: "pic" or "mov"
    void (*make)(const QString& path);
};

const Shape kShapes[] = {
    // A camera's JPEG: a modification date of its own, zones, fractions, the satellite's time,
    // IPTC with its digest, XMP-photoshop and the camera's toolkit stamp.
    {"camera.jpg", "pic",
     [](const QString& path) {
         makeImage(QFileInfo(path).path(), QFileInfo(path).fileName(), QSize(568, 190));
         writeTags(path, {QStringLiteral("-Make=Harbour"), QStringLiteral("-Model=Cam 1"),
                          QStringLiteral("-ExifIFD:DateTimeOriginal=2019:05:06 07:08:09"),
                          QStringLiteral("-ExifIFD:CreateDate=2019:05:06 07:08:09"),
                          QStringLiteral("-IFD0:ModifyDate=2020:01:02 03:04:05"),
                          QStringLiteral("-ExifIFD:OffsetTime=+02:00"),
                          QStringLiteral("-ExifIFD:OffsetTimeOriginal=+02:00"),
                          QStringLiteral("-ExifIFD:SubSecTimeOriginal=050"),
                          QStringLiteral("-GPS:GPSDateStamp=2019:05:06"),
                          QStringLiteral("-GPS:GPSTimeStamp=05:08:07"),
                          QStringLiteral("-IPTC:DateCreated=2019:05:06"),
                          QStringLiteral("-IPTC:TimeCreated=07:08:09+02:00"),
                          QStringLiteral("-Photoshop:IPTCDigest=new"),
                          QStringLiteral("-XMP-photoshop:DateCreated=2019:05:06 07:08:09+02:00"),
                          QStringLiteral("-XMP-x:XMPToolkit=Harbour Firmware 1.1")});
     }},
    {"old packet.jpg", "pic",
     [](const QString& path) {
         makeImage(QFileInfo(path).path(), QFileInfo(path).fileName(), QSize(190, 568));
         const QString packet = path + QStringLiteral(".xmp");
         writeAll(packet, kOldPacket);
         writeTags(path, {QStringLiteral("-ExifIFD:DateTimeOriginal=2004:03:02 11:20:30"),
                          QStringLiteral("-XMP<=") + packet});
         QFile::remove(packet);
     }},
    // An iPhone's video: Apple's zoned creation date, the item list's, tracks of their own.
    {"clip.mov", "mov",
     [](const QString& path) {
         makeClip(path, {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"),
                         QStringLiteral("aac")});
         writeTags(path, {QStringLiteral("-api"), QStringLiteral("QuickTimeUTC"),
                          QStringLiteral("-Keys:CreationDate=2019:05:06 07:08:09+02:00"),
                          QStringLiteral("-ItemList:ContentCreateDate=2019:05:06 07:08:09+02:00"),
                          QStringLiteral("-Track1:TrackCreateDate=2019:05:06 05:00:00+00:00"),
                          QStringLiteral("-Track2:TrackModifyDate=2018:01:01 00:00:00+00:00")});
     }},
    // A phone's 3GPP video, which is written with the photo list and its QuickTime dates.
    // (A CR3 photo would be written the same way; no CR3 can be made here that the media
    // check, which decodes it, would take.)
    {"phone.3gp", "mov",
     [](const QString& path) {
         makeVideo(QFileInfo(path).path(), QFileInfo(path).fileName(),
                   QStringLiteral("2019-05-06T05:08:09Z"));
     }},
    {"scan.png", "pic",
     [](const QString& path) {
         makeImage(QFileInfo(path).path(), QFileInfo(path).fileName(), QSize(190, 568));
         writeTags(path, {QStringLiteral("-PNG:CreationTime=2019:05:06 07:08:09")});
     }},
    // A scanner's TIFF: IPTC and a modification date, but no capture date.
    {"scan.tif", "pic",
     [](const QString& path) {
         makeImage(QFileInfo(path).path(), QFileInfo(path).fileName(), QSize(322, 190));
         writeTags(path, {QStringLiteral("-IFD0:ModifyDate=2004:01:02 03:04:05"),
                          QStringLiteral("-IPTC:DateCreated=2019:05:06"),
                          QStringLiteral("-IPTC:TimeCreated=07:08:09+02:00"),
                          QStringLiteral("-IPTC:DigitalCreationDate=2019:05:06"),
                          QStringLiteral("-IPTC:DigitalCreationTime=07:08:10+02:00")});
     }},
    {"phone.heic", "pic",
     [](const QString& path) {
         makeHeic(QFileInfo(path).path(), QFileInfo(path).fileName());
         writeTags(path, {QStringLiteral("-ExifIFD:DateTimeOriginal=2019:05:06 07:08:09"),
                          QStringLiteral("-ExifIFD:OffsetTimeOriginal=+02:00"),
                          QStringLiteral("-XMP-xmp:CreateDate=2019:05:06 07:08:09+02:00")});
     }},
    // No date at all.
    {"nothing.jpg", "pic",
     [](const QString& path) {
         makeImage(QFileInfo(path).path(), QFileInfo(path).fileName(), QSize(190, 568));
     }},
};

// What a file holds that a revert must give back: its date tags and its IPTC block.
struct Held {
    QStringList dates;
    QByteArray iptc;
    bool operator==(const Held&) const = default;
};

Held heldBy(const QString& path) {
    return {dateTags(path), exiftool({QStringLiteral("-b"), QStringLiteral("-IPTC"), path})};
}

// The lines of one list that the other lacks, for the failure message.
QString differences(const QStringList& before, const QStringList& after) {
    QStringList lines;
    for (const QString& line : before)
        if (!after.contains(line))
            lines << QStringLiteral("- ") + line;
    for (const QString& line : after)
        if (!before.contains(line))
            lines << QStringLiteral("+ ") + line;
    return lines.join(u'\n');
}

class RealRevert : public RunTest {
protected:
    RealRevert() : RunTest(true) {
        app.linkRealExiftool();
        app.linkBuiltDatetack();
    }

    // The shapes' files, made in the media folder and loaded as the loaders load them.
    QStringList loadShapes(const QStringList& names = {}) {
        QStringList paths;
        for (const Shape& shape : kShapes) {
            if (!names.isEmpty() && !names.contains(QLatin1String(shape.name)))
                continue;
            paths << file(QString::fromLatin1(shape.name));
            shape.make(paths.last());
            addLoadedRow(paths.last(), QString::fromLatin1(shape.kind));
        }
        return paths;
    }

    void setAllTargets(const QString& target) {
        for (int row = 0; row < model.rows(); ++row)
            setTargets(row, target);
    }

    QString resultText() const { return progress.thestatus + u'\n' + progress.resultdetails; }

    const LocalZone zone{"Europe/Berlin"};
    AppFolder app;
};

// A January run, a July run, then Revert Changes, with backups off: every date tag of every
// file is back as it was, and so are the file dates read at load. Change All Now then has
// nothing to write.
TEST_F(RealRevert, PutsBackEveryDateTagAfterTwoRuns) {
    const QStringList paths = loadShapes();
    std::map<QString, Held> before;
    for (const QString& path : paths)
        before[path] = heldBy(path);

    for (const QString& target : {kJanuary, kJuly}) {
        setAllTargets(target);
        runAndWait();
        ASSERT_TRUE(engine.state().failures.empty()) << resultText().toStdString();
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_NE(heldBy(path), before[path]) << "the runs wrote the file";
    }

    revertAndWait();
    EXPECT_EQ(host.status, QStringLiteral("Status : Dates Reverted"))
        << host.messages.join(u'\n').toStdString();
    for (int row = 0; row < model.rows(); ++row) {
        const QString path = model.cell(row, iFullPath);
        SCOPED_TRACE(path.toStdString());
        const Held after = heldBy(path);
        EXPECT_EQ(after.dates, before[path].dates)
            << differences(before[path].dates, after.dates).toStdString();
        EXPECT_EQ(after.iptc, before[path].iptc);
        EXPECT_EQ(filetimes::modificationTime(path),
                  sqldatetodate(model.cell(row, oModificationDate)).toTime());
    }
    EXPECT_EQ(entries(media.path()).size(), paths.size()) << "no temporary file is left behind";

    // Nothing edited since: no file is rewritten.
    std::map<QString, std::pair<ino_t, QByteArray>> reverted;
    for (const QString& path : paths)
        reverted[path] = {inodeOf(path), readAll(path)};
    const qsizetype calls = writers.calls().size();
    runAndWait();
    EXPECT_TRUE(engine.state().failures.empty()) << resultText().toStdString();
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(inodeOf(path), reverted[path].first);
        EXPECT_EQ(readAll(path), reverted[path].second);
    }
    for (const WriterCall& call : writers.calls().mid(calls))
        EXPECT_TRUE(call.writer == QLatin1String("filedate")) << call.writer.toStdString();
}

// Change All Now with nothing edited, and then with only modification dates changed, leaves
// every file's bytes as they were; a file without an embedded date gets one only when its
// target is set, and setting the target back to the date of the load puts back what the file
// held.
TEST_F(RealRevert, ARunWritesOnlyWhatTheUserChanged) {
    const QStringList paths =
        loadShapes({QStringLiteral("camera.jpg"), QStringLiteral("clip.mov"),
                    QStringLiteral("scan.tif"), QStringLiteral("nothing.jpg")});
    ASSERT_EQ(paths.size(), 4);
    const QString nothing = paths[3];
    ASSERT_EQ(model.cell(2, oexifgood), QStringLiteral("bad"));
    ASSERT_EQ(model.cell(3, oexifgood), QStringLiteral("bad"));
    std::map<QString, std::pair<ino_t, QByteArray>> loaded;
    std::map<QString, QStringList> dates;
    for (const QString& path : paths) {
        loaded[path] = {inodeOf(path), readAll(path)};
        dates[path] = dateTags(path);
    }
    const auto unchanged = [&](const QString& path) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(inodeOf(path), loaded[path].first);
        EXPECT_EQ(readAll(path), loaded[path].second);
    };

    runAndWait();
    EXPECT_TRUE(engine.state().failures.empty()) << resultText().toStdString();
    for (const QString& path : paths)
        unchanged(path);

    const QString modified = QStringLiteral("2022-02-03 04:05:06");
    for (int row = 0; row < model.rows(); ++row)
        model.setCell(row, sModificationDate, modified);
    runAndWait();
    EXPECT_TRUE(engine.state().failures.empty()) << resultText().toStdString();
    for (const QString& path : paths) {
        unchanged(path);
        EXPECT_EQ(filetimes::modificationTime(path), sqldatetodate(modified).toTime());
    }
    EXPECT_TRUE(writers.callsOf(QStringLiteral("exif")).isEmpty());
    EXPECT_TRUE(writers.callsOf(QStringLiteral("snapshot")).isEmpty());

    // The user sets the embedded date of the file that had none.
    model.setCell(3, sExifDate, kJanuary);
    runAndWait();
    EXPECT_TRUE(engine.state().failures.empty()) << resultText().toStdString();
    EXPECT_EQ(tagValue(nothing, QStringLiteral("ExifIFD:DateTimeOriginal")),
              sqldatetodateexiftool(kJanuary));
    for (const QString& path : paths.mid(0, 3))
        unchanged(path);

    // ... and back to the date of the load: the file holds no date again.
    model.setCell(3, sExifDate, model.cell(3, oExifDate));
    runAndWait();
    EXPECT_TRUE(engine.state().failures.empty()) << resultText().toStdString();
    EXPECT_EQ(writers.callsOf(QStringLiteral("restore")).size(), 1);
    EXPECT_EQ(dateTags(nothing), dates[nothing]);
}

// A video date that QuickTime cannot hold is refused, and the file dates are set all the
// same: the row says both and counts as changed in part, not as left alone.
TEST_F(RealRevert, ARefusedVideoDateIsSaidBesideTheFileDatesThatWereSet) {
    const QStringList paths = loadShapes({QStringLiteral("clip.mov")});
    const QStringList dates = dateTags(paths[0]);
    const QString moonLanding = QStringLiteral("1969-07-20 20:17:40");
    setAllTargets(moonLanding);

    runAndWait();

    const RunState& state = engine.state();
    ASSERT_EQ(state.failures.size(), 1u);
    const QString reason = state.failures[0].reason;
    EXPECT_TRUE(state.failures[0].partial);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("The embedded date was not written: MOV files "
                                                 "hold dates only from 1970-01-01")))
        << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QStringLiteral("The file dates were set.")))
        << reason.toStdString();
    EXPECT_FALSE(
        reason.contains(QStringLiteral("the file was left as it was"), Qt::CaseInsensitive))
        << reason.toStdString();
    EXPECT_EQ(progress.thestatus, QStringLiteral("All Done\n\n1 file was changed only in part."));
    EXPECT_EQ(filetimes::modificationTime(paths[0]), sqldatetodate(moonLanding).toTime());
    EXPECT_EQ(dateTags(paths[0]), dates);
}

} // namespace
} // namespace qs::test
