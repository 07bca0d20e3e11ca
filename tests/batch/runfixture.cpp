/*
 * Drives a run engine against writers that log each call, then either hand it to the real writers
 * or answer with a ready-made result. A test appends rows to the model, starts a run or a revert,
 * waits for the engine's completion signal and then reads the log, the host and the progress
 * record. Calls may arrive on several threads, so the log sits behind one mutex and the counters
 * are atomic. The failure sets, maps and hook are read without that lock, so they must be filled
 * before the run starts.
 */
#include "tests/batch/runfixture.h"

#include "mediadates/datereader.h"
#include "mediadates/datetexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

namespace qs::test {

QList<WriterCall> RecordingWriters::calls() const {
    std::lock_guard lock(mutex_);
    // A copy of its own: a shared one would let a worker's next record take the list for
    // unshared (Qt reads the share count without ordering) and move the calls out from under
    // the reader on another thread.
    QList<WriterCall> copy = calls_;
    copy.detach();
    return copy;
}

// Entries keep the order in which they were recorded. The name must match exactly: a misspelt one
// gives an empty list, which looks the same as a writer that was not called.
QList<WriterCall> RecordingWriters::callsOf(const QString& writer) const {
    std::lock_guard lock(mutex_);
    QList<WriterCall> found;
    for (const WriterCall& call : calls_)
        if (call.writer == writer)
            found << call;
    return found;
}

void RecordingWriters::record(WriterCall call) {
    // Held for the append alone, so the hooks and real writers that run afterwards can block, or
    // read calls() themselves, without a deadlock.
    std::lock_guard lock(mutex_);
    calls_ << std::move(call);
}

void RecordingWriters::startengine() {
    // Counted before the possible throw, so a failed start shows up in startengines() too.
    ++startengines_;
    if (startFails)
        throw Error(QStringLiteral("exiftool could not be started."));
    if (real_)
        writers_.startengine();
}

BackupCopy RecordingWriters::makeBackupCopy(const QString& path, const QString& ibackuppath) {
    record({QStringLiteral("backup"), path, ibackuppath, 0});
    BackupCopy result;
    if (failBackups.contains(path)) {
        // Only the WriteResult part is assigned; the copy path keeps its default, as no copy was
        // made. This comes before the real writers are asked, so a path in failBackups fails in
        // either mode without touching the disk.
        static_cast<WriteResult&>(result) = WriteResult::failed(QStringLiteral("the disk is full"));
        return result;
    }
    if (real_)
        return writers_.makeBackupCopy(path, ibackuppath);
    // A stand-in copy goes by the name of its file, so that its dates are told apart.
    result.outcome = WriteResult::Outcome::Written;
    result.copy = path;
    return result;
}

BackupResult RecordingWriters::dateBackupCopy(const BackupCopy& copy) {
    record({QStringLiteral("backup dates"), copy.copy, QString(), 0});
    return real_ ? writers_.dateBackupCopy(copy) : BackupResult(copy);
}

void RecordingWriters::dropBackupCopy(const BackupCopy& copy) {
    record({QStringLiteral("backup dropped"), copy.copy, QString(), 0});
    if (real_)
        writers_.dropBackupCopy(copy);
}

ExifWriteResult RecordingWriters::updateexiftooldatenonstore(const QString& path,
                                                             const QString& date, qint64 worker) {
    record({QStringLiteral("exif"), path, date, worker});
    // Runs on the calling thread, after the call is logged and before anything is raised or
    // written, so a test can hold a worker here or change the file under it.
    if (duringExif)
        duringExif(path);
    if (const auto raise = raiseFor.find(path); raise != raiseFor.end())
        throw Error(raise->second);
    if (real_)
        return writers_.updateexiftooldatenonstore(path, date, worker);
    ExifWriteResult result;
    result.outcome = WriteResult::Outcome::Written;
    return result;
}

SnapshotResult RecordingWriters::takedatesnapshot(const QString& path) {
    record({QStringLiteral("snapshot"), path, QString(), 0});
    if (real_)
        return writers_.takedatesnapshot(path);
    return {DateSnapshot{}, QString()};
}

RestoreResult RecordingWriters::restoredatesnapshot(const QString& path,
                                                    const DateSnapshot& snapshot, qint64 worker) {
    record({QStringLiteral("restore"), path, QString(), worker});
    if (duringExif)
        duringExif(path);
    if (real_)
        return writers_.restoredatesnapshot(path, snapshot, worker);
    RestoreResult result;
    result.outcome = WriteResult::Outcome::Written;
    if (const auto kept = notPutBack.find(path); kept != notPutBack.end())
        result.notPutBack = kept->second;
    return result;
}

WriteResult RecordingWriters::updatefiledate(const QString& path, const DateValue& creation,
                                             const DateValue& modification) {
    // Both dates share one value, creation first: A and B are logged as "A|B". The worker is
    // logged as 0, since this call is not told which one made it.
    record(
        {QStringLiteral("filedate"), path, creation.sqlText() + u'|' + modification.sqlText(), 0});
    if (failFileDates.contains(path))
        return WriteResult::failed(QStringLiteral("refused"));
    if (real_)
        return writers_.updatefiledate(path, creation, modification);
    return WriteResult::wrote();
}

WriteResult RecordingWriters::updatefiledatenew(const QString& path, const QString& creation,
                                                const QString& modification, qint64 unused) {
    record({QStringLiteral("filedatenew"), path, creation + u'|' + modification, unused});
    if (failFileDates.contains(path))
        return WriteResult::failed(QStringLiteral("refused"));
    if (real_)
        return writers_.updatefiledatenew(path, creation, modification, unused);
    return WriteResult::wrote();
}

void RecordingWriters::endrun() {
    ++endruns_;
    if (real_)
        writers_.endrun();
}

RunTest::RunTest(bool realWriters) : writers(realWriters) {
    if (!realWriters)
        engine.setPause([this](double) { ++pauses; });
}

// The record is the context object of each connection, so a signal emitted on another thread is
// queued to the record's thread. The plain fields therefore need no lock, but such changes arrive
// only while that thread's event loop runs.
ProgressRecord::ProgressRecord(const RunEngine& engine) {
    connect(&engine, &RunEngine::progressShown, this, [this] { shown = true; });
    connect(&engine, &RunEngine::progressHidden, this, [this] { shown = false; });
    connect(&engine, &RunEngine::runInProgressChanged, this,
            [this](bool running) { runInProgress = running; });
    connect(&engine, &RunEngine::headingChanged, this,
            [this](const QString& text) { statustext = text; });
    connect(&engine, &RunEngine::workerLineChanged, this,
            [this](int k, const QString& text) { workers[size_t(k)].processinfo = text; });
    connect(&engine, &RunEngine::workerShown, this,
            [this](int k, bool visible) { workers[size_t(k)].shown = visible; });
    connect(&engine, &RunEngine::workerMaximumChanged, this,
            [this](int k, int maximum) { workers[size_t(k)].maximum = maximum; });
    connect(&engine, &RunEngine::workerValueChanged, this,
            [this](int k, int value) { workers[size_t(k)].value = value; });
    connect(&engine, &RunEngine::resultChanged, this,
            [this](const QString& message, const QString& details) {
                thestatus = message;
                resultdetails = details;
            });
    connect(&engine, &RunEngine::closeShown, this, [this](bool visible) { closebtn = visible; });
}

void RunTest::addRow(const QString& path, const QString& loaded, const QString& target) {
    addRow(path, {loaded, loaded, loaded}, {target, target, target});
}

void RunTest::addRow(const QString& path, const QStringList& loaded, const QStringList& target,
                     const QString& exifgood) {
    // A text that does not parse gives an empty display cell, while the raw text still goes into
    // the row below.
    const auto display = [](const QString& sql) {
        try {
            return sqldatetodate(sql).displayText();
        } catch (const DateTextError&) {
            return QString();
        }
    };
    QStringList cells{QFileInfo(path).fileName(), display(target[0]), display(target[1]),
                      display(target[2]), path};
    // Cells go by position: name 0, shown targets 1 to 3, path 4, target texts 5 to 7, loaded
    // texts 8 to 10, exifgood 11. Both lists must hold exactly three dates, or the later cells
    // shift.
    cells << target << loaded << exifgood;
    // As a loader takes it: the row is written only while its path leads to this file.
    model.appendRow(cells, rowidentity(path));
}

void RunTest::addLoadedRow(const QString& path, const QString& kind, const QString& target) {
    addLoadedRow(path, kind);
    // The row just appended is the last: with three rows before it, rows() is now 4 and row 3 gets
    // the targets.
    setTargets(model.rows() - 1, target);
}

void RunTest::addLoadedRow(const QString& path, const QString& kind) {
    // Reads the file at once, so it must already exist with the dates the test wants seen as
    // loaded.
    const filedates dates = getfiledate(path, kind);
    const QStringList loaded{dates.creationdate.sqlText(), dates.modificationdate.sqlText(),
                             dates.exifdate.sqlText()};
    addRow(path, loaded, loaded, dates.exiftest);
}

void RunTest::setTargets(int row, const QString& target) {
    for (const int cell : {sCreationDate, sModificationDate, sExifDate})
        model.setCell(row, cell, target);
}

bool RunTest::waitFor(const std::function<bool()>& done, int ms) {
    return waitUntil(done, ms);
}

void RunTest::runAndWait(bool selectedall) {
    // Attached before the start, so a completion emitted inside startRun is counted as well.
    QSignalSpy completed(&engine, &RunEngine::runCompleted);
    engine.startRun(selectedall);
    // A timeout leaves this helper only; the calling test carries on unless it checks for a fatal
    // failure.
    ASSERT_TRUE(waitFor([&] { return completed.count() > 0; })) << "the run did not complete";
    // A second completion would come through the event loop right after the first.
    QCoreApplication::processEvents();
    EXPECT_EQ(completed.count(), 1);
    EXPECT_FALSE(engine.state().isrunning());
}

void RunTest::revertAndWait() {
    QSignalSpy completed(&engine, &RunEngine::revertCompleted);
    engine.revertChanges();
    // A revert that is already over, or did not begin, when the call returns is not waited for;
    // waiting for its signal could then run to the timeout.
    if (engine.state().isreverting()) {
        ASSERT_TRUE(waitFor([&] { return completed.count() > 0; })) << "the revert did not end";
    }
    EXPECT_FALSE(engine.state().isreverting());
}

} // namespace qs::test
