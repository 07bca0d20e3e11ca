// A run writes the file that was loaded and no other: a file that another program puts at the
// path while the date is written, or after the load, is left as it is.
#include "mediadates/datetexts.h"
#include "platform/filetimes.h"
#include "platform/imagedestination.h"
#include "tests/batch/runfixture.h"
#include "tests/support/appfolder.h"
#include "tests/support/understrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace qs::test {
namespace {

const QString kLoaded = QStringLiteral("2019-05-06 07:08:09");
const QString kTarget = QStringLiteral("2021-03-04 10:11:12");
const QString kReplacedWhileWritten = QStringLiteral(
    "The file was replaced while its date was written; it is left as the other program put it.");

std::time_t timeOf(const QString& sql) {
    return sqldatetodate(sql).toTime();
}

class FileSafety : public RunTest {
protected:
    FileSafety() : RunTest(true) {
        app.linkRealExiftool();
        app.linkBuiltDatetack();
    }
    AppFolder app;

    QString photo(const QString& folder, const QString& name) const {
        const QString path = makeImage(folder, name, QSize(568, 190));
        writeTags(path, {QStringLiteral("-alldates=2019:05:06 07:08:09")});
        return path;
    }
};

// Whether a thread of this process is held at the entry of rename or renameat2 (strace holds
// it there; a call that strace refuses shows as the harmless getpid that it runs in its place);
// waits up to ms for one.
bool renameHeld(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
            const QByteArray call = readAll(QStringLiteral("/proc/self/task/%1/syscall").arg(task));
            const int number = call.left(call.indexOf(' ')).toInt();
            if (call.contains(' ') &&
                (number == SYS_rename || number == SYS_renameat2 || number == SYS_getpid))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The photo's copy is about to take its place when another program saves a file of its own at
// the path, as editors do (a new file renamed over the old one). strace holds the rename that
// puts the copy in place, in a run of this test of its own, so the other program's save falls
// into the moment between the copy and its rename. (strace counts each thread's calls on its
// own, and the only renames of the thread that writes the photo are those that put the copy in
// place.)
TEST_F(FileSafety, AFileSavedAtThePathDuringTheWriteIsLeftAsTheOtherProgramPutIt) {
    const QByteArray theirs = "the other program's photo";
    if (underStrace()) {
        const QString path = qEnvironmentVariable("QS_SWAPPED_PHOTO");
        addRow(path, kLoaded, kTarget);
        std::atomic<bool> saved{false};
        std::thread other([&] {
            if (!renameHeld(120000))
                return;
            writeAll(path + QStringLiteral(".saving"), theirs);
            // renameat, which strace does not hold.
            saved = ::renameat(AT_FDCWD, QFile::encodeName(path + QStringLiteral(".saving")),
                               AT_FDCWD, QFile::encodeName(path)) == 0;
        });
        runAndWait();
        other.join();
        ASSERT_TRUE(saved) << "the other program did not save while the rename was held";
        ASSERT_EQ(engine.state().failures.size(), 1u);
        EXPECT_EQ(engine.state().failures[0].reason, kReplacedWhileWritten);
        EXPECT_TRUE(writers.callsOf(QStringLiteral("filedate")).isEmpty())
            << "the other program's file gets no date either";
        return;
    }
    // The exchange held, and held and then refused as by a file system that has none (the
    // path is then checked right before a plain rename).
    const char* injections[] = {
        "inject=rename,renameat2:delay_enter=2s:when=1",
        "inject=renameat2:error=EINVAL:syscall=getpid:delay_enter=2s:when=1"};
    for (const char* injection : injections) {
        SCOPED_TRACE(injection);
        const QString path = photo(media.path(), QStringLiteral("photo.jpg"));
        QTemporaryDir scratch;
        const QString log = scratch.filePath(QStringLiteral("strace.log"));
        const StraceRun run = runUnderStrace({QStringLiteral("-f"), QStringLiteral("-e"),
                                              QStringLiteral("trace=rename,renameat2"),
                                              QStringLiteral("-e"), QString::fromLatin1(injection)},
                                             log, scratch.filePath(QStringLiteral("child")),
                                             {{QStringLiteral("QS_SWAPPED_PHOTO"), path}});
        EXPECT_TRUE(run.passed) << run.output.toStdString();
        EXPECT_TRUE(readAll(log).contains("RENAME_EXCHANGE")) << readAll(log).toStdString();
        EXPECT_EQ(readAll(path), theirs);
        EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("photo.jpg")})
            << "neither the copy nor the old photo is left";
        QFile::remove(path);
    }
}

