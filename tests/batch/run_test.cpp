// The date-change run and the revert run: the thread split, the row worker with stand-in and
// real writers, the completion, backups, the revert, and runs and reverts that must wait.
#include "batch/datecommands.h"
#include "batch/threadsplit.h"
#include "tests/batch/runfixture.h"
#include "tests/support/appfolder.h"

#include "mediadates/datetexts.h"
#include "platform/filetimes.h"
#include "platform/keptexiftool.h"
#include "platform/pause.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qs::test {
namespace {

// The two dates differ in every part (year 2019 and 2021, month 05 and 03, down to second 09 and
// 12), so a swapped or half-written date cannot pass for the right one. A row added with kLoaded
// on both sides counts as unchanged.
const QString kLoaded = QStringLiteral("2019-05-06 07:08:09");
const QString kTarget = QStringLiteral("2021-03-04 10:11:12");

// The table fixes the thresholds: up to 6 rows take one worker, 7 to 10 take two, and 11 or more
// take four. Without multithread one worker takes all the rows.
TEST(ThreadSplit, SpreadsTheRowsOverOneTwoOrFourWorkers) {
    struct Case {
        int rows;
        bool multithread;
        int workers;
        // Pairs of first and last row, both inclusive. An empty list has no worker and so no
        // range.
        std::vector<std::pair<int, int>> ranges;
    };
    // Row counts stand on both sides of each threshold (6 and 7, 10 and 11). Uneven counts round
    // the share up and leave the last worker short: 11 rows give 3, 3, 3 and 2, and 13 give 4, 4,
    // 4 and 1.
    const Case cases[] = {
        {0, true, 0, {}},
        {1, true, 1, {{0, 0}}},
        {6, true, 1, {{0, 5}}},
        {7, true, 2, {{0, 3}, {4, 6}}},
        {7, false, 1, {{0, 6}}},
        {10, true, 2, {{0, 4}, {5, 9}}},
        {11, true, 4, {{0, 2}, {3, 5}, {6, 8}, {9, 10}}},
        {13, true, 4, {{0, 3}, {4, 7}, {8, 11}, {12, 12}}},
        {100, true, 4, {{0, 24}, {25, 49}, {50, 74}, {75, 99}}},
        {100, false, 1, {{0, 99}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, multithread " << c.multithread);
        // The split takes the index of the last row, not the number of rows, so an empty list goes
        // in as -1.
        const ThreadSplit split = threadsplit(c.rows - 1, c.multithread);
        ASSERT_EQ(split.workers, c.workers);
        // Holds the row at which the following range must begin. For 7 rows on two workers it goes
        // 0, 4, 7, and the last value must equal the row count.
        int next = 0;
        for (int k = 0; k < split.workers; ++k) {
            const RowRange range = split.ranges[size_t(k)];
            EXPECT_EQ(range.first, c.ranges[size_t(k)].first);
            EXPECT_EQ(range.last, c.ranges[size_t(k)].second);
            EXPECT_EQ(range.first, next) << "no gap, no overlap";
            next = range.last + 1;
            EXPECT_EQ(split.barMaximum(k), range.rows()) << "a bar counts its range's rows";
        }
        EXPECT_EQ(next, c.rows) << "every row is covered";
        // Qt draws a progress bar whose minimum and maximum are both 0 as a moving busy bar, so a
        // bar without a worker needs a maximum above zero.
        for (int k = split.workers; k < kRunWorkers; ++k)
            EXPECT_EQ(split.barMaximum(k), 1) << "an idle bar never shows the busy state";
    }
}

class StandInRun : public RunTest {};

// Waits on a worker's thread, inside one of its pauses, until done() or ten seconds have passed.
bool waitOnWorker(const std::function<bool()>& done) {
    // The condition is tested before the first sleep, so one that already holds costs no time. The
    // limit counts the sleeps of 2 ms, not a clock, so the real wait can be somewhat longer. It
    // sleeps without running an event loop, so done() must not depend on events delivered to this
    // thread.
    for (int waited = 0; !done(); waited += 2) {
        if (waited > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Thirteen rows bring in all four workers with ranges 0-3, 4-7, 8-11 and 12. The missing file (row
// 5) and the throwing one (row 9) fall to workers 2 and 3, so the test also shows that a failure
// does not stop the later rows of its own range.
TEST_F(StandInRun, MissingFileAndThrowingWriterDoNotStopTheRun) {
    QStringList paths;
    for (int i = 0; i < 13; ++i) {
        // Two digits padded with zero, so row 5 is "photo 05.jpg", the name that the result text
        // is compared with below.
        paths << makeImage(media.path(), QStringLiteral("photo %1.jpg").arg(i, 2, 10, QChar(u'0')));
        addRow(paths.last(), kLoaded, kTarget);
    }
    // Removed only after its row was added: the list still names the file, and the run has to find
    // out by itself that it is gone.
    QFile::remove(paths[5]);
    writers.raiseFor[paths[9]] = QStringLiteral("exiftool could not be started.");

    runAndWait();

    // Every file that is there was handed to each writer once, by the worker of its range.
    const int workerOf[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        // The workers run side by side, so the calls of different files interleave in no fixed
        // order. Counting by path keeps the check independent of that order.
        int exif = 0, dates = 0;
        for (const WriterCall& call : writers.calls()) {
            if (call.path != paths[i])
                continue;
            if (call.writer == QLatin1String("exif")) {
                ++exif;
                EXPECT_EQ(call.worker, workerOf[i]);
                EXPECT_EQ(call.value, QStringLiteral("2021:03:04 10:11:12"));
            }
            dates += call.writer == QLatin1String("filedate");
        }
        // Row 5 reaches no writer at all, as its absence is noticed before the first write. Row 9
        // counts as handed over although its writer raised an error.
        EXPECT_EQ(exif, i == 5 ? 0 : 1);
        EXPECT_EQ(dates, i == 5 ? 0 : 1) << "a failed embedded date still gets its file dates";
    }
    EXPECT_TRUE(writers.callsOf(QStringLiteral("backup")).isEmpty());

    const RunState& state = engine.state();
    // The failures are expected in row order, although rows 5 and 9 belong to workers that finish
    // independently of each other.
    EXPECT_EQ(state.faillist, (QStringList{paths[5], paths[9]}));
    // This must be an ASSERT: the lines after it index into the list, and a shorter list would be
    // read past its end.
    ASSERT_EQ(state.failures.size(), 2u);
    EXPECT_EQ(state.failures[0].reason, QStringLiteral("The file is not there."));
    // The file that got its file dates but not its embedded date says both, and counts as
    // changed in part, not as one that could not be changed.
    EXPECT_EQ(state.failures[1].reason,
              QStringLiteral("The embedded date was not written: exiftool could not be started. "
                             "The file dates were set."));
    EXPECT_FALSE(state.failures[0].partial);
    EXPECT_TRUE(state.failures[1].partial);
    EXPECT_TRUE(list.gotprog);
    EXPECT_TRUE(host.listEnabled);
    EXPECT_TRUE(host.listVisible);
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.multiselectCleared);
    // Starting and ending belong to the run as a whole, so each happens once and not once for each
    // of the four workers.
    EXPECT_EQ(writers.endruns(), 1);
    EXPECT_EQ(writers.startengines(), 1);
    EXPECT_EQ(state.boliao, (std::array<bool, 4>{true, true, true, true}));

    const ProgressRecord& window = progress;
    EXPECT_TRUE(window.closebtn);
    EXPECT_FALSE(window.runInProgress);
    EXPECT_EQ(window.statustext, QStringLiteral("Updating Dates On Photos ..."));
    EXPECT_EQ(window.thestatus,
              QStringLiteral("All Done\n\n1 file could not be changed.\n1 file was changed "
                             "only in part."));
    // The details hold one line for each file, as name, path in brackets and reason, in the same
    // order as the failure list.
    const QString details = window.resultdetails;
    EXPECT_TRUE(details.startsWith(QStringLiteral("photo 05.jpg (") + paths[5] +
                                   QStringLiteral("): The file is not there.\nphoto 09.jpg (")))
        << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("photo 09.jpg (") + paths[9] +
                                 QStringLiteral("): The embedded date was not written")));
    EXPECT_TRUE(window.shown && !window.resultdetails.isEmpty());
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(window.workers[size_t(k)].processinfo, QStringLiteral("Status : OK"));
        EXPECT_TRUE(window.shown && window.workers[size_t(k)].shown);
        // At the end every bar stands at 10 of 10, whatever its range was. During the run the
        // maximum is the number of rows in the range, which here would be 4, 4, 4 and 1.
        EXPECT_EQ(window.workers[size_t(k)].maximum, 10);
        EXPECT_EQ(window.workers[size_t(k)].value, 10);
    }
}

TEST_F(StandInRun, AllChangedReadsAllDoneWithTheBackupSentence) {
    host.backup = true;
    // Two blanks before and one after the path. Only these are taken off: the closing slash stays,
    // and so the sentence in the window ends in "backups/.".
    host.backupFolder = QStringLiteral("  ") + file(QStringLiteral("backups/")) + u' ';
    const QString a = makeImage(media.path(), QStringLiteral("a.jpg"));
    addRow(a, kLoaded, kTarget);
    runAndWait();
    const ProgressRecord& window = progress;
    EXPECT_EQ(window.thestatus,
              QStringLiteral("All Done\n\nA Backup of the Original Photos and Videos can be found "
                             "in ") +
                  file(QStringLiteral("backups/")) + QStringLiteral("."));
    EXPECT_EQ(engine.state().ibackuppath, file(QStringLiteral("backups/")))
        << "the folder text is trimmed";
    // Nothing in this test makes the folder, so the run has to create it before the first copy.
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("backups"))).isDir());
    ASSERT_EQ(writers.callsOf(QStringLiteral("backup")).size(), 1);
    EXPECT_EQ(writers.callsOf(QStringLiteral("backup"))[0].value, file(QStringLiteral("backups/")));
    // One worker with a single row: only its pair shows.
    EXPECT_TRUE(window.workers[0].shown);
    for (int k = 1; k < 4; ++k) {
        EXPECT_FALSE(window.workers[size_t(k)].shown);
        EXPECT_FALSE(window.workers[size_t(k)].shown);
    }
    // Where the system cannot set creation dates, the run says so even when every file was
    // changed. With no failure to list, that note is the whole result text.
    if (!filetimes::canSetCreationTime()) {
        EXPECT_EQ(window.resultdetails, QString::fromLatin1(kNoCreationDateNote));
    }
}

