// The writers under kills, leftovers, named pipes, read-only files, links and tools that do
// not do what was asked.
#include "mediadates/datereader.h"
#include "mediadates/exifwriter.h"
#include "mediadates/mediacheck.h"
#include "platform/imagedestination.h"
#include "platform/imagesource.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"
#include "tests/support/understrace.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace qs;
using namespace qs::test;
using Outcome = WriteResult::Outcome;

namespace {
// The date that nearly all writes here ask for. It differs from kOld in every part, so one tag
// read tells whether a photo is still old or already written.
const QString kDate = QStringLiteral("2021:05:04 13:00:07");
const QString kOld = QStringLiteral("2001:02:03 04:05:06");

// Gives each test its own media folder for the photos, apart from the application folder, so a
// listing of media shows what a write left beside them.
class WriteFaults : public ::testing::Test {
protected:
    QTemporaryDir media;
    AppFolder app;

    QString file(const QString& name) const { return media.filePath(name); }

    // Makes a photo whose state can be judged after a write: the old date shows whether the write
    // happened, and the title shows whether other metadata survived it.
    QString taggedJpeg(const QString& name) const {
        const QString path = makeImage(media.path(), name, QSize(640, 480));
        writeTags(path,
                  {QStringLiteral("-alldates=") + kOld, QStringLiteral("-XMP-dc:Title=Harbour")});
        return path;
    }
};

// Kills every exiftool that this process started (kept or one-shot); how many it found.
int killOurExiftools() {
    // Looks only at direct children of this process, so an exiftool started by another test binary
    // running at the same time is left alone.
    int killed = 0;
    // Process folders in /proc are named by their pid; toInt() fails for the other names, such as
    // "sys", and those are passed over.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        // The process name stands in parentheses and may itself hold spaces or a closing one, so
        // splitting starts after the last one. From "812 (perl) S 640 ..." the fields become "S",
        // "640", and so on, which puts the parent's pid at index 1.
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // A process can end between the listing and this read. An empty text gives fewer than two
        // fields and is skipped here, before fields[1] is touched.
        if (fields.size() < 2 || fields[1].toInt() != ::getpid())
            continue;
        // exiftool is a Perl script, so the process may carry the interpreter's name. The command
        // line also holds the script's path, which is why that is searched.
        if (readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("exiftool")) {
            ::kill(pid, SIGKILL);
            ++killed;
        }
    }
    return killed;
}
} // namespace

// Ten rounds alternate between photo and clip, and each kills the tool at a different moment of
// the write. The application itself lives on, so unlike in the tests of killed writes below, no
// leftover is accepted even right after the kill.
TEST_F(WriteFaults, AKilledExiftoolLeavesEachPhotoOldOrNewAndNothingElse) {
    app.linkRealExiftool();
    // The fixed seed repeats the same series of delays in every run. Where in the write a kill
    // lands still depends on the machine's speed.
    std::mt19937 random(20261221);
    const QString photo = taggedJpeg(QStringLiteral("photo.jpg"));
    const QString clip = makeVideo(media.path(), QStringLiteral("clip.mp4"));
    for (int round = 0; round < 10; ++round) {
        // The XMP route's kept process, and the one-shot run of the video list.
        const QString path = round % 2 ? clip : photo;
        SCOPED_TRACE(QStringLiteral("round %1 %2").arg(round).arg(path).toStdString());
        // The write needs a thread of its own so that this one can kill the tool meanwhile. The
        // lambda refers to this round's path, which is fine because get() below waits for the
        // write before the round ends.
        auto write = std::async(std::launch::async,
                                [&] { return updateexiftooldatenonstore(path, kDate, 1); });
        // Waits 0 to 119 ms, so a kill can come before the tool has started, during its work or
        // after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
        killOurExiftools();
        const ExifWriteResult result = write.get();
        ASSERT_TRUE(QFileInfo(path).isFile());
        const QString now = tagValue(path, QStringLiteral("DateTimeOriginal"));
        // Only the photo's content is checked. For the clip, the round asks that the file is still
        // there and that nothing was left beside it.
        if (path == photo) {
            EXPECT_TRUE(imagesource::hasFirstImage(path, imagesource::Decode::Full));
            EXPECT_TRUE(now == kOld || now == kDate) << now.toStdString();
            EXPECT_EQ(tagValue(path, QStringLiteral("XMP-dc:Title")), QStringLiteral("Harbour"));
        }
        // A write reported as done holds the date.
        if (result.written() && path == photo) {
            // The check goes one way only: a write that reports a failure may leave either date,
            // which the check above allows.
            EXPECT_EQ(now, kDate);
        }
        EXPECT_EQ(entries(media.path()),
                  (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("photo.jpg")}));
        // Puts the old date back, without which a later round could not tell a finished write from
        // one that never took place.
        writeTags(path, {QStringLiteral("-alldates=") + kOld});
    }
}

