/*
 * Checks the functions that set a file's dates, either directly or through the datetack program,
 * and the one that copies a photo into a backup folder. The tests work on real files and read
 * dates, bytes and folder contents back from the disk, so that a reported outcome is held against
 * what really happened. For datetack they use the built program or a shell script in its place
 * that logs its arguments. Backup tests that need a kill or a missing file-system feature run
 * themselves a second time under strace: that run only copies, and the first run judges what it
 * left behind.
 */
#include "mediadates/datetexts.h"
#include "mediadates/exifwriter.h"
#include "mediadates/filesystemwriters.h"
#include "platform/errors.h"
#include "platform/filetimes.h"
#include "platform/imagedestination.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"
#include "tests/support/understrace.h"

#include "tests/support/unprivileged.h"
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qs;
using namespace qs::test;
using Outcome = WriteResult::Outcome;

namespace {
// The result of make is dereferenced unchecked, so the parts must form a real calendar date and
// time.
DateValue at(int y, int mo, int d, int h, int mi, int s) {
    return *DateValue::make(y, mo, d, h, mi, s);
}

// A file that cannot be read gives 0, the same value as a date at the epoch, so a comparison with
// 0 would not show that the file is there.
std::time_t mtimeOf(const QString& path) {
    return filetimes::modificationTime(path).value_or(0);
}

// Photos go into media, while logs and backups go into scratch. A listing of media therefore shows
// nothing but photos and whatever the code under test put beside them.
class FileDates : public ::testing::Test {
protected:
    QTemporaryDir media;
    QTemporaryDir scratch;
    AppFolder app;

    QString file(const QString& name) const { return media.filePath(name); }
    QString datetack() const { return app.resources() + QStringLiteral("/datetack"); }
    QString datetackLog() const { return scratch.filePath(QStringLiteral("datetack.log")); }

    // A datetack that logs its arguments, one per line, then runs body.
    void installStandInDatetack(const QString& body) {
        // Both values go into one arg call, which fills the two places in a single pass, so a
        // percent sign in the body or the path is not taken for a place marker. The script appends
        // to the log, so a test that runs it more than once has to remove the log in between.
        writeScript(datetack(),
                    QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n%2")
                        .arg(datetackLog(), body));
    }
};
} // namespace

TEST_F(FileDates, UpdateFileDateSetsTheModificationDateAndSaysWhatItLeftOut) {
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    const DateValue creation = at(2020, 1, 1, 0, 0, 0);
    // The second modification date lies before the creation date; it is set all the same.
    for (const DateValue& modification : {at(2021, 5, 4, 13, 0, 7), at(1990, 7, 20, 20, 17, 40)}) {
        SCOPED_TRACE(modification.sqlText().toStdString());
        const WriteResult result = updatefiledate(path, creation, modification);
        EXPECT_EQ(result.outcome, Outcome::Written);
        EXPECT_EQ(mtimeOf(path), modification.toTime());
        // Not every platform lets a program set the creation date. Where it can't be set, the
        // result is still Written, but its detail has to say that something was left out.
        if (filetimes::canSetCreationTime()) {
            EXPECT_EQ(filetimes::creationTime(path), creation.toTime());
        } else {
            EXPECT_FALSE(result.detail.isEmpty());
        }
    }
}