// The route depends on the two file dates alone: if either lies before 1971, both are set through
// the "filedatenew" writer, otherwise through "filedate". The first second of 1971 already takes
// the second route.
TEST_F(StandInRun, YearsBefore1971GoThroughDatetack) {
    struct Case {
        const char* creation;
        const char* modification;
        bool datetack;
    };
    const Case cases[] = {
        {"1970-12-31 23:59:59", "2020-01-01 00:00:00", true},
        {"2020-01-01 00:00:00", "1969-07-20 20:17:40", true},
        {"1971-01-01 00:00:00", "1971-01-01 00:00:00", false},
        {"1904-01-01 00:00:00", "1904-01-01 00:00:00", true},
    };
    QStringList paths;
    for (const Case& c : cases) {
        paths << makeImage(media.path(), QStringLiteral("p%1.jpg").arg(paths.size()));
        // The three texts on each side are the creation, modification and embedded date. The
        // embedded one stays at kTarget, so it cannot be what decides the route.
        addRow(paths.last(), {kLoaded, kLoaded, kLoaded},
               {QString::fromLatin1(c.creation), QString::fromLatin1(c.modification), kTarget});
    }
    runAndWait();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const auto tool = writers.callsOf(QStringLiteral("filedatenew"));
        const auto system = writers.callsOf(QStringLiteral("filedate"));
        const auto has = [&](const QList<WriterCall>& calls) {
            return std::any_of(calls.begin(), calls.end(),
                               [&](const WriterCall& call) { return call.path == paths[i]; });
        };
        // Each file must take exactly one of the two routes. A file sent through both would fail
        // one of these two checks.
        EXPECT_EQ(has(tool), c.datetack);
        EXPECT_EQ(has(system), !c.datetack);
        for (const WriterCall& call : tool)
            if (call.path == paths[i]) {
                // The tool gets both dates in one call, creation before modification, also when
                // only one of them is older than 1971.
                EXPECT_EQ(call.value, sqldatetosdate(QString::fromLatin1(c.creation)) + u'|' +
                                          sqldatetosdate(QString::fromLatin1(c.modification)));
            }
    }
}

// Four rows cover the cases: all dates changed, none changed, only the embedded date changed, and
// changed with a backup that fails. Any one changed date is enough for a backup, and without its
// backup a file must not be written.
TEST_F(StandInRun, OnlyChangedRowsAreBackedUpAndAFailedBackupLeavesTheFileAlone) {
    host.backup = true;
    host.backupFolder = file(QStringLiteral("backups"));
    const QString changed = makeImage(media.path(), QStringLiteral("changed.jpg"));
    const QString same = makeImage(media.path(), QStringLiteral("same.jpg"));
    const QString exifOnly = makeImage(media.path(), QStringLiteral("exif only.jpg"));
    const QString refused = makeImage(media.path(), QStringLiteral("refused.jpg"));
    addRow(changed, kLoaded, kTarget);
    addRow(same, kLoaded, kLoaded);
    addRow(exifOnly, {kLoaded, kLoaded, kLoaded}, {kLoaded, kLoaded, kTarget});
    addRow(refused, kLoaded, kTarget);
    writers.failBackups << refused;

    runAndWait();

    QStringList backedUp;
    for (const WriterCall& call : writers.callsOf(QStringLiteral("backup")))
        backedUp << call.path;
    // Four rows stay with one worker, so the backups come in row order. The refused file is in the
    // list because the attempt is recorded even though it failed.
    EXPECT_EQ(backedUp, (QStringList{changed, exifOnly, refused}));
    for (const WriterCall& call : writers.calls())
        if (call.writer != QLatin1String("backup")) {
            EXPECT_NE(call.path, refused) << "a file without its backup is not touched";
        }
    ASSERT_EQ(engine.state().failures.size(), 1u);
    EXPECT_EQ(engine.state().failures[0].path, refused);
    EXPECT_EQ(engine.state().failures[0].reason,
              QStringLiteral("No backup copy could be made, so the file was left as it was: the "
                             "disk is full"));
}

