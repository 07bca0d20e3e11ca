// The date snapshot of a file and its restore, with the real exiftool as the oracle.
#include "mediadates/datesnapshot.h"

#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;
using Outcome = WriteResult::Outcome;

namespace {

// Each test gets its own media folder and its own temporary folder, so a test can list either one
// afterwards and find anything that a restore left behind.
class SnapshotRestore : public ::testing::Test {
protected:
    // The body runs after the members are initialised, so hadTmpdir_ and tmpdir_ already hold the
    // old environment and temporary already has its folder when TMPDIR is replaced.
    SnapshotRestore() {
        app.linkRealExiftool();
        // The files that carry a snapshot to exiftool go to the system's temporary folder.
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    }
    // The environment belongs to the whole process, so without this step later tests would inherit
    // a TMPDIR naming a folder that is deleted with the fixture. The body runs before the members
    // are destroyed, so TMPDIR stops naming the folder before it goes.
    ~SnapshotRestore() override {
        if (hadTmpdir_)
            qputenv("TMPDIR", tmpdir_);
        else
            qunsetenv("TMPDIR");
    }

    AppFolder app;
    QTemporaryDir media;
    // qgetenv returns an empty array both for an unset variable and for one set to nothing; this
    // flag tells the two apart when the destructor restores it.
    bool hadTmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
    QByteArray tmpdir_ = qgetenv("TMPDIR");
    QTemporaryDir temporary;
};

TEST_F(SnapshotRestore, PutsBackWhatTheFileHeldAndRewritesNothingThatHoldsItStill) {
    const QString photo =
        makeImage(media.path(), QStringLiteral("camera shot.jpg"), QSize(568, 190));
    // Values that a careless restore would lose: a sub-second with a leading zero, zones in three
    // groups, and a toolkit stamp that is not exiftool's own. The value "new" makes exiftool
    // compute the digest of the IPTC block as it now stands.
    writeTags(photo, {QStringLiteral("-ExifIFD:DateTimeOriginal=2019:05:06 07:08:09"),
                      QStringLiteral("-IFD0:ModifyDate=2020:01:02 03:04:05"),
                      QStringLiteral("-ExifIFD:OffsetTimeOriginal=+02:00"),
                      QStringLiteral("-ExifIFD:SubSecTimeOriginal=050"),
                      QStringLiteral("-IPTC:DateCreated=2019:05:06"),
                      QStringLiteral("-IPTC:TimeCreated=07:08:09+02:00"),
                      QStringLiteral("-Photoshop:IPTCDigest=new"),
                      QStringLiteral("-XMP-photoshop:DateCreated=2019:05:06 07:08:09+02:00"),
                      QStringLiteral("-XMP-x:XMPToolkit=Camera Firmware 1.1")});
    const QStringList before = dateTags(photo);
    const QByteArray iptc = exiftool({QStringLiteral("-b"), QStringLiteral("-IPTC"), photo});
    // Without a block here, the later byte comparisons would pass by matching empty with empty.
    ASSERT_FALSE(iptc.isEmpty());

    const SnapshotResult taken = takedatesnapshot(photo);
    ASSERT_TRUE(taken.snapshot) << taken.why.toStdString();
    const DateSnapshot& snapshot = *taken.snapshot;
    EXPECT_EQ(snapshot.tags.value(QStringLiteral("IFD0:ModifyDate")).toString(),
              QStringLiteral("2020:01:02 03:04:05"));
    // The fraction has to stay text: read as a number, 050 would become 50, which as a fraction of
    // a second is .50 instead of .050.
    EXPECT_EQ(snapshot.tags.value(QStringLiteral("ExifIFD:SubSecTimeOriginal")).toString(),
              QStringLiteral("050"));
    // System tags come from the file system and Composite tags are computed by exiftool from
    // others, so neither is a stored value to put back.
    for (auto it = snapshot.tags.begin(); it != snapshot.tags.end(); ++it)
        EXPECT_FALSE(it.key().startsWith(QStringLiteral("System:")) ||
                     it.key().startsWith(QStringLiteral("Composite:")))
            << it.key().toStdString();
    EXPECT_EQ(snapshot.iptc, iptc);
    EXPECT_FALSE(snapshot.iptcDigest.isEmpty());
    EXPECT_EQ(snapshot.xmpToolkit, QStringLiteral("Camera Firmware 1.1"));

    // Nothing to put back: the file is not rewritten.
    const ino_t unchanged = inodeOf(photo);
    // A restore with nothing to do still reports Written, so the outcome alone cannot show that
    // the file was left alone. Replacing the file with a new one would change its inode.
    RestoreResult restored = restoredatesnapshot(photo, snapshot, 1);
    EXPECT_EQ(restored.outcome, Outcome::Written) << restored.detail.toStdString();
    EXPECT_EQ(inodeOf(photo), unchanged);

    // What a write that removes every date and adds its own did, twice, is undone.
    for (const char* date : {"2021:01:04 10:11:12", "2021:07:04 10:11:12"})
        writeTags(photo, {QStringLiteral("-time:all="), QStringLiteral("-alldates=") + date,
                          QStringLiteral("-XMP-xmp:CreateDate=") + date,
                          QStringLiteral("-IPTC:DateCreated=2021:01:04")});
    // Proves that the two writes did change the dates; otherwise the restore below could succeed
    // by doing nothing.
    ASSERT_NE(dateTags(photo), before);
    restored = restoredatesnapshot(photo, snapshot, 1);
    EXPECT_EQ(restored.outcome, Outcome::Written) << restored.detail.toStdString();
    EXPECT_TRUE(restored.notPutBack.isEmpty()) << restored.notPutBack.join(u' ').toStdString();
    EXPECT_EQ(dateTags(photo), before);
    // Stricter than comparing tags: the whole block must return byte for byte, including its order
    // and any fields that are not dates.
    EXPECT_EQ(exiftool({QStringLiteral("-b"), QStringLiteral("-IPTC"), photo}), iptc);
    EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("camera shot.jpg")})
        << "no copy is left beside the file";
    EXPECT_TRUE(entries(temporary.path()).isEmpty()) << "the snapshot's files are removed";
}