TEST_F(FileDates, MissingFilesAreLeftAloneQuietly) {
    const QString gone = file(QStringLiteral("gone.jpg"));
    EXPECT_EQ(updatefiledate(gone, at(2020, 1, 1, 0, 0, 0), at(2021, 1, 1, 0, 0, 0)).outcome,
              Outcome::Skipped);
    installStandInDatetack(QStringLiteral("exit 1"));
    EXPECT_EQ(updatefiledatenew(gone, QStringLiteral("'01/01/1960 00:00:00'"),
                                QStringLiteral("'01/01/1960 00:00:00'"), 1)
                  .outcome,
              Outcome::Failed);
    // Neither route may bring the missing file into being.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(FileDates, BothWritersLetTheSystemDecideOnAReadOnlyFile) {
    // Root may change the dates of any file, which would defeat the refusals expected below, so
    // the checks need an ordinary user.
    if (!continueUnprivileged())
        return;
    app.linkBuiltDatetack();
    // The owner may set the dates of a read-only file; nobody else may set them.
    const QString own = makeImage(media.path(), QStringLiteral("photo.jpg"));
    // Setting explicit dates takes ownership of the file, not write permission. A writer that
    // tested for write permission first would wrongly refuse this file.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0444), 0);
    const WriteResult direct =
        updatefiledate(own, at(2020, 1, 1, 0, 0, 0), at(2021, 1, 1, 0, 0, 0));
    EXPECT_EQ(direct.outcome, Outcome::Written) << direct.detail.toStdString();
    // The direct writer leaves 2021 here and datetack then has to leave 1961, so the second check
    // cannot pass on the first writer's work.
    EXPECT_EQ(mtimeOf(own), at(2021, 1, 1, 0, 0, 0).toTime());
    const WriteResult tool = updatefiledatenew(own, QStringLiteral("'01/01/1960 00:00:00'"),
                                               QStringLiteral("'01/01/1961 00:00:00'"), 1);
    EXPECT_EQ(tool.outcome, Outcome::Written) << tool.detail.toStdString();
    EXPECT_EQ(mtimeOf(own), at(1961, 1, 1, 0, 0, 0).toTime());

    // A file that normally belongs to root: an ordinary user can read its dates but not set them.
    const QString others = QStringLiteral("/etc/hostname");
    const std::time_t before = mtimeOf(others);
    const WriteResult refused =
        updatefiledate(others, at(2020, 1, 1, 0, 0, 0), at(2021, 1, 1, 0, 0, 0));
    EXPECT_EQ(refused.outcome, Outcome::Failed);
    // This is part of the system's own message for EPERM, so the detail has to carry the reason
    // that the system gave.
    EXPECT_TRUE(refused.detail.contains(QStringLiteral("not permitted")))
        << refused.detail.toStdString();
    EXPECT_EQ(updatefiledatenew(others, QStringLiteral("'01/01/1960 00:00:00'"),
                                QStringLiteral("'01/01/1961 00:00:00'"), 1)
                  .outcome,
              Outcome::Failed);
    EXPECT_EQ(mtimeOf(others), before);
}

TEST_F(FileDates, ADateTheFileSystemCannotHoldIsAFailureNamingTheOneItKept) {
    app.linkBuiltDatetack();
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    // Some file systems hold these (tmpfs), others clamp them (ext4: 1901-12-13, 2446).
    struct Case {
        DateValue date;
        bool throughTool;
    };
    // The dates before 1901 and after 2446 may or may not fit the file system. The one in 1999
    // fits either way and shows that datetack still reports success after a date that may have
    // been clamped.
    const Case cases[] = {{at(1850, 6, 1, 12, 0, 0), true},
                          {at(1850, 6, 1, 12, 0, 0), false},
                          {at(2500, 6, 1, 12, 0, 0), false},
                          {at(1999, 6, 1, 12, 0, 0), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.sqlText().toStdString() + (c.throughTool ? " datetack" : ""));
        const QString text = sqldatetosdate(c.date.sqlText());
        const WriteResult result = c.throughTool ? updatefiledatenew(path, text, text, 1)
                                                 : updatefiledate(path, c.date, c.date);
        // The date read back picks the expected outcome, so the test holds on any file system.
        // Where 1850 is clamped to 1901-12-13, the result must be Failed with that 1901 date in
        // its detail; where 1850 is held, it must be Written.
        const std::time_t kept = mtimeOf(path);
        if (kept == c.date.toTime()) {
            EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
        } else {
            EXPECT_EQ(result.outcome, Outcome::Failed);
            EXPECT_TRUE(result.detail.contains(DateValue::fromTime(kept).sqlText()))
                << result.detail.toStdString();
        }
    }
}