// The embedded date is written beside the worker's pauses: still each file is backed up first,
// then given its embedded date (to its end), then its file dates, and a write that fails on
// the side lands on its own row's failure list.
TEST_F(StandInRun, EachFileIsBackedUpThenWrittenThenDatedAndKeepsItsOwnFailure) {
    host.backup = true;
    host.backupFolder = file(QStringLiteral("backups"));
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << makeImage(media.path(), QStringLiteral("p%1.jpg").arg(i));
        addRow(paths.last(), kLoaded, kTarget);
    }
    // The hook can run for several files at once, so the two lists it fills need a lock.
    std::mutex mutex;
    QStringList ended;
    QStringList datedTooEarly;
    writers.duringExif = [&](const QString& path) {
        // The delay gives a wrong order time to show: file dates set without waiting for the
        // embedded write would already be among the recorded calls when the sleep ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::lock_guard lock(mutex);
        ended << path;
        // The workers record their calls meanwhile.
        const QList<WriterCall> calls = writers.calls();
        for (const WriterCall& call : std::as_const(calls))
            if (call.writer == QLatin1String("filedate") && call.path == path)
                datedTooEarly << path;
    };
    // Row 5 is the last row of the second worker's range 3-5, so its late error must not slip to a
    // row of another worker or get lost at the end of the range.
    writers.raiseFor[paths[5]] = QStringLiteral("exiftool could not be started.");
    runAndWait();
    const QList<WriterCall> calls = writers.calls();
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Calls of the twelve files interleave, but those of one file must keep their order, so
        // the list is filtered by path before it is compared.
        QStringList order;
        for (const WriterCall& call : calls)
            if (call.path == path)
                order << call.writer;
        // The dates the file holds are kept before its first embedded-date write.
        EXPECT_EQ(order, (QStringList{QStringLiteral("backup"), QStringLiteral("backup dates"),
                                      QStringLiteral("snapshot"), QStringLiteral("exif"),
                                      QStringLiteral("filedate")}));
    }
    // The hook ran to its end for each file, the failing one included, so the order check covers
    // that file too.
    EXPECT_EQ(ended.size(), paths.size());
    EXPECT_TRUE(datedTooEarly.isEmpty()) << datedTooEarly.join(u' ').toStdString();
    ASSERT_EQ(engine.state().failures.size(), 1u);
    EXPECT_EQ(engine.state().failures[0].path, paths[5]);
    EXPECT_EQ(engine.state().failures[0].reason,
              QStringLiteral("The embedded date was not written: exiftool could not be started. "
                             "The file dates were set."));
}

// The backup copy of a changed row is made while the worker shows the row: the copy is there
// before the row's display pause ends (the pause waits for it here), and its dates follow.
TEST_F(StandInRun, TheBackupCopyIsMadeDuringTheRowsDisplayPause) {
    host.backup = true;
    host.backupFolder = file(QStringLiteral("backups"));
    // With one worker the display pauses come in row order. The counter can then serve as the row
    // index, and the list filled inside the pause has only one writer.
    host.multithread = false;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << makeImage(media.path(), QStringLiteral("p%1.jpg").arg(i));
        addRow(paths.last(), kLoaded, kTarget);
    }
    // The unchanged row stands last, so it does not shift the index of the three changed rows. It
    // must add nothing to the number of backups.
    addRow(makeImage(media.path(), QStringLiteral("unchanged.jpg")), kLoaded, kLoaded);
    // Atomic because the pause is called on the worker's thread, not on the test's.
    std::atomic<int> shown{0};
    QStringList copiedInPause;
    // Replaces every pause of the engine. Those of another length return at once, which keeps the
    // test quick; only the display pause of a row is used for the check.
    engine.setPause([&](double seconds) {
        if (seconds != kRowShowPauseSeconds)
            return;
        const int row = shown++;
        if (row >= paths.size())
            return;
        // Row 0 waits for at least one backup, row 1 for two, row 2 for three. If a copy were made
        // only after the pause, the wait would run out, nothing would be added, and the comparison
        // with the paths would fail.
        if (waitOnWorker([&] { return writers.callsOf(QStringLiteral("backup")).size() > row; }))
            copiedInPause << writers.callsOf(QStringLiteral("backup"))[row].path;
    });
    runAndWait();
    EXPECT_EQ(copiedInPause, paths);
    EXPECT_EQ(writers.callsOf(QStringLiteral("backup")).size(), paths.size());
    EXPECT_EQ(writers.callsOf(QStringLiteral("backup dates")).size(), paths.size());
    // None of the files changed after its early copy, so no copy may be thrown away and made
    // again.
    EXPECT_TRUE(writers.callsOf(QStringLiteral("backup dropped")).isEmpty());
    EXPECT_TRUE(engine.state().failures.empty());
}

// Three unusable folders: a text that is empty once trimmed, a path below something that is a
// plain file, and a relative path. Each must end the run before any writer is called and leave the
// window and list as they were.
TEST_F(StandInRun, BackupsWithoutAUsableFolderDoNotStart) {
    const QString a = makeImage(media.path(), QStringLiteral("a.jpg"));
    addRow(a, kLoaded, kTarget);
    // A folder cannot be created below a plain file, so making "plain file/sub" is bound to fail.
    writeAll(file(QStringLiteral("plain file")), "x");
    host.backup = true;
    // A relative path would be taken below whatever the working directory is.
    const QString relative = QStringLiteral("qs-relative-backups/");
    for (const QString& folder :
         {QStringLiteral("   "), file(QStringLiteral("plain file/sub")), relative}) {
        SCOPED_TRACE(folder.toStdString());
        host.backupFolder = folder;
        host.messages.clear();
        // A new spy in each round starts at zero, so the single completion counted below belongs
        // to this folder alone.
        QSignalSpy completed(&engine, &RunEngine::runCompleted);
        engine.startRun(true);
        // Read straight after startRun with no event loop between: a run that is refused reports
        // its completion before the call returns.
        EXPECT_EQ(completed.count(), 1);
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_TRUE(host.messages[0].contains(QStringLiteral("backup folder")))
            << host.messages[0].toStdString();
        EXPECT_FALSE(engine.isBusy());
        EXPECT_FALSE(list.gotprog);
        EXPECT_TRUE(host.listEnabled);
        EXPECT_FALSE(host.busy);
        EXPECT_FALSE(progress.shown);
    }
    EXPECT_TRUE(writers.calls().isEmpty());
    // Checked against the working directory, where a relative folder would have been created had
    // it been accepted.
    EXPECT_FALSE(QFileInfo::exists(relative));
}

TEST_F(StandInRun, NothingSelectedIsNothingToProcess) {
    for (int i = 0; i < 3; ++i)
        addRow(makeImage(media.path(), QStringLiteral("%1.jpg").arg(i)), kLoaded, kTarget);
    host.selected = {1};
    runAndWait(false);
    // llistcount is the index of the last copied row, not the number of rows: the one selected row
    // gives 0.
    ASSERT_EQ(engine.state().llistcount, 0);
    EXPECT_EQ(engine.state().filelist.at(0, iFilename), QStringLiteral("1.jpg"));

    // No row selected: the run does not start, and the last run's work array stays.
    host.selected.clear();
    // The run above set this flag, so it is cleared to show that a run with nothing to do does not
    // set it again.
    list.gotprog = false;
    runAndWait(false);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Nothing to Process")});
    EXPECT_FALSE(list.gotprog) << "gotprog is left as it was";
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.listEnabled);
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(engine.state().llistcount, 0);
    // Still the single write of the first run.
    EXPECT_EQ(writers.callsOf(QStringLiteral("exif")).size(), 1);

    // An empty list says so before anything else.
    model.removeAllRows();
    // The earlier message has the same text, so without clearing it the next check could not tell
    // whether a new one was shown.
    host.messages.clear();
    engine.startRun(true);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Nothing to Process")});
    EXPECT_FALSE(engine.isBusy());
}