// Another program's edit of the IPTC block between a write and its revert (a caption changed,
// a block added) stays: only the dates go back.
TEST_F(SnapshotRestore, KeepsWhatAnotherProgramChangedInTheIptcBlockSince) {
    const QString captioned = makeImage(media.path(), QStringLiteral("captioned.jpg"));
    writeTags(captioned, {QStringLiteral("-IPTC:Caption-Abstract=Harbour at dawn"),
                          QStringLiteral("-IPTC:DateCreated=2019:05:06"),
                          QStringLiteral("-IPTC:TimeCreated=07:08:09+02:00"),
                          QStringLiteral("-ExifIFD:DateTimeOriginal=2019:05:06 07:08:09")});
    // This file has no IPTC tags written before the snapshot, so the block is first added by the
    // writes in the loop.
    const QString bare = makeImage(media.path(), QStringLiteral("bare.jpg"));
    writeTags(bare, {QStringLiteral("-ExifIFD:DateTimeOriginal=2019:05:06 07:08:09")});
    for (const QString& photo : {captioned, bare}) {
        SCOPED_TRACE(photo.toStdString());
        const QStringList before = dateTags(photo);
        const SnapshotResult taken = takedatesnapshot(photo);
        ASSERT_TRUE(taken.snapshot) << taken.why.toStdString();
        writeTags(photo, {QStringLiteral("-alldates=2021:01:04 10:11:12"),
                          QStringLiteral("-IPTC:DateCreated=2021:01:04")});
        // A separate write after the dated one, so the block matches neither the snapshot nor what
        // the first write left. Putting the old block back whole would lose this caption, and for
        // bare.jpg so would removing the block.
        writeTags(photo, {QStringLiteral("-IPTC:Caption-Abstract=Edited later")});

        const RestoreResult restored = restoredatesnapshot(photo, *taken.snapshot, 1);
        EXPECT_EQ(restored.outcome, Outcome::Written) << restored.detail.toStdString();
        EXPECT_TRUE(restored.notPutBack.isEmpty()) << restored.notPutBack.join(u' ').toStdString();
        // For bare.jpg this also means that the IPTC date added above is gone again, although the
        // block stays to hold the caption.
        EXPECT_EQ(dateTags(photo), before);
        EXPECT_EQ(tagValue(photo, QStringLiteral("IPTC:Caption-Abstract")),
                  QStringLiteral("Edited later"));
    }
}