TEST_F(WriteFaults, LeftoversOfAKilledWriteGoAtTheNextWriteButLiveOnesAndTheUsersStay) {
    app.linkRealExiftool();
    const QString photo = taggedJpeg(QStringLiteral("photo.jpg"));
    // Builds a marker file's content: the heading on the first line, then the names of the files
    // that the folder may hold, one to a line.
    const auto marker = [](const char* names) {
        return QByteArray(imagedestination::kTemporaryFolderMarkerHeading) + '\n' + names;
    };
    // One planted folder: what its marker says, which files lie in it, and whether the sweep has
    // to take it.
    struct Case {
        const char* folder;
        QByteArray marker; // none when empty
        QStringList files;
        bool removed;
    };
    // Only the first folder has both a genuine marker and no file beyond those it names. The
    // second has no marker, the third holds a notes.txt that its marker does not list, and the
    // fourth has a marker file with foreign text. One mismatch is enough to keep a folder.
    const Case cases[] = {
        // What a write killed with its application leaves: a complete copy in its folder.
        {".qs-ptemp2.Ab12Cd", marker("ptemp2.heic\n"), {QStringLiteral("ptemp2.heic")}, true},
        // A user's folders that only look like ours.
        {".qs-photos.summer", {}, {QStringLiteral("notes.txt"), QStringLiteral("keep.jpg")}, false},
        {".qs-ptemp4.Zz99Yy",
         marker("ptemp4.jpg\n"),
         {QStringLiteral("ptemp4.jpg"), QStringLiteral("notes.txt")},
         false},
        {".qs-ptemp5.Qq11Ww", "my own notes\n", {QStringLiteral("keep.jpg")}, false},
    };
    for (const Case& c : cases) {
        const QString folder = file(QString::fromLatin1(c.folder));
        QDir().mkdir(folder);
        // The summer folder's case has an empty marker, so no marker file is written there at all.
        if (!c.marker.isEmpty())
            writeAll(folder + u'/' + QString::fromLatin1(imagedestination::kTemporaryFolderMarker),
                     c.marker);
        // The HEIC has to be a real image, since it plays the complete copy of a killed write. For
        // the other files any text will do, as only their presence is checked later.
        for (const QString& name : c.files)
            if (name.endsWith(QStringLiteral(".heic")))
                ASSERT_TRUE(QFileInfo(makeHeic(folder, name)).isFile());
            else
                writeAll(folder + u'/' + name, "the user's own");
    }
    // A write that is still going on in another worker.
    const QString other = taggedJpeg(QStringLiteral("other.jpg"));
    // Stays in scope to the end of the test, so its folder is in use while the write below runs.
    // The planted folders come first, because making a copy is what clears a folder of leftovers.
    imagedestination::TemporaryCopy live(other, QStringLiteral("ptemp3"));

    const ExifWriteResult result = updateexiftooldatenonstore(photo, kDate, 1);
    EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = file(QString::fromLatin1(c.folder));
        // A folder goes or stays as a whole. The files are checked one by one below, so a kept
        // folder that lost just the file named in its marker, such as ptemp4.jpg, would fail too.
        EXPECT_EQ(QFileInfo::exists(folder), !c.removed);
        for (const QString& name : c.files)
            EXPECT_EQ(QFileInfo::exists(folder + u'/' + name), !c.removed) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(QFileInfo(live.path()).path()).isDir());
}