TEST_F(StandInRun, ATargetThatIsNoDateLeavesItsFileAlone) {
    const QString bad = makeImage(media.path(), QStringLiteral("bad.jpg"));
    const QString good = makeImage(media.path(), QStringLiteral("good.jpg"));
    // February has no 30th, so the modification target is no date. The other two targets are
    // valid, yet none of the three is written: one bad target holds back the whole file.
    addRow(bad, {kLoaded, kLoaded, kLoaded}, {kTarget, QStringLiteral("2021-02-30"), kTarget});
    addRow(good, kLoaded, kTarget);
    runAndWait();
    for (const WriterCall& call : writers.calls())
        EXPECT_EQ(call.path, good);
    ASSERT_EQ(engine.state().failures.size(), 1u);
    EXPECT_EQ(engine.state().failures[0].path, bad);
}

// Code below a writer may raise something that is no std::exception; the worker must not let
// it end the application while other workers are writing.
TEST_F(StandInRun, AnErrorOfAnyKindInARowIsListedAndTheRunAndRevertGoOn) {
    const QString odd = makeImage(media.path(), QStringLiteral("odd.jpg"));
    const QString good = makeImage(media.path(), QStringLiteral("good.jpg"));
    addRow(odd, kLoaded, kTarget);
    addRow(good, kLoaded, kTarget);
    // An int is caught by no handler for std::exception, only by one that takes everything.
    writers.duringExif = [&](const QString& path) {
        if (path == odd)
            throw 42;
    };
    runAndWait();
    ASSERT_EQ(engine.state().failures.size(), 1u);
    EXPECT_EQ(engine.state().failures[0].path, odd);
    // A thrown int carries no text, so the row gets a fixed reason in place of a message.
    EXPECT_EQ(engine.state().failures[0].reason, QString::fromLatin1(kUnknownRowError));
    // Only one of the two rows gets file dates. Unlike an error with a message, which leaves the
    // file dates to be set, one of unknown kind ends the work on its row.
    EXPECT_EQ(writers.callsOf(QStringLiteral("filedate")).size(), 1);
    EXPECT_TRUE(host.uncaught.isEmpty());

    // The revert puts back the embedded dates of the file that the run wrote.
    writers.duringExif = [&](const QString& path) {
        if (path == good)
            throw 42;
    };
    // The run wrote no embedded date into the odd file, so the revert restores only the good one,
    // and there the hook now throws. The failure therefore moves from one file to the other.
    revertAndWait();
    ASSERT_EQ(engine.state().failures.size(), 1u);
    EXPECT_EQ(engine.state().failures[0].path, good);
    // The good file fails before its file dates are set, so this one call belongs to the odd file:
    // its file dates go back although its embedded date was never written.
    EXPECT_EQ(writers.callsOf(QStringLiteral("filedatenew")).size(), 1);
}

TEST_F(StandInRun, AnErrorBeforeTheWorkersStartEndsTheRun) {
    addRow(makeImage(media.path(), QStringLiteral("a.jpg")), kLoaded, kTarget);
    writers.startFails = true;
    engine.startRun(true);
    // The error is reported before startRun returns, as no worker was started. The list must be
    // enabled again and the busy state ended, or the user could do nothing more.
    ASSERT_EQ(host.uncaught.size(), 1);
    EXPECT_FALSE(engine.isBusy());
    EXPECT_TRUE(host.listEnabled);
    EXPECT_FALSE(host.busy);
    EXPECT_FALSE(progress.shown);
    EXPECT_FALSE(list.gotprog);
    EXPECT_TRUE(writers.callsOf(QStringLiteral("exif")).isEmpty());
}

TEST_F(StandInRun, MakelistCopiesTheSelectedRowsInListOrder) {
    for (int i = 0; i < 10; ++i)
        addRow(file(QStringLiteral("%1.jpg").arg(i)), kLoaded, kTarget);
    // A text that is no date, in a selected row: the copy must take the cell as it stands now,
    // without reading or checking it.
    model.setCell(5, sExifDate, QStringLiteral("edited"));
    engine.state().selectedall = false;
    // Given out of order on purpose. The work array follows the list, so the rows arrive as 2, 5,
    // 9.
    host.selected = {9, 2, 5};
    engine.makelist();
    const RunState& state = engine.state();
    ASSERT_EQ(state.llistcount, 2);
    // This too is a last index: columns 0 to 11 are twelve columns.
    EXPECT_EQ(state.filelist.lastColumn(), 11);
    const int from[] = {2, 5, 9};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c <= 11; ++c)
            EXPECT_EQ(state.filelist.at(r, c), model.cell(from[r], c)) << r << ", " << c;
    EXPECT_FALSE(list.isloadinglist());
}

// A writer that holds every embedded-date write until it is released.
class Gate {
public:
    // Counts the caller and then holds it, both under one lock, so a caller that is counted cannot
    // miss the opening. The count is not lowered on leaving, so it tells how many have entered so
    // far.
    void enter() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        // The condition is checked again at each wake-up, so a stray one lets nobody through. If
        // the gate is already open, the caller passes without waiting.
        changed_.wait(lock, [&] { return open_; });
    }
    // Lets go all that are held. The gate stays open for good, so the later files of the run pass
    // straight through.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    // Guards the count and the open flag, which are touched by the writing threads and by the
    // test's own.
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