TEST_F(FileDates, ATimeInADaylightSavingGapIsTheSameMomentThroughBothWriters) {
    app.linkBuiltDatetack();
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore at the end depends on that difference.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0"); // the clock jumps from 02:00 to 03:00 on 03/08/2026
    ::tzset();
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    // 02:30 does not exist on that day, as the clock goes from 01:59:59 straight to 03:00:00.
    const DateValue gap = at(2026, 3, 8, 2, 30, 0);
    EXPECT_EQ(updatefiledate(path, gap, gap).outcome, Outcome::Written);
    const std::time_t direct = mtimeOf(path);
    // These texts come without the single quotes that the other tests put around them; both forms
    // have to work.
    EXPECT_EQ(updatefiledatenew(path, QStringLiteral("03/08/2026 02:30:00"),
                                QStringLiteral("03/08/2026 02:30:00"), 1)
                  .outcome,
              Outcome::Written);
    const std::time_t tool = mtimeOf(path);
    // The gap resolves to its end, 03:00 EDT or 07:00 UTC, and not to 03:30, which adding the
    // skipped hour would give.
    EXPECT_EQ(DateValue::fromTime(direct), at(2026, 3, 8, 3, 0, 0));
    EXPECT_EQ(tool, direct);
    // TZ belongs to the whole process, so later tests would inherit the zone. The checks above are
    // EXPECT, which carries on after a failure; an ASSERT there would leave the test before this
    // restore. An unset TZ means the system's zone and an empty one means UTC, hence the two
    // branches.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
}

TEST_F(FileDates, DatetackGetsTheToolDateTextsUnchanged) {
    // The sixth argument is the file, after two dates and three option names. The script sets the
    // very modification date that the call asks for, so that the file bears out the exit status of
    // 0.
    installStandInDatetack(QStringLiteral("touch -m -d '1970-01-02 03:04:05' \"$6\"; exit 0"));
    // The dash, spaces and quotes in the name would be split or changed if the command went
    // through a shell without quoting.
    const QString path = makeImage(media.path(), QStringLiteral("-my 'old' photo.jpg"));
    const WriteResult result =
        updatefiledatenew(path, sqldatetosdate(QStringLiteral("1969-07-20 20:17:40")),
                          sqldatetosdate(QStringLiteral("1970-01-02 03:04:05")), 1);
    EXPECT_EQ(result.outcome, Outcome::Written);
    // The log has one line for each argument, so a path broken at its spaces would show up as
    // extra lines. The single quotes around the dates are part of the arguments.
    EXPECT_EQ(QString::fromUtf8(readAll(datetackLog())).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("-cDate"), QStringLiteral("'07/20/1969 20:17:40'"),
                           QStringLiteral("-mDate"), QStringLiteral("'01/02/1970 03:04:05'"),
                           QStringLiteral("-file"), path}));
}

// The outcome follows the file's modification date and not the exit status alone: a datetack that
// exits with 1 after setting that date still counts as Written, with a detail about the rest.
TEST_F(FileDates, DatetackResultTellsWhatChanged) {
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    const QString modification = QStringLiteral("'01/02/1965 03:04:05'");
    const std::time_t before = at(2010, 1, 1, 0, 0, 0).toTime();
    // A datetack that sets the modification date and refuses the creation date, one that
    // refuses everything, and none at all.
    const std::pair<const char*, Outcome> cases[] = {
        {"touch -m -d '1965-01-02 03:04:05' \"$6\"; exit 1", Outcome::Written},
        {"exit 1", Outcome::Failed},
        {nullptr, Outcome::Skipped},
    };
    for (const auto& [body, outcome] : cases) {
        SCOPED_TRACE(body ? body : "no datetack");
        // Each round starts from the same date in 2010, so a date set in an earlier round cannot
        // pass for a change made in this one.
        setModificationTime(path, before);
        // With the old log gone, the log's existence at the end of the round tells whether
        // datetack ran in this round.
        QFile::remove(datetackLog());
        if (body)
            installStandInDatetack(QString::fromLatin1(body));
        else
            QFile::remove(datetack());
        const WriteResult result =
            updatefiledatenew(path, QStringLiteral("'01/02/1960 03:04:05'"), modification, 1);
        EXPECT_EQ(result.outcome, outcome) << result.detail.toStdString();
        if (outcome == Outcome::Written) {
            EXPECT_FALSE(result.detail.isEmpty());
        } else {
            EXPECT_EQ(mtimeOf(path), before);
        }
        // A failing datetack must have been started, and the skipped case must have started
        // nothing.
        EXPECT_EQ(QFileInfo::exists(datetackLog()), body != nullptr);
    }
}