// What a killed write leaves is swept once a round: at the first write into the folder (of the
// process, or of the next run), not at every write.
TEST_F(WriteFaults, LeftoversAreSweptAtTheFirstWriteOfEachRound) {
    app.linkRealExiftool();
    const QString photo = taggedJpeg(QStringLiteral("photo.jpg"));
    // Plants a leftover that meets the conditions for removal: marker, listed name and nothing
    // else. The folder name is the same at each call, so the path from the first call also serves
    // for the second.
    const auto plantLeftover = [&] {
        const QString folder = file(QStringLiteral(".qs-ptemp2.Ab12Cd"));
        QDir().mkdir(folder);
        writeAll(folder + u'/' + QString::fromLatin1(imagedestination::kTemporaryFolderMarker),
                 QByteArray(imagedestination::kTemporaryFolderMarkerHeading) + "\nptemp2.jpg\n");
        writeAll(folder + QStringLiteral("/ptemp2.jpg"), readAll(photo));
        return folder;
    };
    const QString leftover = plantLeftover();
    ASSERT_TRUE(updateexiftooldatenonstore(photo, kDate, 1).written());
    EXPECT_FALSE(QFileInfo::exists(leftover)) << "the first write of the round sweeps";

    // The date alternates between the writes of this test, so that each has something to change in
    // the photo.
    plantLeftover();
    ASSERT_TRUE(updateexiftooldatenonstore(photo, kOld, 1).written());
    EXPECT_TRUE(QFileInfo::exists(leftover)) << "a later write of the round does not";

    // Opens a new round within this process, which stands in for the start of the next run.
    imagedestination::startSweepRound();
    ASSERT_TRUE(updateexiftooldatenonstore(photo, kDate, 1).written());
    EXPECT_FALSE(QFileInfo::exists(leftover)) << "the next round's first write sweeps again";
    EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("photo.jpg")});
}

// A write killed at either flush leaves the photo whole, old or new, and one folder of ours
// that the next round's first write into the folder removes: killed at the copy's flush, the
// copy waits there beside the old photo; killed at the folder's flush after the exchange, the
// old photo waits there under the copy's name.
TEST_F(WriteFaults, AWriteKilledAtEitherFlushLeavesNothingTheNextRoundKeeps) {
    app.linkRealExiftool();
    // This test runs in two roles. The outer process prepares the photos and starts the same test
    // again under strace; that child comes in here, makes one write to the photo named in its
    // environment and is killed on the way.
    if (underStrace()) {
        // As a run's worker writes: the old photo is left to a removal of its own.
        imagedestination::DeferredRemoval removal;
        // Declared after the removal and so destroyed before it: the thread stops using the
        // removal before that goes away.
        const imagedestination::DeferredRemoval::Use use(removal);
        updateexiftooldatenonstore(qEnvironmentVariable("QS_KILLED_PHOTO"), kDate, 1);
        return;
    }
    struct Case {
        const char* when; // the flush that is killed
        QString date;     // what the photo holds afterwards
        bool oldLeft;     // whether the old photo, not the copy, waits in the folder
    };
    // The number counts the child's fsync calls. Killed at the first, the exchange has not
    // happened and the photo is still old; killed at the second, the new photo is in place and the
    // old one waits in the folder.
    for (const Case& c : {Case{"1", kOld, false}, Case{"2", kDate, true}}) {
        SCOPED_TRACE(std::string("killed at flush ") + c.when);
        const QString photo = taggedJpeg(QStringLiteral("photo.jpg"));
        const QString other = taggedJpeg(QStringLiteral("other.jpg"));
        // Keeps the old photo's bytes, so that the file found waiting after the second kill can be
        // compared exactly and not just by its date.
        const QByteArray old = readAll(photo);
        // This process sweeps the folder at its first write of the round; the killed one
        // writes afterwards.
        imagedestination::startSweepRound();
        // Uses up this round's sweep for the folder. Without it, the write to the other photo
        // after the kill would be the first of its round and would remove the folder that is to be
        // looked at.
        ASSERT_TRUE(updateexiftooldatenonstore(other, kDate, 1).written());
        QTemporaryDir scratch;
        // strace follows only fsync and sends SIGKILL when the call with the given number is
        // reached. The signal cannot be caught, so no destructor or cleanup runs in the child.
        const StraceRun killed = runUnderStrace(
            {QStringLiteral("-e"), QStringLiteral("trace=fsync"), QStringLiteral("-e"),
             QStringLiteral("inject=fsync:signal=SIGKILL:when=") + QLatin1String(c.when)},
            scratch.filePath(QStringLiteral("strace.log")),
            scratch.filePath(QStringLiteral("child")),
            {{QStringLiteral("QS_KILLED_PHOTO"), photo}});
        ASSERT_TRUE(killed.started);
        // A child that passes its test got through the write alive, and what follows would then
        // prove nothing about a killed one.
        ASSERT_FALSE(killed.passed) << "the write was not killed";
        EXPECT_EQ(tagValue(photo, QStringLiteral("DateTimeOriginal")), c.date);
        EXPECT_TRUE(imagesource::hasFirstImage(photo, imagesource::Decode::Full));
        QStringList left = entries(media.path());
        // With both photos taken off the list, exactly one name may remain: the killed write's
        // folder. The assertion on the size also guards left[0] below.
        left.removeAll(QStringLiteral("photo.jpg"));
        left.removeAll(QStringLiteral("other.jpg"));
        ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
        const QString folder = file(left[0]);
        EXPECT_TRUE(imagedestination::isTemporaryFolder(folder));
        // The child wrote as worker 1, which gives ptemp1, and the copy keeps the photo's suffix.
        const QString waiting = folder + QStringLiteral("/ptemp1.jpg");
        if (c.oldLeft)
            EXPECT_EQ(readAll(waiting), old);
        else
            EXPECT_EQ(tagValue(waiting, QStringLiteral("DateTimeOriginal")), kDate);

        // Second write of the round begun before the kill, so it has to leave the folder standing.
        ASSERT_TRUE(updateexiftooldatenonstore(other, kOld, 1).written());
        EXPECT_TRUE(QFileInfo::exists(folder)) << "swept once a round, not at every write";
        imagedestination::startSweepRound();
        ASSERT_TRUE(updateexiftooldatenonstore(other, kDate, 1).written());
        EXPECT_EQ(entries(media.path()),
                  (QStringList{QStringLiteral("other.jpg"), QStringLiteral("photo.jpg")}));
        // Both photos go, so that the next case starts from new files with the old date.
        QFile::remove(photo);
        QFile::remove(other);
    }
}