// Seven rows give two workers with ranges 0-3 and 4-6. The gate stops both in their first file,
// which leaves the run in a steady middle state that can be looked at.
TEST_F(StandInRun, RunsAndRevertsWaitForEachOther) {
    Gate gate;
    writers.duringExif = [&](const QString&) { gate.enter(); };
    QStringList paths;
    for (int i = 0; i < 7; ++i) {
        paths << makeImage(media.path(), QStringLiteral("%1.jpg").arg(i));
        addRow(paths.last(), kLoaded, kTarget);
    }
    // Made before the start, so that no completion can be missed.
    QSignalSpy completed(&engine, &RunEngine::runCompleted);
    engine.startRun(true);
    // A reference, not a copy: the waits below see the record change as the reports arrive.
    const ProgressRecord& window = progress;
    // Both workers hold their first file; their reports reach the window through the queue.
    ASSERT_TRUE(waitFor([&] {
        return gate.waiting() == 2 && window.workers[0].processinfo.startsWith(u"Processing") &&
               window.workers[1].processinfo.startsWith(u"Processing");
    }));

    // Mid-run: two workers, each bar counting its own range.
    EXPECT_TRUE(engine.isBusy());
    EXPECT_FALSE(host.listEnabled);
    EXPECT_TRUE(host.busy);
    EXPECT_FALSE(window.closebtn);
    EXPECT_EQ(window.workers[0].maximum, 4);
    EXPECT_EQ(window.workers[1].maximum, 3);
    // The bar already counts the file in hand, as it stands at 1 while the first write is still
    // held.
    EXPECT_EQ(window.workers[0].value, 1);
    EXPECT_EQ(window.workers[0].processinfo, QStringLiteral("Processing 0.jpg"));
    EXPECT_EQ(window.workers[1].processinfo, QStringLiteral("Processing 4.jpg"));
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(window.workers[size_t(k)].maximum, 0) << "no bar in Qt's busy state";

    // The window stays up while the run writes: its close box is ignored meanwhile.
    EXPECT_TRUE(window.runInProgress);
    EXPECT_TRUE(window.shown);

    // Neither a second run nor a revert starts meanwhile.
    engine.startRun(true);
    engine.revertChanges();
    EXPECT_EQ(model.cell(0, sCreationDate), kTarget) << "the revert did nothing";
    EXPECT_FALSE(engine.state().isreverting());

    gate.open();
    ASSERT_TRUE(waitFor([&] { return completed.count() > 0; }));
    // One more turn of the event loop delivers a second completion that might still be queued, so
    // the count of one below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(writers.callsOf(QStringLiteral("exif")).size(), 7);

    // A revert holds back a run in the same way.
    Gate revertGate;
    writers.duringExif = [&](const QString&) { revertGate.enter(); };
    QSignalSpy reverted(&engine, &RunEngine::revertCompleted);
    engine.revertChanges();
    // One held writer is enough here, where the run with the same seven files held two.
    ASSERT_TRUE(waitFor([&] { return revertGate.waiting() == 1; }));
    EXPECT_TRUE(engine.state().isreverting());
    EXPECT_TRUE(engine.isBusy());
    EXPECT_FALSE(host.listEnabled);
    EXPECT_TRUE(host.busy);
    EXPECT_TRUE(host.timerRunning);
    engine.startRun(true);
    engine.revertChanges();
    // Still the completion of the first run: a run asked for during a revert neither starts nor
    // reports an end.
    EXPECT_EQ(completed.count(), 1);
    revertGate.open();
    ASSERT_TRUE(waitFor([&] { return reverted.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reverted.count(), 1);
    EXPECT_FALSE(engine.isBusy());
    EXPECT_TRUE(host.listEnabled);
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(host.status, QStringLiteral("Status : Dates Reverted"));
    // The revert's writes are recorded as "restore", so an eighth "exif" call could come only from
    // a run that should not have started.
    EXPECT_EQ(writers.callsOf(QStringLiteral("exif")).size(), 7);
    EXPECT_EQ(writers.callsOf(QStringLiteral("restore")).size(), 7);
}

TEST_F(StandInRun, RevertWritesTheRowsOfTheLastRun) {
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << makeImage(media.path(), QStringLiteral("%1.jpg").arg(i));
        addRow(paths.last(), kLoaded, kTarget);
    }
    host.selected = {1, 3};
    runAndWait(false);
    // The selection changes after the run. The revert must go by the rows the run worked on, 1 and
    // 3, and not by what is selected now.
    host.selected = {0, 2};
    QFile::remove(paths[3]);
    writers.notPutBack[paths[1]] = {QStringLiteral("RIFF:DateCreated")};
    // Marks where the run's calls end, so that only those of the revert are looked at later.
    const int before = int(writers.calls().size());
    QSignalSpy changes(&model, &MediaListModel::dataChanged);
    revertAndWait();
    // The list tells its view of the reset in one batch, so a large list does not freeze.
    ASSERT_EQ(changes.count(), 1);
    // The two arguments of the signal are the corners of the changed block. Rows 0 to 3 in one
    // signal cover the whole list.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 3);

    // Every row shows its dates read at load again ...
    for (int i = 0; i < 4; ++i) {
        // Rows 0 and 2 were not in the run, but their targets are reset as well: the reset covers
        // the list, the writing only the run's files.
        for (int c : {sCreationDate, sModificationDate, sExifDate})
            EXPECT_EQ(model.cell(i, c), kLoaded);
        EXPECT_EQ(model.cell(i, iCreationDate), sqldatetodate(kLoaded).displayText());
    }
    // ... but only the files of the run are written back, file dates through datetack.
    const QList<WriterCall> after = writers.calls().mid(before);
    // Both calls belong to row 1. Row 3 was in the run too, but its file is gone and it reaches no
    // writer.
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].writer, QStringLiteral("restore"));
    EXPECT_EQ(after[0].path, paths[1]);
    EXPECT_EQ(after[0].worker, 1);
    EXPECT_EQ(after[1].writer, QStringLiteral("filedatenew"));
    // The tool's form puts the month first and each date in quotes: 2019-05-06 becomes
    // '05/06/2019'. Creation and modification are joined by a bar.
    EXPECT_EQ(after[1].value, QStringLiteral("'05/06/2019 07:08:09'|'05/06/2019 07:08:09'"));
    // The missing file is reported, and so are the dates that could not be put back.
    EXPECT_EQ(engine.state().faillist, (QStringList{paths[1], paths[3]}));
    // The status counts only the file that was not reverted at all. The one reverted in part is
    // left to the message.
    EXPECT_EQ(host.status, QStringLiteral("Status : 1 File could not be Reverted"));
    ASSERT_FALSE(host.messages.isEmpty());
    // Whole failures are listed before partial ones, so row 3 comes ahead of row 1 here although
    // the failure list keeps row order.
    EXPECT_EQ(host.messages.last(),
              QStringLiteral("1 file could not be reverted:\n3.jpg: The file is not there.\n\n1 "
                             "file was reverted only in part:\n1.jpg: These embedded dates could "
                             "not be put back: RIFF:DateCreated. The file dates were set."));
    EXPECT_EQ(progress.workers[0].processinfo,
              QStringLiteral("Status : Reverting Dates on Photos"));

    // After the list is cleared there is nothing left to write back.
    engine.clearworkarray();
    list.gotprog = false;
    const int cleared = int(writers.calls().size());
    revertAndWait();
    EXPECT_EQ(int(writers.calls().size()), cleared);
    EXPECT_EQ(progress.workers[0].processinfo, QStringLiteral("Status : OK"));
}

// Twelve rows give four workers three rows each, and the gate holds each in its first. Stopping
// must let these four finish, file dates included, and start none of the other eight.
TEST_F(StandInRun, QuitFinishesTheFilesBeingWrittenAndTakesNoMore) {
    Gate gate;
    writers.duringExif = [&](const QString&) { gate.enter(); };
    for (int i = 0; i < 12; ++i)
        addRow(makeImage(media.path(), QStringLiteral("%1.jpg").arg(i)), kLoaded, kTarget);
    engine.startRun(true);
    ASSERT_TRUE(waitFor([&] { return gate.waiting() == 4; }));

    // stopAndWait blocks this thread until the workers are done, so the gate has to be opened from
    // another one. The 200 ms let the stop request arrive first; opened earlier, the workers could
    // go on to their next rows.
    std::thread opener([&] {
        QThread::msleep(200);
        gate.open();
    });
    engine.stopAndWait();
    // The thread uses the gate by reference and must have ended before the gate goes out of scope.
    opener.join();

    // The four files being written were finished, and no worker took another row.
    const auto exif = writers.callsOf(QStringLiteral("exif"));
    const auto dates = writers.callsOf(QStringLiteral("filedate"));
    EXPECT_EQ(exif.size(), 4);
    ASSERT_EQ(dates.size(), 4);
    // Compared by path, as the number alone would not show that the files that got their embedded
    // date are the same ones that got their file dates.
    std::set<QString> written;
    for (const WriterCall& call : dates)
        written.insert(call.path);
    for (const WriterCall& call : exif)
        EXPECT_EQ(written.count(call.path), 1u);
    EXPECT_EQ(writers.endruns(), 1);
}