// Dates in July 1969 are negative as time_t, so this catches a tool that treats negative times as
// errors or as unsigned numbers.
TEST_F(FileDates, BuiltDatetackSetsADateBefore1971) {
    const QString built = QStringLiteral(QS_TEST_APP_DIR "/Contents/Resources/datetack");
    if (!QFileInfo(built).isFile())
        GTEST_SKIP() << "datetack has not been built";
    app.linkBuiltDatetack();
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    // The file's own creation date is passed back in, so the call asks for no real change to it
    // and the result rests on the modification date. The dereference needs a file system that
    // records creation times.
    const DateValue birth = DateValue::fromTime(*filetimes::creationTime(path));
    const WriteResult result =
        updatefiledatenew(path, sqldatetosdate(birth.sqlText()),
                          sqldatetosdate(QStringLiteral("1969-07-20 20:17:40")), 1);
    EXPECT_EQ(result.outcome, Outcome::Written) << result.detail.toStdString();
    EXPECT_EQ(mtimeOf(path), at(1969, 7, 20, 20, 17, 40).toTime());
}

TEST_F(FileDates, BlankBackupFolderMakesNoCopy) {
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    // Spaces, tabs and line breaks alone count as blank, the same as no text at all.
    for (const char* folder : {"", "   ", "\t\n"}) {
        const BackupResult result = makebackup(path, QString::fromLatin1(folder));
        EXPECT_EQ(result.outcome, Outcome::Skipped);
        EXPECT_TRUE(result.copy.isEmpty());
    }
    // No copy and no folder with a blank name may turn up beside the photo.
    EXPECT_EQ(entries(media.path()), QStringList{QStringLiteral("photo.jpg")});
}

TEST_F(FileDates, BackupKeepsTheDatesFromBeforeTheWriteAndNeverOverwritesAnEarlierOne) {
    app.linkRealExiftool();
    const QString path = makeImage(media.path(), QStringLiteral("IMG_0001.JPG"));
    writeTags(path, {QStringLiteral("-alldates=2001:02:03 04:05:06")});
    // A mode that differs from the usual 0644 of a new file, so that the check further down shows
    // the mode was copied.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const std::time_t taken = at(2015, 6, 7, 8, 9, 10).toTime();
    // This has to come after the tags are written, because that write would move the modification
    // date to the present.
    setModificationTime(path, taken);
    const QByteArray original = readAll(path);
    // None of these nested folders exists yet, so the backup has to create the whole path.
    const QString backups = scratch.filePath(QStringLiteral("backups/2021/first run"));

    const BackupResult first = makebackup(path, backups);
    EXPECT_EQ(first.outcome, Outcome::Written);
    EXPECT_EQ(first.copy, backups + QStringLiteral("/IMG_0001.JPG"));
    if (!filetimes::canSetCreationTime()) {
        EXPECT_FALSE(first.detail.isEmpty());
    }

    // The run writes the file after its backup.
    ASSERT_EQ(updateexiftooldatenonstore(path, QStringLiteral("2021:05:04 13:00:07"), 1).outcome,
              Outcome::Written);
    updatefiledate(path, at(2021, 5, 4, 13, 0, 7), at(2021, 5, 4, 13, 0, 7));
    // The photo has new tags and dates by now, so equal bytes and the 2015 date show that the
    // backup is a copy of its own and not a link to the photo.
    EXPECT_EQ(readAll(first.copy), original);
    EXPECT_EQ(mtimeOf(first.copy), taken);
    EXPECT_EQ(modeOf(first.copy), mode_t(0640));
    EXPECT_EQ(tagValue(first.copy, QStringLiteral("DateTimeOriginal")),
              QStringLiteral("2001:02:03 04:05:06"));

    // Later backups of a file of that name take the next free names.
    const BackupResult second = makebackup(path, backups);
    const BackupResult third = makebackup(path, backups);
    // The first copy has no number, so numbering starts at 2.
    EXPECT_EQ(second.copy, backups + QStringLiteral("/IMG_0001 (2).JPG"));
    EXPECT_EQ(third.copy, backups + QStringLiteral("/IMG_0001 (3).JPG"));
    // The later copies hold the photo as it is now, after the write, while the first one keeps the
    // earlier bytes.
    EXPECT_EQ(readAll(second.copy), readAll(path));
    EXPECT_EQ(mtimeOf(second.copy), at(2021, 5, 4, 13, 0, 7).toTime());
    EXPECT_EQ(readAll(first.copy), original);
    EXPECT_EQ(entries(backups).size(), 3);
}