// The old photos of writes on four threads go on the removal's own thread, each until then in
// its write's folder; when the removal goes, it has removed all of them, and its thread ends.
class DeferredRemovals : public WriteFaults {};

// The inner block sets the lifetime of the removal. Leaving it runs the destructor, which has to
// finish the outstanding removals, so the listing after the block needs no waiting.
TEST_F(DeferredRemovals, OldFilesGoOffTheWritersPathAndAllBeforeTheRemovalEnds) {
    app.linkRealExiftool();
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos << taggedJpeg(QStringLiteral("photo %1.jpg").arg(i));
    {
        imagedestination::DeferredRemoval removal;
        std::vector<std::thread> writers;
        // Counted from four threads at once, hence atomic. Four writers with three dates each make
        // twelve successful writes.
        std::atomic<int> written{0};
        for (int i = 0; i < 4; ++i)
            writers.emplace_back([&, i] {
                // The binding belongs to the thread that makes it. Each writer therefore needs its
                // own, and the main thread, which made none, sees a null current() after the
                // writers have ended.
                const imagedestination::DeferredRemoval::Use use(removal);
                EXPECT_EQ(imagedestination::DeferredRemoval::current(), &removal);
                // The last date is kDate, so this is what the photos must hold at the end. The
                // writes alternate, so each replaces a photo and leaves an old one to remove.
                for (const QString& date : {kDate, kOld, kDate})
                    written += updateexiftooldatenonstore(photos[i], date, i + 1).written();
            });
        for (std::thread& writer : writers)
            writer.join();
        EXPECT_EQ(written.load(), 12);
        EXPECT_EQ(imagedestination::DeferredRemoval::current(), nullptr);
    }
    // The expected names are the full paths with the folder cut off; any temporary folder still
    // there would be an extra entry.
    EXPECT_EQ(entries(media.path()), QStringList(photos).replaceInStrings(media.path() + u'/', ""));
    for (const QString& photo : photos) {
        EXPECT_EQ(tagValue(photo, QStringLiteral("DateTimeOriginal")), kDate);
        EXPECT_TRUE(imagesource::hasFirstImage(photo, imagesource::Decode::Full));
    }
}