TEST_F(StandInRun, OneFileTwiceIsNeverWrittenByTwoWorkersAtOnce) {
    const QString twice = makeImage(media.path(), QStringLiteral("twice.jpg"));
    // The first counter tells how many writers are in the file at this moment, the second the
    // highest number seen.
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    writers.duringExif = [&](const QString& path) {
        if (path != twice)
            return;
        // A second writer that enters during the sleep raises the first counter to 2, and the
        // highest value keeps that after both have left.
        most = std::max(most.load(), ++inside);
        QThread::msleep(50);
        --inside;
    };
    // Rows 0 and 11 of twelve fall to workers 1 and 4.
    for (int i = 0; i < 12; ++i)
        addRow(i == 0 || i == 11 ? twice : makeImage(media.path(), QStringLiteral("%1.jpg").arg(i)),
               kLoaded, kTarget);
    runAndWait();
    EXPECT_EQ(most.load(), 1);
    // Having to wait for the other worker is no failure: both rows must end well.
    EXPECT_TRUE(engine.state().failures.empty());
}

// The real writers on real files.
class RealRun : public RunTest {
protected:
    RealRun() : RunTest(true) {
        // The fixture's base and the folder are complete before this body runs, so both tools are
        // in place before a test starts its run.
        app.linkRealExiftool();
        app.linkBuiltDatetack();
    }
    AppFolder app;
};

// Uses the same reading of the date text as the code under test, so expected and written times
// follow the same local clock.
std::time_t timeOf(const QString& sql) {
    return sqldatetodate(sql).toTime();
}

TEST_F(RealRun, FourWorkersChangeThirteenPhotosAndTheRevertPutsThemBack) {
    QStringList paths;
    for (int i = 0; i < 13; ++i) {
        paths << makeImage(media.path(), QStringLiteral("photo %1.jpg").arg(i));
        writeTags(paths.last(), {QStringLiteral("-alldates=2019:05:06 07:08:09")});
        // Set after the tags, because writing them changes the file and with it its modification
        // time.
        setModificationTime(paths.last(), timeOf(kLoaded));
        // Each file its own target, so a file written with another row's dates shows.
        const QString target = QStringLiteral("2021-03-04 10:11:%1").arg(i + 10);
        addRow(paths.last(), kLoaded, target);
    }
    runAndWait();

    EXPECT_TRUE(engine.state().failures.empty()) << progress.resultdetails.toStdString();
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        // Adding 10 keeps the seconds at two digits: row 0 aims at 10:11:10 and row 12 at
        // 10:11:22.
        const QString target = QStringLiteral("2021-03-04 10:11:%1").arg(i + 10);
        EXPECT_EQ(tagValue(paths[i], QStringLiteral("DateTimeOriginal")),
                  sqldatetodateexiftool(target));
        EXPECT_EQ(filetimes::modificationTime(paths[i]), timeOf(target));
        int exif = 0;
        // The real writers are recorded as well, so a second write of a photo would show here even
        // if it left the same date.
        for (const WriterCall& call : writers.callsOf(QStringLiteral("exif")))
            exif += call.path == paths[i];
        EXPECT_EQ(exif, 1);
    }
    EXPECT_EQ(entries(media.path()).size(), 13) << "no temporary file is left behind";
    EXPECT_EQ(writers.endruns(), 1);
    EXPECT_EQ(keptexiftool::runningCount(), 0) << "the run ends the kept exiftool processes";

    revertAndWait();
    EXPECT_TRUE(engine.state().failures.empty()) << host.messages.join(u'\n').toStdString();
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tagValue(paths[i], QStringLiteral("DateTimeOriginal")),
                  QStringLiteral("2019:05:06 07:08:09"));
        EXPECT_EQ(filetimes::modificationTime(paths[i]), timeOf(kLoaded));
    }
}

TEST_F(RealRun, BackupsKeepTheOriginalsAndNeverOverwriteOneAnother) {
    const QString backups = file(QStringLiteral("backups"));
    host.backup = true;
    host.backupFolder = backups + u'/';
    QDir().mkpath(file(QStringLiteral("one")));
    QDir().mkpath(file(QStringLiteral("two")));
    const QString first = makeImage(file(QStringLiteral("one")), QStringLiteral("same name.jpg"));
    // The same name in another folder, with its own picture size, so the two copies can be told
    // apart by their bytes.
    const QString second =
        makeImage(file(QStringLiteral("two")), QStringLiteral("same name.jpg"), QSize(32, 32));
    const QString unchanged = makeImage(file(QStringLiteral("one")), QStringLiteral("kept.jpg"));
    for (const QString& path : {first, second, unchanged})
        setModificationTime(path, timeOf(kLoaded));
    // Read before the run, since the run changes both files and the backups must match what they
    // were.
    const QByteArray firstBytes = readAll(first);
    const QByteArray secondBytes = readAll(second);
    addRow(first, kLoaded, kTarget);
    addRow(second, kLoaded, kTarget);
    addRow(unchanged, kLoaded, kLoaded);

    runAndWait();

    // The second file of that name gets a number and does not replace the first copy. The
    // unchanged row leaves no copy at all.
    EXPECT_EQ(entries(backups),
              (QStringList{QStringLiteral("same name (2).jpg"), QStringLiteral("same name.jpg")}));
    EXPECT_EQ(readAll(backups + QStringLiteral("/same name.jpg")), firstBytes);
    EXPECT_EQ(readAll(backups + QStringLiteral("/same name (2).jpg")), secondBytes);
    // A copy carries the modification date of the original, not the time at which it was made.
    for (const QString& copy : entries(backups))
        EXPECT_EQ(filetimes::modificationTime(backups + u'/' + copy), timeOf(kLoaded));
    EXPECT_EQ(filetimes::modificationTime(first), timeOf(kTarget));
    EXPECT_TRUE(progress.thestatus.endsWith(backups + QStringLiteral("/.")));
}