// Linux file systems commonly allow 255 bytes for a name. The ending " (2).jpg" takes 8 of them,
// which leaves 247 for the stem: 251 and 249 letters are both cut to 247, while 200 letters need
// no cut. With two-byte characters, 123 of them fill 246 bytes and a 124th would pass the limit.
TEST_F(FileDates, TheNumberedBackupOfALongNameShortensItsStemByWholeCharacters) {
    const QString backups = scratch.filePath(QStringLiteral("backups"));
    struct Case {
        QString name;
        QString secondStem; // the stem of the second backup
    };
    // Two bytes in UTF-8 but one QChar, so a limit counted in QChars would let too long a name
    // through.
    const QString e = QStringLiteral("é"); // two bytes
    const Case cases[] = {
        {QString(251, u'a') + QStringLiteral(".jpg"), QString(247, u'a')},
        {QString(249, u'b') + QStringLiteral(".jpg"), QString(247, u'b')},
        // 254 bytes; a cut at 247 bytes would split a character.
        {e.repeated(125) + QStringLiteral(".jpg"), e.repeated(123)},
        {QString(200, u'c') + QStringLiteral(".jpg"), QString(200, u'c')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QFile::encodeName(c.name).size());
        const QString path = file(c.name);
        // The file holds its own name, so the bytes of a copy tell which source it came from.
        writeAll(path, QFile::encodeName(c.name));
        // The first backup needs no number, so even a name of 255 bytes has to be kept whole.
        EXPECT_EQ(makebackup(path, backups).copy, backups + u'/' + c.name);
        const BackupResult second = makebackup(path, backups);
        const BackupResult third = makebackup(path, backups);
        ASSERT_EQ(second.outcome, Outcome::Written) << second.detail.toStdString();
        ASSERT_EQ(third.outcome, Outcome::Written) << third.detail.toStdString();
        EXPECT_EQ(second.copy, backups + u'/' + c.secondStem + QStringLiteral(" (2).jpg"));
        EXPECT_EQ(third.copy, backups + u'/' + c.secondStem + QStringLiteral(" (3).jpg"));
        EXPECT_EQ(readAll(third.copy), QFile::encodeName(c.name));
    }
    // Three backups for each of the four names make 12 files; a temporary file left behind would
    // raise the number.
    EXPECT_EQ(entries(backups).size(), 3 * qsizetype(std::size(cases)));
}

TEST_F(FileDates, FourWorkersBackingUpFilesOfOneNameGetFourCopies) {
    QStringList sources;
    QSet<QByteArray> contents;
    for (int i = 0; i < 4; ++i) {
        const QString folder = media.filePath(QStringLiteral("card%1").arg(i));
        QDir().mkpath(folder);
        sources << folder + QStringLiteral("/IMG_0001.JPG");
        const QByteArray bytes = QByteArray("photo from card ") + QByteArray::number(i);
        writeAll(sources.last(), bytes);
        contents << bytes;
    }
    const QString backups = scratch.filePath(QStringLiteral("backups"));
    // The vector has its full size before the threads start, and each thread writes to its own
    // element, so they need no lock.
    std::vector<BackupResult> results(4);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] {
            ++ready;
            // Each worker waits until all four have started, so that the calls overlap and compete
            // for the same name. The backup folder doesn't exist yet either, so they also compete
            // to create it.
            while (ready < 4)
                std::this_thread::yield();
            results[size_t(i)] = makebackup(sources[i], backups);
        });
    for (std::thread& worker : workers)
        worker.join();

    QSet<QString> copies;
    QSet<QByteArray> copied;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[size_t(i)].outcome, Outcome::Written);
        copies << results[size_t(i)].copy;
        EXPECT_EQ(readAll(results[size_t(i)].copy), readAll(sources[i]));
        copied << readAll(results[size_t(i)].copy);
    }
    // Which worker gets the plain name depends on timing, so the test asks for four different
    // paths and the four original contents, not for particular names.
    EXPECT_EQ(copies.size(), 4);
    EXPECT_EQ(copied, contents);
    EXPECT_EQ(entries(backups).size(), 4);
}