TEST_F(WriteFaults, WritesStartingAtOnceInOneFolderNeverTakeEachOthersFolder) {
    // Each new copy first clears the folder of leftovers; one made a moment earlier by
    // another worker and not yet locked must not count as one.
    const QString photo = taggedJpeg(QStringLiteral("photo.jpg"));
    // Counts copies whose folder had vanished by the time the constructor returned. The threads
    // only add to it, and the main thread checks it once they have ended.
    std::atomic<int> lost{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 8; ++worker)
        workers.emplace_back([&, worker] {
            // Eight workers with 150 copies each give 1200 chances for a sweep to meet a folder
            // that another worker has just made.
            for (int i = 0; i < 150; ++i) {
                // Every copy sweeps the folder, as the first of a round does.
                imagedestination::startSweepRound();
                imagedestination::TemporaryCopy copy(photo,
                                                     QStringLiteral("ptemp%1").arg(worker + 1));
                // path() names the copy inside its folder, so the folder itself is one level up.
                // The copy goes out of scope at the end of each pass and takes its folder along,
                // which the final listing confirms.
                if (!QFileInfo(QFileInfo(copy.path()).path()).isDir())
                    ++lost;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("photo.jpg")});
}

TEST_F(WriteFaults, NamedPipesAreNeverOpened) {
    app.linkRealExiftool();
    const QString pipe = file(QStringLiteral("x.jpg"));
    // Opening a pipe for reading blocks until someone opens it for writing, and here nobody does.
    // A reader that opened it would hang, not fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // The reads run on another thread, so that a hang shows as a timeout here and does not stop
    // the whole test program.
    auto reads = std::async(std::launch::async, [&] {
        const bool good = ispicgood(pipe) || ispicgood(pipe, imagesource::Decode::Full);
        const filedates dates = getfiledate(pipe, QStringLiteral("pic"));
        const filedates video = getfiledate(pipe, QStringLiteral("mov"));
        return !good && dates.exiftest == QStringLiteral("bad") &&
               video.exiftest == QStringLiteral("bad");
    });
    // The future of std::async waits in its destructor for the thread to end. Leaving the test
    // with the reader still blocked would therefore hang after all, unless the pipe gets a writer
    // first.
    if (reads.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked reader go, so that the test can end.
        writeAll(pipe, "x");
        FAIL() << "a reader waits on a named pipe";
    }
    EXPECT_TRUE(reads.get());
}

TEST_F(WriteFaults, AFileTheUserMayNotWriteIsRefusedOnEveryRoute) {
    // The system does not hold root to a file's permission bits, so the refusal is tested as an
    // ordinary user. Root has a test of its own further down.
    if (!continueUnprivileged())
        return;
    app.linkRealExiftool();
    // JPEG, HEIC and PNG, because the formats are written in different ways and each way has to
    // refuse by itself.
    const QStringList paths{taggedJpeg(QStringLiteral("photo.jpg")),
                            makeHeic(media.path(), QStringLiteral("photo.heic")),
                            makeImage(media.path(), QStringLiteral("scan.png"))};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Set only after the files are complete, since making and tagging them needs write access.
        setMode(path, 0444);
        const QByteArray before = readAll(path);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_TRUE(result.detail.contains(QStringLiteral("Permission denied")))
            << result.detail.toStdString();
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(modeOf(path), mode_t(0444));
    }
}

// A write puts a new file in the old one's place, and a new file would belong to whoever runs the
// application. Giving the file to another user first makes a lost owner visible.
TEST_F(WriteFaults, AWriteKeepsOwnerGroupAndPermissions) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    app.linkRealExiftool();
    const QStringList paths{taggedJpeg(QStringLiteral("photo.jpg")),
                            makeHeic(media.path(), QStringLiteral("photo.heic")),
                            makeImage(media.path(), QStringLiteral("scan.png"))};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray native = QFile::encodeName(path);
        ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
        // Others may read but the group may not, a combination that usual defaults for new files
        // do not give. A mode that was not carried over would therefore show.
        setMode(path, 0604);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(native.constData(), &info), 0);
        EXPECT_EQ(info.st_uid, uid_t(65534));
        EXPECT_EQ(info.st_gid, gid_t(65534));
        // st_mode also holds the file type; the mask leaves the permission bits together with the
        // set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode_t(0604));
    }
}

TEST_F(WriteFaults, ALinkStaysALinkAndItsTargetGetsTheDate) {
    app.linkRealExiftool();
    // The targets lie in a folder of their own, so that a link and its target never share one. A
    // write that replaced the name it was given would put a plain file where the link was.
    QDir().mkdir(file(QStringLiteral("photos")));
    const QStringList targets{
        makeImage(file(QStringLiteral("photos")), QStringLiteral("photo.jpg")),
        makeHeic(file(QStringLiteral("photos")), QStringLiteral("photo.heic")),
        makeImage(file(QStringLiteral("photos")), QStringLiteral("scan.png"))};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // The link takes over the target's suffix, as in link.heic, so that its name stands for
        // the same format.
        const QString link = file(QStringLiteral("link.") + QFileInfo(target).suffix());
        ASSERT_TRUE(QFile::link(target, link));
        const ExifWriteResult result = updateexiftooldatenonstore(link, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_EQ(tagValue(target, QStringLiteral("ExifIFD:DateTimeOriginal")), kDate);
    }
    // The temporary files of the writes must be gone from the targets' folder too.
    EXPECT_EQ(entries(file(QStringLiteral("photos"))),
              (QStringList{QStringLiteral("photo.heic"), QStringLiteral("photo.jpg"),
                           QStringLiteral("scan.png")}));
}