// RIFF files are read by exiftool and never written: a snapshot that differs from what such
// a file holds cannot be put back, and the result names the tags.
TEST_F(SnapshotRestore, NamesTheTagsThatAFormatExiftoolCannotWriteKeeps) {
    // Makes a one-second clip of ten frames, with the year as its only date metadata passed to
    // ffmpeg; exiftool reports it as RIFF:DateCreated.
    const auto avi = [&](const QString& name, const char* year) {
        const QString path = media.filePath(name);
        runTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc=duration=1:size=190x568:rate=10"), QStringLiteral("-c:v"),
                 QStringLiteral("mpeg4"), QStringLiteral("-metadata"),
                 QStringLiteral("date=") + QLatin1String(year), path});
        return path;
    };
    // Since exiftool cannot change the date of an AVI, two clips made alike stand for one file at
    // two times: the snapshot holds 2019 and the file to restore holds 2020.
    const QString earlier = avi(QStringLiteral("earlier.avi"), "2019");
    const QString later = avi(QStringLiteral("later.avi"), "2020");
    const SnapshotResult taken = takedatesnapshot(earlier);
    ASSERT_TRUE(taken.snapshot) << taken.why.toStdString();
    const QByteArray bytes = readAll(later);

    const RestoreResult restored = restoredatesnapshot(later, *taken.snapshot, 2);
    EXPECT_EQ(restored.outcome, Outcome::Failed);
    EXPECT_EQ(restored.notPutBack, QStringList{QStringLiteral("RIFF:DateCreated")});
    EXPECT_TRUE(restored.detail.contains(QStringLiteral("Can't write RIFF files")))
        << restored.detail.toStdString();
    // A failed restore must leave the file's bytes as they were, and no half-made copy beside it.
    EXPECT_EQ(readAll(later), bytes);
    EXPECT_EQ(entries(media.path()),
              (QStringList{QStringLiteral("earlier.avi"), QStringLiteral("later.avi")}));
}

TEST_F(SnapshotRestore, RefusesWhatItMayNotWriteOrCannotRead) {
    // A name that starts with a dash would look like an option if it reached a command line
    // without its folder.
    const QString photo = makeImage(media.path(), QStringLiteral("-locked.jpg"));
    writeTags(photo, {QStringLiteral("-alldates=2019:05:06 07:08:09")});
    const SnapshotResult taken = takedatesnapshot(photo);
    ASSERT_TRUE(taken.snapshot) << taken.why.toStdString();
    // The dates must differ from the snapshot, or the restore would find nothing to put back and
    // report Written even for a file it may not write.
    writeTags(photo, {QStringLiteral("-alldates=2021:01:04 10:11:12")});
    const QByteArray bytes = readAll(photo);

    setMode(photo, 0444);
    RestoreResult restored = restoredatesnapshot(photo, *taken.snapshot, 1);
    EXPECT_EQ(restored.outcome, Outcome::Failed);
    EXPECT_TRUE(restored.detail.startsWith(QStringLiteral("The file cannot be written")))
        << restored.detail.toStdString();
    EXPECT_EQ(readAll(photo), bytes);

    // A file that exiftool cannot read has no snapshot, and says why.
    const QString empty = media.filePath(QStringLiteral("empty.jpg"));
    // A file of zero bytes exists and can be opened, so the refusal comes from exiftool's reading
    // and its reason is passed on in why.
    writeAll(empty, QByteArray());
    const SnapshotResult none = takedatesnapshot(empty);
    EXPECT_FALSE(none.snapshot);
    EXPECT_EQ(none.why, QStringLiteral("exiftool could not read the file: File is empty"));

    // Without exiftool nothing is read or put back.
    setMode(photo, 0644);
    // The photo is writable again by now, so the missing program is the only obstacle left. The
    // snapshot taken earlier is still held in memory and can be handed to the restore.
    QFile::remove(app.exiftool());
    EXPECT_FALSE(takedatesnapshot(photo).snapshot);
    restored = restoredatesnapshot(photo, *taken.snapshot, 1);
    // Skipped, unlike the Failed of the locked file: here no attempt could be made at all.
    EXPECT_EQ(restored.outcome, Outcome::Skipped);
    EXPECT_EQ(readAll(photo), bytes);
}

} // namespace