// A copy made while the row is shown is the backup only of the file as it still is when the row
// begins to write: a file rewritten meanwhile is copied anew, and a file gone meanwhile leaves
// no backup at all.
TEST_F(RealRun, ABackupMadeWhileTheRowIsShownIsKeptOnlyForTheFileAsItIsThen) {
    const QString backups = file(QStringLiteral("backups"));
    host.backup = true;
    host.backupFolder = backups;
    host.multithread = false;
    const QString rewritten = makeImage(media.path(), QStringLiteral("rewritten.jpg"));
    const QString gone = makeImage(media.path(), QStringLiteral("gone.jpg"));
    // A folder of its own, so that the replacement picture is not among the files of the run.
    QTemporaryDir elsewhere;
    const QString other = makeImage(elsewhere.path(), QStringLiteral("other.jpg"), QSize(48, 32));
    addRow(rewritten, kLoaded, kTarget);
    addRow(gone, kLoaded, kTarget);
    std::atomic<int> shown{0};
    engine.setPause([&](double seconds) {
        if (seconds == kRowShowPauseSeconds) {
            const int row = shown++;
            // Once the copy is made ahead, the file changes in place, or goes.
            const QString copy = backups + u'/' + QFileInfo(row == 0 ? rewritten : gone).fileName();
            // The change must come after the early copy exists. Before it, the copy would simply
            // hold the new bytes and the test would prove nothing.
            EXPECT_TRUE(waitOnWorker([&] { return QFileInfo::exists(copy); }));
            if (row == 0)
                writeAll(rewritten, readAll(other));
            else
                QFile::remove(gone);
        }
        // The real pause still follows, for every length, so the run keeps its normal timing.
        pauseSeconds(seconds);
    });
    runAndWait();
    // The early copy of the vanished file was there during the pause, as the wait above shows, and
    // has to be removed again.
    EXPECT_EQ(entries(backups), QStringList{QStringLiteral("rewritten.jpg")});
    // The backup holds the bytes the file had when its row began to write, not those of the early
    // copy.
    EXPECT_EQ(readAll(backups + QStringLiteral("/rewritten.jpg")), readAll(other));
    ASSERT_EQ(engine.state().failures.size(), 1u);
    EXPECT_EQ(engine.state().failures[0].path, gone);
    EXPECT_EQ(engine.state().failures[0].reason, QStringLiteral("The file is not there."));
}

TEST_F(RealRun, ARevertTakesOutTheDatesTheRunGaveFilesThatHadNone) {
    // A photo with metadata but no date, one of each of the other routes, and a video whose
    // dates are QuickTime's zero (1904): each read as having no embedded date.
    const QString photo = makeImage(media.path(), QStringLiteral("nodate.jpg"), QSize(568, 190));
    // Tags that are no dates. The revert must take out only what the run added, so the title is
    // looked up again at the end.
    writeTags(photo, {QStringLiteral("-Make=Harbour Cam"), QStringLiteral("-XMP-dc:Title=Pier")});
    const QStringList paths{photo, makeHeic(media.path(), QStringLiteral("nodate.heic")),
                            makeImage(media.path(), QStringLiteral("scan.png")),
                            makeVideo(media.path(), QStringLiteral("clip.mp4"))};
    std::map<QString, QStringList> before;
    for (const QString& path : paths) {
        addLoadedRow(path,
                     path.endsWith(QStringLiteral(".mp4")) ? QStringLiteral("mov")
                                                           : QStringLiteral("pic"),
                     kTarget);
        // The row just added is the last one. This makes sure that the file really was read as
        // having no embedded date, which the test rests on.
        ASSERT_EQ(model.cell(model.rows() - 1, oexifgood), QStringLiteral("bad"))
            << path.toStdString();
        before[path] = dateTags(path);
    }
    runAndWait();
    ASSERT_TRUE(engine.state().failures.empty()) << progress.resultdetails.toStdString();
    // Without this check a run that wrote nothing would pass, since the tags would trivially equal
    // those from before.
    for (const QString& path : paths)
        ASSERT_NE(dateTags(path), before[path]) << path.toStdString() << " got no date";

    // One that can no longer be written keeps the run's dates, and the revert says so.
    const QString locked = paths[2];
    // Read-only for everyone. The owner of a file may still set its times on a POSIX system, which
    // is why the file dates go back while the embedded ones do not.
    setMode(locked, 0444);
    revertAndWait();
    ASSERT_EQ(engine.state().faillist, QStringList{locked})
        << host.messages.join(u'\n').toStdString();
    EXPECT_EQ(engine.state().failures[0].reason,
              QStringLiteral("The embedded dates were not put back: The file cannot be written: "
                             "Permission denied. The file dates were set."));
    EXPECT_EQ(host.status, QStringLiteral("Status : 1 File Reverted only in Part"));
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        if (path == locked)
            continue;
        EXPECT_EQ(dateTags(path), before[path]);
        // The file date goes back to the one read when the row was loaded, which the list still
        // keeps in its own column.
        EXPECT_EQ(filetimes::modificationTime(path),
                  timeOf(model.cell(model.findRowByPath(path), oModificationDate)));
    }
    EXPECT_EQ(tagValue(photo, QStringLiteral("XMP-dc:Title")), QStringLiteral("Pier"));
    EXPECT_EQ(entries(media.path()).size(), 4) << "no temporary file is left behind";
}

TEST_F(RealRun, RunAndRevertSayThatAReplacedFileWasBornAtTheWrite) {
    if (filetimes::canSetCreationTime())
        GTEST_SKIP() << "this system sets creation dates";
    const QString photo = makeImage(media.path(), QStringLiteral("photo.jpg"));
    writeTags(photo, {QStringLiteral("-alldates=2019:05:06 07:08:09")});
    // The stand-in rows that no writer replaces: a file whose embedded date is not written.
    const QString clip = file(QStringLiteral("clip.mts"));
    // The text only gives the file some content. No embedded date is written for this type, so the
    // file stays the same one and only its times change.
    writeAll(clip, "not written");
    addRow(clip, kLoaded, kTarget);
    runAndWait();
    EXPECT_FALSE(progress.resultdetails.contains(u"moment of the write")) << "no file was replaced";

    model.removeAllRows();
    addRow(photo, kLoaded, kTarget);
    // Taken just before the run: a photo that was replaced has a creation time no earlier than
    // this, while one written in place would keep its older one.
    const std::time_t start = std::time(nullptr);
    runAndWait();
    ASSERT_GE(filetimes::creationTime(photo).value_or(0), start) << "the photo is a new file";
    const QString details = progress.resultdetails;
    EXPECT_TRUE(details.contains(QStringLiteral("creation date is the moment of the write")))
        << details.toStdString();

    host.messages.clear();
    revertAndWait();
    EXPECT_EQ(host.status, QStringLiteral("Status : Dates Reverted"));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("moment of the revert")))
        << host.messages[0].toStdString();
}

// Four rounds, pipe and folder, each with and without backups. The rounds with backups come first
// and leave an empty backup folder, which the listing of the media folder expects in every later
// round.
TEST_F(RealRun, APipeOrFolderWhereAFileWasListedIsAFailureAndNothingIsWritten) {
    const QString backups = file(QStringLiteral("backups"));
    host.backupFolder = backups;
    const std::time_t old = timeOf(QStringLiteral("2003-04-05 06:07:08"));
    for (const bool pipe : {true, false})
        for (const bool backup : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (pipe ? "pipe" : "folder") << ", backups " << backup);
            // Loaded as a photo, replaced before the run.
            const QString path = makeImage(media.path(), QStringLiteral("x.jpg"));
            model.removeAllRows();
            addRow(path, kLoaded, kTarget);
            QFile::remove(path);
            const QByteArray native = QFile::encodeName(path);
            ASSERT_EQ(pipe ? ::mkfifo(native.constData(), 0644) : ::mkdir(native.constData(), 0755),
                      0);
            // An old date, so that any write to the file dates shows. It must still be there after
            // the run.
            setModificationTime(path, old);
            host.backup = backup;

            QSignalSpy completed(&engine, &RunEngine::runCompleted);
            engine.startRun(true);
            // Opening a pipe for reading blocks until someone opens it for writing, so a worker
            // that tried it would never come back. The time limit turns that into a failed test.
            if (!waitFor([&] { return completed.count() > 0; }, 20000)) {
                // Let a worker that waits on the pipe go, so that the test can end.
                const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
                // Without blocking, the open succeeds only if a reader is waiting. Opening and
                // closing then gives that reader an end of file.
                if (fd >= 0)
                    ::close(fd);
                waitFor([&] { return completed.count() > 0; });
                ADD_FAILURE() << "the run waits on the pipe";
            }
            ASSERT_EQ(engine.state().failures.size(), 1u);
            EXPECT_EQ(engine.state().failures[0].reason,
                      QStringLiteral("There is no file at this path."));
            EXPECT_EQ(filetimes::modificationTime(path), old);
            EXPECT_TRUE(entries(backups).isEmpty());
            EXPECT_EQ(entries(media.path()),
                      (QStringList{QStringLiteral("backups"), QStringLiteral("x.jpg")}));
            // The first call removes a folder and the second a pipe. In each round one of them
            // fits and the other does nothing.
            QDir().rmdir(path);
            QFile::remove(path);
        }
}