TEST_F(WriteFaults, ResultsSayWhatTheToolDid) {
    // A PNG named .jpg has no packet for the toolkit: nothing is written into it.
    app.linkRealExiftool();
    const QString png = file(QStringLiteral("shot.jpg"));
    // The file is made under its true suffix, which decides the format, and renamed afterwards;
    // its bytes remain those of a PNG.
    QFile::rename(makeImage(media.path(), QStringLiteral("shot.png")), png);
    const QByteArray before = readAll(png);
    const ExifWriteResult skipped = updateexiftooldatenonstore(png, kDate, 1);
    // Skipped is kept apart from Failed: the file was left alone on purpose, and no tool broke
    // down.
    EXPECT_EQ(skipped.outcome, Outcome::Skipped) << skipped.detail.toStdString();
    EXPECT_EQ(readAll(png), before);

    // A run that reports the file unchanged, or makes no copy, is no success; its own
    // message goes into the result.
    const char* bodies[] = {
        "echo '    1 image files unchanged'",
        "echo 'Error: Not a valid JPG' >&2; echo '    0 image files created'",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // Replaces exiftool by a script that only prints the given text. It never makes a copy, so
        // the original has to stay as it is whatever the output says.
        app.installStandInExiftool(QString::fromLatin1(body));
        writeAll(file(QStringLiteral("x.cr2")), "stand-in raw photo");
        const ExifWriteResult result =
            updateexiftooldatenonstore(file(QStringLiteral("x.cr2")), kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        // Either message will do, as the loop runs both scripts through the same check; the trace
        // names the script that was running.
        EXPECT_TRUE(result.detail.contains(QStringLiteral("unchanged")) ||
                    result.detail.contains(QStringLiteral("Not a valid JPG")))
            << result.detail.toStdString();
        EXPECT_EQ(readAll(file(QStringLiteral("x.cr2"))), QByteArray("stand-in raw photo"));
    }
}

TEST_F(WriteFaults, DamagedJpegsThatCannotBeWrittenStayByteForByteTheSame) {
    app.linkRealExiftool();
    const QByteArray whole = readAll(taggedJpeg(QStringLiteral("whole.jpg")));
    // Qt's JPEG begins with its JFIF segment; exiftool put the Exif block right after it.
    const qsizetype app0 = whole.indexOf("\xff\xe0");
    const qsizetype app1 = whole.indexOf("\xff\xe1");
    // A JPEG starts with a two-byte marker, so the first segment begins at offset 2. The offsets
    // of the damage below are counted from these two positions, so the layout is checked before it
    // is used.
    ASSERT_EQ(app0, 2);
    ASSERT_GT(app1, app0);
    // The length is stored high byte first and counts its own two bytes but not the marker. Bytes
    // 0x01 0x2c give 300, and the segment ends at app1 + 2 + 300. The casts are needed because
    // char may be signed.
    const int app1Length = (uchar(whole[app1 + 2]) << 8) | uchar(whole[app1 + 3]);
    // Changes a single byte in a fresh copy, so the damages do not add up and the size stays the
    // same.
    const auto damaged = [&](qsizetype at, char to) {
        QByteArray bytes = whole;
        bytes[at] = to;
        return bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each of them the XMP toolkit, opened for update, grows to where its broken lengths
    // point; exiftool refuses them all.
    const Case cases[] = {
        {"cut in the JFIF segment.jpg", whole.left(app0 + 9)},
        {"cut in the Exif header.jpg", whole.left(app1 + 5)},
        {"cut after the Exif block.jpg", whole.left(app1 + 2 + app1Length + 7)},
        {"flipped JFIF length.jpg", damaged(app0 + 2, char(0xff))},
        {"Exif length too short.jpg", damaged(app1 + 3, char(uchar(whole[app1 + 3]) ^ 0x80))},
        {"Exif length too long.jpg", damaged(app1 + 2, char(0x10))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        writeAll(path, c.bytes);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Failed) << result.detail.toStdString();
        const QByteArray now = readAll(path);
        // Compared inside EXPECT_TRUE, so that a failure prints the two sizes and not the whole
        // binary content.
        EXPECT_TRUE(now == c.bytes) << c.bytes.size() << " bytes became " << now.size();
    }
    // The six damaged files and whole.jpg, from which they were made, give seven entries.
    EXPECT_EQ(entries(media.path()).size(), qsizetype(std::size(cases)) + 1)
        << "no copy or folder is left";
}

namespace {
// The photo, HEIC, tool-route photo and video of one folder, one for each route.
QStringList oneFileOfEachRoute(const WriteFaults& test, const QString& folder) {
    (void)test;
    // Only the JPEG is given an old date; the other three stay as their helpers make them.
    const QString photo = makeImage(folder, QStringLiteral("photo.jpg"), QSize(568, 190));
    writeTags(photo, {QStringLiteral("-alldates=") + kOld});
    return {photo, makeHeic(folder, QStringLiteral("photo.heic")),
            makeImage(folder, QStringLiteral("scan.png"), QSize(190, 568)),
            makeVideo(folder, QStringLiteral("clip.mp4"))};
}

QByteArray attribute(const QString& path, const char* name) {
    char value[256];
    // A negative result means that the attribute is missing or longer than the buffer; both come
    // back as an empty array. The size is passed on explicitly because a value such as the access
    // list holds zero bytes.
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, size);
}

// A POSIX ACL as the system stores it: the owner, group and others of mode 0640, and read for
// the user nobody.
QByteArray accessControlList() {
    // Two 16-bit fields and one 32-bit field fill eight bytes without padding, so the array can be
    // copied as it lies in memory.
    struct Entry {
        quint16 tag;
        quint16 permissions;
        quint32 id;
    };
    const quint32 version = 2;
    // In order: owner, named user, group, mask, others. Only the named user carries a real id; the
    // rest hold the value for "no id". An entry for a named user requires a mask, and its 4
    // matches the group digit of mode 0640.
    const Entry entries[] = {{0x01, 6, 0xffffffff},
                             {0x02, 4, 65534},
                             {0x04, 4, 0xffffffff},
                             {0x10, 4, 0xffffffff},
                             {0x20, 0, 0xffffffff}};
    // Four bytes of version and five entries of eight bytes make a list of 44 bytes.
    QByteArray list(reinterpret_cast<const char*>(&version), sizeof version);
    list.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return list;
}
} // namespace

TEST_F(WriteFaults, AReplacedFileKeepsItsExtendedAttributesOnEveryRoute) {
    app.linkRealExiftool();
    const QByteArray acl = accessControlList();
    const std::pair<const char*, QByteArray> attributes[] = {
        {"user.xdg.tags", "harbour,summer"},
        {"user.xdg.comment", "from the boat"},
        {"system.posix_acl_access", acl},
    };
    for (const QString& path : oneFileOfEachRoute(*this, media.path())) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray native = QFile::encodeName(path);
        // The mode is set before the attributes, because changing it afterwards would also rewrite
        // the mask in the access list.
        setMode(path, 0640);
        for (const auto& [name, value] : attributes)
            ASSERT_EQ(
                ::setxattr(native.constData(), name, value.constData(), size_t(value.size()), 0), 0)
                << name << ": " << std::strerror(errno);
        // The old file still exists while its successor is made, so the two cannot share an inode
        // number. A changed number shows that the attributes had to be carried over and did not
        // just stay on a file rewritten in place.
        const ino_t before = inodeOf(path);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        ASSERT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        EXPECT_NE(inodeOf(path), before) << "a new file took the old one's place";
        // Compared as hex text, so that a difference in the binary access list can be read in the
        // failure message.
        for (const auto& [name, value] : attributes)
            EXPECT_EQ(attribute(path, name).toHex().toStdString(), value.toHex().toStdString())
                << name;
        EXPECT_EQ(modeOf(path), mode_t(0640));
    }
}