TEST_F(FileDates, BackupThatCannotBeMadeIsReportedOrRaised) {
    const QString backups = scratch.filePath(QStringLiteral("backups"));
    const BackupResult missing = makebackup(file(QStringLiteral("gone.jpg")), backups);
    EXPECT_EQ(missing.outcome, Outcome::Failed);
    EXPECT_TRUE(entries(backups).isEmpty());

    // A named pipe or a folder where the file was is not copied, and not waited on.
    const QString pipe = file(QStringLiteral("pipe.jpg"));
    // Opening a named pipe for reading normally blocks until somebody opens it for writing, so a
    // backup that simply opened its source would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QDir().mkdir(file(QStringLiteral("folder.jpg")));
    for (const QString& path : {pipe, file(QStringLiteral("folder.jpg"))}) {
        SCOPED_TRACE(path.toStdString());
        auto backup = std::async(std::launch::async, [&] { return makebackup(path, backups); });
        // The future from std::async waits for its thread when it is destroyed, so the test could
        // not end while that thread is blocked. Opening the pipe for writing releases the reader.
        if (backup.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the blocked open go, so that the test can end.
            ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK));
            FAIL() << "the backup waits on a named pipe";
        }
        const BackupResult result = backup.get();
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_EQ(result.detail, QStringLiteral("There is no file at this path."));
        EXPECT_TRUE(entries(backups).isEmpty());
    }

    // A backup folder that cannot be created, below a file.
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    // A backup folder that cannot be made raises an exception, unlike a source that cannot be
    // copied, which gives a Failed result.
    EXPECT_THROW(makebackup(path, path + QStringLiteral("/backups")), PlatformError);
}

// A backup of a large photo made under strace by a run of this test of its own, which only
// copies: strace's fault injection kills it or takes a system call away.
class BackupUnderStrace : public FileDates {
protected:
    QString photo = file(QStringLiteral("j28.jpg"));
    QString backups = scratch.filePath(QStringLiteral("backups"));
    QString log = scratch.filePath(QStringLiteral("strace.log"));
    QByteArray bytes = QByteArray(3430762, '\0');

    // True in that run: the test then makes the backup and ends.
    static bool copiedUnderStrace() {
        // In the run under strace the fixture has new temporary folders of its own, so the paths
        // of the first run's photo and backup folder come through the environment, the photo
        // first.
        if (!underStrace())
            return false;
        const QStringList paths = qEnvironmentVariable("QS_BACKUP_PATHS").split(u'\n');
        // The result is dropped here, since the first run judges the copy by the folder's contents
        // and the trace.
        makebackup(paths[0], paths[1]);
        return true;
    }

    void SetUp() override {
        if (underStrace())
            return;
        // A pattern in place of zeros makes a shifted, repeated or missing block visible. The
        // bytes start with 0, 247 and 238, as 7919 >> 5 is 247 and 15838 >> 5 is 494, which keeps
        // 238 in its low eight bits.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 5);
        writeAll(photo, bytes);
        ASSERT_TRUE(QDir().mkpath(backups));
    }

    // Whether the copy ran to its end.
    bool backupUnderStrace(const QStringList& options) {
        // A killed run does not count as passed, so the kill tests expect false here and the
        // others true.
        return runUnderStrace(options, log, scratch.filePath(QStringLiteral("child")),
                              {{QStringLiteral("QS_BACKUP_PATHS"), photo + u'\n' + backups}})
            .passed;
    }
};

// The kill counts reads, so it depends on the size of the copy's reads: if the whole photo took
// fewer than twenty, the copy would finish and the first assertion would fail.
TEST_F(BackupUnderStrace, AKillDuringTheCopyLeavesNoPartialBackup) {
    if (copiedUnderStrace())
        return;
    // Killed on its twentieth read of the photo, a third of the way through.
    ASSERT_FALSE(backupUnderStrace({QStringLiteral("-P"), photo, QStringLiteral("-e"),
                                    QStringLiteral("trace=read"), QStringLiteral("-e"),
                                    QStringLiteral("inject=read:signal=SIGKILL:when=20")}))
        << "the copy was not killed";
    // Data in a file without a name has no entry in the folder, and the system frees it when the
    // killed process goes.
    EXPECT_TRUE(entries(backups).isEmpty()) << entries(backups).join(u' ').toStdString();

    // The next backup takes the photo's own name, and is whole.
    const BackupResult next = makebackup(photo, backups);
    // The plain name without a number shows that the killed copy did not take it.
    EXPECT_EQ(next.copy, backups + QStringLiteral("/j28.jpg"));
    EXPECT_TRUE(readAll(next.copy) == bytes);
    EXPECT_EQ(entries(backups), QStringList{QStringLiteral("j28.jpg")});
}