// Dates spread across the spring change: what the list shows, what the run writes into the
// photo and the file date that it sets are one moment, also for the rows whose time the local
// clock skips.
TEST_F(RealRun, ListEmbeddedDateAndFileDateAgreeAcrossTheSpringChange) {
    // In this zone the clock jumped from 02:00 to 03:00 on 28 March 2021. The zone is fixed so
    // that the result does not depend on where the test runs.
    const LocalZone zone("Europe/Berlin");
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << makeImage(media.path(), QStringLiteral("IMG_%1.jpg").arg(i));
        writeTags(paths.last(), {QStringLiteral("-alldates=2019:05:06 07:08:09")});
        addRow(paths.last(), kLoaded, kLoaded);
    }
    IncrementalDateValues spread;
    spread.startDate = spread.startTime = *DateValue::make(2021, 3, 28, 1, 0, 0);
    // Counted from 01:00, the four rows would fall on 01:00, 01:30, 02:00 and 02:30, and the last
    // two are times that the clock skips.
    spread.step = 30;
    spread.unit = StepUnit::Minutes;
    spread.creation = spread.modification = spread.exif = true;
    spreadDatesAll(model, spread);

    runAndWait();

    EXPECT_TRUE(engine.state().failures.empty()) << progress.resultdetails.toStdString();
    // Both skipped times become 03:00, the first moment after the gap, so 02:30 does not turn into
    // 03:30.
    const char* expected[] = {"2021-03-28 01:00:00", "2021-03-28 01:30:00", "2021-03-28 03:00:00",
                              "2021-03-28 03:00:00"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QString target = QString::fromLatin1(expected[i]);
        EXPECT_EQ(model.cell(i, sExifDate), target);
        EXPECT_EQ(model.cell(i, iModificationDate), sqldatetodate(target).displayText());
        EXPECT_EQ(tagValue(paths[i], QStringLiteral("DateTimeOriginal")),
                  sqldatetodateexiftool(target));
        // The file's time is turned back into a local date, which compares it with the date the
        // list shows and not with a number of seconds.
        EXPECT_EQ(DateValue::fromTime(*filetimes::modificationTime(paths[i])),
                  sqldatetodate(target));
    }
}

// A write that the system leaves out on purpose is no failure: only the file that is really
// not changed is counted and listed; the skipped embedded date is said once, as a fact of the
// file's type (or of the missing exiftool), in the run's result and in the revert's.
TEST_F(RealRun, SkippedEmbeddedDatesAreSaidOnceAndNotCountedAsFailures) {
    const QString photo = makeImage(media.path(), QStringLiteral("photo.jpg"));
    const QString clip = makeVideo(media.path(), QStringLiteral("clip.mts"));
    // The ending in capitals must count as the same type, or the sentence about MTS files would be
    // missing or said twice.
    const QString clip2 = makeVideo(media.path(), QStringLiteral("clip 2.MTS"));
    const QString raw = file(QStringLiteral("scan.3fr"));
    QFile::rename(makeImage(media.path(), QStringLiteral("scan.tif"), QSize(568, 190)), raw);
    const QString gone = makeImage(media.path(), QStringLiteral("gone.jpg"));
    for (const QString& path : {photo, clip, clip2, raw, gone})
        addRow(path, kLoaded, kTarget);
    QFile::remove(gone);
    const QString mts = QStringLiteral("The embedded date of MTS files is not written.");
    const QString hasselblad = QStringLiteral("The embedded date of 3FR files is not written.");

    runAndWait();

    const RunState& state = engine.state();
    EXPECT_EQ(state.faillist, QStringList{gone});
    // The two clips and the scan. They are kept apart from the failures, so the count in the
    // window stays at one file.
    EXPECT_EQ(state.skipped.size(), 3u);
    const ProgressRecord& window = progress;
    EXPECT_EQ(window.thestatus, QStringLiteral("All Done\n\n1 file could not be changed."));
    const QString details = window.resultdetails;
    EXPECT_EQ(details.count(mts), 1) << details.toStdString();
    EXPECT_EQ(details.count(hasselblad), 1) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("clip.mts"))) << details.toStdString();
    // Files that failed come first, and the general notes on skipped types follow.
    EXPECT_TRUE(details.startsWith(QStringLiteral("gone.jpg (") + gone)) << details.toStdString();
    for (const QString& path : {photo, clip, clip2, raw})
        EXPECT_EQ(filetimes::modificationTime(path), timeOf(kTarget)) << path.toStdString();
    EXPECT_EQ(tagValue(photo, QStringLiteral("DateTimeOriginal")), sqldatetodateexiftool(kTarget));

    // Without exiftool no embedded date is written; the photos get their file dates all the
    // same, and nothing is called failed.
    QFile::remove(app.exiftool());
    revertAndWait();
    // The state is held by reference, so this is already the result of the revert and no longer
    // that of the run.
    EXPECT_TRUE(state.failures.size() == 1 && state.failures[0].path == gone);
    EXPECT_EQ(host.status, QStringLiteral("Status : 1 File could not be Reverted"));
    ASSERT_FALSE(host.messages.isEmpty());
    const QString message = host.messages.last();
    EXPECT_TRUE(message.startsWith(QStringLiteral("1 file could not be reverted:\ngone.jpg: ")))
        << message.toStdString();
    // Said once for the whole revert, however many files it concerns.
    EXPECT_EQ(message.count(QStringLiteral("exiftool is missing")), 1) << message.toStdString();
    for (const QString& path : {photo, clip, raw})
        EXPECT_EQ(filetimes::modificationTime(path), timeOf(kLoaded)) << path.toStdString();

    // Cleared and loaded anew, the photo is written again.
    model.removeAllRows();
    // Drops the work array of the earlier run, so that the next result can come only from the
    // photo added below.
    engine.clearworkarray();
    list.gotprog = false;
    addRow(photo, kLoaded, kTarget);
    runAndWait();
    EXPECT_TRUE(state.failures.empty());
    // A skipped embedded date leaves the headline as it is; the reason appears only in the
    // details.
    EXPECT_EQ(window.thestatus, QStringLiteral("All Done"));
    EXPECT_TRUE(window.resultdetails.startsWith(
        QStringLiteral("exiftool is missing, so no embedded date is written.")))
        << window.resultdetails.toStdString();
    EXPECT_EQ(filetimes::modificationTime(photo), timeOf(kTarget));
}

} // namespace
} // namespace qs::test