// Putting a new file in place of one name would leave the other name on the old content, and the
// two would part without notice. The write is therefore expected to refuse and to say why.
TEST_F(WriteFaults, AFileWithMoreThanOneNameIsRefusedAndItsNamesStayOneFile) {
    app.linkRealExiftool();
    for (const QString& path : oneFileOfEachRoute(*this, media.path())) {
        SCOPED_TRACE(path.toStdString());
        const QString other = path + QStringLiteral(".second name");
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                  0);
        const QByteArray before = readAll(path);
        const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_TRUE(result.detail.contains(QStringLiteral("hard links")))
            << result.detail.toStdString();
        // Equal inode numbers show that both names still lead to the same file.
        EXPECT_EQ(inodeOf(path), inodeOf(other));
        EXPECT_TRUE(readAll(path) == before);
    }
}

TEST_F(WriteFaults, AsRootAFileWithoutAnyWriteBitIsRefusedOnEveryRoute) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "for other users the system refuses the write itself";
    app.linkRealExiftool();
    // In the first two modes nobody has a write bit. In 0464 the group has one though the owner
    // has none, and this is enough for root's write to go ahead.
    const struct {
        mode_t mode;
        bool refused;
    } cases[] = {{0444, true}, {0555, true}, {0464, false}};
    for (const auto& c : cases) {
        // A new folder for each mode, since the files get the same names every time and the
        // earlier ones may be read-only.
        QTemporaryDir folder;
        for (const QString& path : oneFileOfEachRoute(*this, folder.path())) {
            SCOPED_TRACE(testing::Message() << path.toStdString() << " " << std::oct << c.mode);
            setMode(path, c.mode);
            const QByteArray before = readAll(path);
            const ExifWriteResult result = updateexiftooldatenonstore(path, kDate, 1);
            if (c.refused) {
                EXPECT_EQ(result.outcome, Outcome::Failed);
                EXPECT_TRUE(result.detail.contains(QStringLiteral("Permission denied")))
                    << result.detail.toStdString();
                EXPECT_TRUE(readAll(path) == before);
            } else {
                EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
            }
            // Holds for refused and written files alike: a replacement made from a 0464 file has
            // to be 0464 again.
            EXPECT_EQ(modeOf(path), c.mode);
        }
    }
}