TEST_F(BackupUnderStrace, WithoutUnnamedFilesTheCopyIsRenamedWithoutReplacing) {
    if (copiedUnderStrace())
        return;
    // The folder's file system "cannot" make a file without a name: its second open in the
    // backup folder, after the folder itself, is the unnamed file's. An earlier backup has the
    // photo's name.
    const QString earlier = backups + QStringLiteral("/j28.jpg");
    writeAll(earlier, "earlier backup");
    ASSERT_TRUE(
        backupUnderStrace({QStringLiteral("-P"), backups, QStringLiteral("-e"),
                           QStringLiteral("trace=openat,renameat2,linkat"), QStringLiteral("-e"),
                           QStringLiteral("inject=openat:error=EOPNOTSUPP:when=2")}));
    const QString traced = QString::fromUtf8(readAll(log));
    // The trace has to show the whole fallback: the try for an unnamed file, a rename refused
    // because j28.jpg exists, and a rename that succeeds under the next name. Without
    // RENAME_NOREPLACE the first rename would have replaced the earlier backup.
    EXPECT_TRUE(traced.contains(QStringLiteral("O_TMPFILE")) &&
                traced.contains(QStringLiteral("RENAME_NOREPLACE) = -1 EEXIST")) &&
                traced.contains(QStringLiteral("RENAME_NOREPLACE) = 0")))
        << traced.toStdString();
    // The list also shows that the fallback cleared away its own temporary folder.
    EXPECT_EQ(entries(backups),
              (QStringList{QStringLiteral("j28 (2).jpg"), QStringLiteral("j28.jpg")}));
    EXPECT_EQ(readAll(earlier), QByteArray("earlier backup"));
    EXPECT_TRUE(readAll(backups + QStringLiteral("/j28 (2).jpg")) == bytes);
}

TEST_F(BackupUnderStrace, AKillWithoutUnnamedFilesLeavesOnlyOurFolderAndTheNextBackupRemovesIt) {
    if (copiedUnderStrace())
        return;
    // Files of the user's that look like ours: the hidden name that such copies once had, and a
    // folder of our folders' name without our marker.
    writeAll(backups + QStringLiteral("/.qs-backup-Ab12Cd"), "the user's");
    QDir().mkpath(backups + QStringLiteral("/.qs-backup.Zz99Yy"));
    writeAll(backups + QStringLiteral("/.qs-backup.Zz99Yy/copy"), "the user's");
    // Taken before the first copy, so that whatever is there beyond this list came from the
    // backup.
    const QStringList users = entries(backups);
    // The third open of the photo or the backup folder, after those two, is the unnamed file's.
    const QStringList withoutUnnamedFiles{
        QStringLiteral("-P"), photo,
        QStringLiteral("-P"), backups,
        QStringLiteral("-e"), QStringLiteral("trace=openat,read"),
        QStringLiteral("-e"), QStringLiteral("inject=openat:error=EOPNOTSUPP:when=3")};

    // Killed on its twentieth read of the photo, a third of the way through.
    ASSERT_FALSE(backupUnderStrace(
        withoutUnnamedFiles +
        QStringList{QStringLiteral("-e"), QStringLiteral("inject=read:signal=SIGKILL:when=20")}))
        << "the copy was not killed";
    // Shows that the copy did try for an unnamed file before it fell back to a folder.
    EXPECT_TRUE(readAll(log).contains("O_TMPFILE")) << readAll(log).toStdString();
    QStringList left = entries(backups);
    for (const QString& name : users)
        left.removeOne(name);
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".qs-backup.")));
    // The prefix alone is not enough, as the user's folder has it too; this asks the function that
    // tells the two apart.
    EXPECT_TRUE(imagedestination::isTemporaryFolder(backups + u'/' + left[0]));

    // The next backup on that file system removes it; the user's files stay.
    ASSERT_TRUE(backupUnderStrace(withoutUnnamedFiles));
    QStringList expected = users;
    expected << QStringLiteral("j28.jpg");
    expected.sort();
    // This run had to fall back as well, so both its own folder and the one from the killed run
    // must be gone.
    EXPECT_EQ(entries(backups), expected);
    EXPECT_TRUE(readAll(backups + QStringLiteral("/j28.jpg")) == bytes);
    EXPECT_EQ(readAll(backups + QStringLiteral("/.qs-backup.Zz99Yy/copy")), "the user's");
}