// After the load another file takes the photo's path: a link to a file outside the folder, or
// a file moved there. Neither the run nor the revert writes anything, and each says why.
TEST_F(FileSafety, APathThatLeadsToAnotherFileSinceTheLoadIsNotWritten) {
    QDir().mkpath(file(QStringLiteral("photos")));
    QDir().mkpath(file(QStringLiteral("outside")));
    const QString outside = photo(file(QStringLiteral("outside")), QStringLiteral("other.jpg"));
    const std::time_t old = timeOf(QStringLiteral("2003-04-05 06:07:08"));
    setModificationTime(outside, old);
    const QByteArray outsideBytes = readAll(outside);
    struct Case {
        const char* what;
        bool link;
        const char* reason;
    };
    const Case cases[] = {{"a link to a file outside", true, "replaced by a link"},
                          {"another file moved there", false, "no longer the one that was loaded"}};
    for (const bool revert : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (revert ? ", revert" : ", run"));
            const QString path = photo(file(QStringLiteral("photos")), QStringLiteral("photo.jpg"));
            model.removeAllRows();
            list.gotprog = false;
            addRow(path, kLoaded, kTarget);
            if (revert) {
                runAndWait();
                ASSERT_TRUE(engine.state().failures.empty());
            }
            QFile::remove(path);
            if (c.link) {
                ASSERT_TRUE(QFile::link(outside, path));
            } else {
                const QString moved = file(QStringLiteral("moved.jpg"));
                ASSERT_TRUE(QFile::copy(outside, moved));
                ASSERT_TRUE(QFile::rename(moved, path));
                setModificationTime(path, old);
            }
            const QByteArray before = readAll(path);
            const int calls = int(writers.calls().size());

            if (revert)
                revertAndWait();
            else
                runAndWait();
            ASSERT_EQ(engine.state().failures.size(), 1u);
            EXPECT_TRUE(engine.state().failures[0].reason.contains(QString::fromLatin1(c.reason)))
                << engine.state().failures[0].reason.toStdString();
            EXPECT_EQ(writers.calls().size(), calls) << "no writer was called";
            EXPECT_EQ(readAll(outside), outsideBytes);
            EXPECT_EQ(filetimes::modificationTime(outside), old);
            EXPECT_EQ(readAll(path), before);
            EXPECT_EQ(QFileInfo(path).isSymLink(), c.link);
            QFile::remove(path);
        }
}

// One file in three rows: itself and two links to it. Each run and the revert write it once,
// for its first row, and say so of the others; the rows keep naming the file after the run has
// replaced it by its new copy.
TEST_F(FileSafety, AFileListedUnderThreeNamesIsWrittenOncePerRun) {
    const QString target = photo(media.path(), QStringLiteral("photo.jpg"));
    const QString first = file(QStringLiteral("link one.jpg"));
    const QString second = file(QStringLiteral("link two.jpg"));
    ASSERT_TRUE(QFile::link(target, first));
    ASSERT_TRUE(QFile::link(target, second));
    for (const QString& path : {target, first, second})
        addRow(path, kLoaded, kTarget);

    const auto writesOf = [&](const char* writer) {
        return int(writers.callsOf(QString::fromLatin1(writer)).size());
    };
    const QString targets[] = {kTarget, QStringLiteral("2022-07-08 09:10:11")};
    for (const QString& date : targets) {
        SCOPED_TRACE(date.toStdString());
        for (int row = 0; row < 3; ++row)
            model.setCell(row, sExifDate, date);
        const int before = writesOf("exif");
        runAndWait();
        EXPECT_TRUE(engine.state().failures.empty()) << progress.resultdetails.toStdString();
        EXPECT_EQ(writesOf("exif"), before + 1);
        ASSERT_EQ(engine.state().skipped.size(), 2u);
        for (const RunFailure& skip : engine.state().skipped)
            EXPECT_TRUE(skip.reason.contains(QStringLiteral("is the same file as photo.jpg")))
                << skip.reason.toStdString();
        EXPECT_EQ(tagValue(target, QStringLiteral("DateTimeOriginal")),
                  sqldatetodateexiftool(date));
        EXPECT_TRUE(QFileInfo(first).isSymLink() && QFileInfo(second).isSymLink());
    }

    const int before = writesOf("restore");
    revertAndWait();
    EXPECT_TRUE(engine.state().failures.empty()) << host.messages.join(u'\n').toStdString();
    EXPECT_EQ(writesOf("restore"), before + 1) << "the revert puts the file's dates back once";
    EXPECT_EQ(tagValue(target, QStringLiteral("DateTimeOriginal")),
              QStringLiteral("2019:05:06 07:08:09"));
}

} // namespace
} // namespace qs::test