// After the rename that replaces a file, its folder is flushed, so that a power loss cannot
// bring back the old name's entry. Seen by strace in a run of this test of its own.
TEST_F(WriteFaults, TheFolderIsFlushedAfterTheFileIsReplaced) {
    // The child's part: one ordinary write while strace records it. The child has a fixture of its
    // own, so the outer process does not know its folder and has to take it from the log.
    if (underStrace()) {
        app.linkRealExiftool();
        const QString photo = taggedJpeg(QStringLiteral("photo.jpg"));
        ASSERT_EQ(updateexiftooldatenonstore(photo, kDate, 1).outcome, Outcome::Written);
        return;
    }
    QTemporaryDir scratch;
    const QString log = scratch.filePath(QStringLiteral("strace.log"));
    // With -y, strace prints the path behind a file descriptor, as in fsync(7</tmp/m>). Without it
    // the log would show bare numbers, and the flushed folder could not be recognised.
    ASSERT_TRUE(runUnderStrace({QStringLiteral("-y"), QStringLiteral("-e"),
                                QStringLiteral("trace=rename,renameat,renameat2,fsync")},
                               log, scratch.filePath(QStringLiteral("child")))
                    .passed);
    const QString traced = QString::fromUtf8(readAll(log));
    // Matches a successful rename from the temporary folder onto the photo and captures the
    // photo's folder. For "/tmp/m/.qs-ptemp1.Ab12Cd/ptemp1.jpg" and "/tmp/m/photo.jpg" that is
    // /tmp/m; the back reference demands the same folder on both sides.
    const QRegularExpression replaced(
        QStringLiteral("rename\\w*\\(.*\"([^\"]*)/\\.qs-ptemp1\\.\\w+/ptemp1\\.jpg\".*\"\\1/"
                       "photo\\.jpg\".*= 0\\n"));
    const auto rename = replaced.match(traced);
    ASSERT_TRUE(rename.hasMatch()) << traced.toStdString();
    // The path is escaped because it may hold characters with a meaning in expressions. The
    // closing bracket right after it keeps a flush of a file inside the folder from counting.
    const QRegularExpression flushed(QStringLiteral("fsync\\(\\d+<") +
                                     QRegularExpression::escape(rename.captured(1)) +
                                     QStringLiteral(">\\) = 0"));
    // Only the log after the rename is searched, so a flush of the folder that came earlier does
    // not satisfy the test.
    EXPECT_TRUE(flushed.match(traced.mid(rename.capturedEnd())).hasMatch()) << traced.toStdString();
}
