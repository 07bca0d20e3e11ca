#include "batch/rowworker.h"

#include "batch/stepthread.h"
#include "mediadates/datetexts.h"
#include "medialist/readahead.h"
#include "platform/imagedestination.h"
#include "platform/imagesource.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <sys/stat.h>
#include <utility>

namespace qs {

PathLocks::Hold::Hold(PathLocks& locks, QString key) : locks_(locks), key_(std::move(key)) {
    std::unique_lock lock(locks_.mutex_);
    locks_.released_.wait(lock, [&] { return locks_.busy_.count(key_) == 0; });
    locks_.busy_.insert(key_);
}

PathLocks::Hold::~Hold() {
    {
        std::lock_guard lock(locks_.mutex_);
        locks_.busy_.erase(key_);
    }
    locks_.released_.notify_all();
}

void RunJob::renewed(const RowIdentity& before, const RowIdentity& after) {
    std::lock_guard lock(renewedMutex_);
    renewed_.emplace_back(before, after);
}

std::vector<std::pair<RowIdentity, RowIdentity>> RunJob::renewedFiles() const {
    std::lock_guard lock(renewedMutex_);
    return renewed_;
}

std::optional<EmbeddedDateRecord::Entry> EmbeddedDateRecord::find(const QString& file) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(file);
    if (found == entries_.end())
        return std::nullopt;
    return found->second;
}

void EmbeddedDateRecord::put(const QString& file, Entry entry) {
    std::lock_guard lock(mutex_);
    entries_[file] = std::move(entry);
}

void EmbeddedDateRecord::erase(const QString& file) {
    std::lock_guard lock(mutex_);
    entries_.erase(file);
}

void EmbeddedDateRecord::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

namespace {

const QString kFileMissing = QStringLiteral("The file is not there.");
const QString kNoFile = QStringLiteral("There is no file at this path.");

// One file as the file system knows it, so that two names of it share one lock.
QString lockKey(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// The file that path names, as the file system tells files apart.
std::pair<dev_t, ino_t> identity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {0, 0};
    return {info.st_dev, info.st_ino};
}

// The embedded-date write, counting the files that it replaced by a new one.
template <typename Write> auto writeEmbedded(RunJob& job, const QString& path, Write write) {
    const auto before = identity(path);
    const auto result = write();
    if (before != identity(path))
        ++job.replaced;
    return result;
}

QString writeFailure(const QString& what, const WriteResult& result) {
    return result.detail.isEmpty() ? what : what + QStringLiteral(": ") + result.detail;
}

QString errorText(const std::exception& error) {
    return QString::fromStdString(error.what());
}

// Whether a target of the row differs from its date read at load: only such a row is written.
bool targetsChanged(const RunRow& row) {
    return row.targetExif != row.loadedExif || row.targetModification != row.loadedModification ||
           row.targetCreation != row.loadedCreation;
}

// The backup copy of a changed row, made on the worker's step thread while the worker shows
// the row (its display pause), so that the copy and its flush take no time of their own. The
// row takes the copy only while the file is as it was before the copy began; otherwise it
// makes the copy anew, as it would have without one made ahead. The order on disk stays: the
// copy is whole and flushed before anything of the file is written.
class EarlyBackup {
public:
    // Starts the copy when the row will want one, and its file is there as it was loaded.
    EarlyBackup(RunJob& job, const RunRow& row, StepThread& steps) : job_(job) {
        if (!job.ibackuporg || !targetsChanged(row) || !row.sameFileAs.isEmpty() ||
            !imagesource::isRegularFile(row.path) ||
            !identityproblem(row.identity, row.path).isEmpty())
            return;
        before_ = fileidentity(row.path);
        copy_ = steps.start(
            [&job, &row] { return job.writers->makeBackupCopy(row.path, job.ibackuppath); });
    }
    // A copy that the row did not take (it was not written, or failed before its backup) is
    // removed; the step thread is done with the row's values before the row goes.
    ~EarlyBackup() {
        if (!copy_.valid())
            return;
        try {
            job_.writers->dropBackupCopy(copy_.get());
        } catch (...) {
            // A copy that could not be made left nothing to remove.
        }
    }
    EarlyBackup(const EarlyBackup&) = delete;
    EarlyBackup& operator=(const EarlyBackup&) = delete;

    // The row's copy: the one made ahead while the file is still as it was, else a new one.
    BackupCopy take(const RunRow& row) {
        if (copy_.valid()) {
            BackupCopy made = copy_.get();
            if (fileidentity(row.path) == before_)
                return made;
            job_.writers->dropBackupCopy(made);
        }
        return job_.writers->makeBackupCopy(row.path, job_.ibackuppath);
    }

private:
    RunJob& job_;
    // The file as a copy made of it can tell: a change of its contents or of its status moves
    // its change time.
    FileIdentity before_;
    std::future<BackupCopy> copy_;
};

// What the embedded date of a row of a run needs.
enum class EmbeddedStep {
    None,    // the file holds the target already: the date read at load, or the one written since
    Write,   // the target written
    PutBack, // the target is the date read at load again: the snapshot from before put back
};

EmbeddedStep embeddedStep(const RunRow& row,
                          const std::optional<EmbeddedDateRecord::Entry>& entry) {
    const QString& held = entry ? entry->written : row.loadedExif;
    if (row.targetExif == held)
        return EmbeddedStep::None;
    if (entry && entry->before && row.targetExif == row.loadedExif)
        return EmbeddedStep::PutBack;
    return EmbeddedStep::Write;
}

// Puts the snapshot back and keeps the record: a file that holds its dates of the load again
// has no entry; one that could not be given all of them keeps the snapshot for a later try.
RestoreResult putBack(RunJob& job, const RunRow& row, const QString& file,
                      const EmbeddedDateRecord::Entry& entry, int k) {
    const RestoreResult result = writeEmbedded(job, row.path, [&] {
        return job.writers->restoredatesnapshot(row.path, *entry.before, k);
    });
    if (result.written() && result.notPutBack.isEmpty()) {
        job.embedded->erase(file);
    } else if (result.written()) {
        EmbeddedDateRecord::Entry kept = entry;
        kept.written = row.loadedExif;
        job.embedded->put(file, kept);
    }
    return result;
}

// The target written into the file, after the snapshot of its dates when it has none yet.
RestoreResult writeTargetDate(RunJob& job, const RunRow& row, const QString& file,
                              const std::optional<EmbeddedDateRecord::Entry>& entry,
                              const QString& exifText, int k) {
    SnapshotResult before;
    if (!entry)
        before = job.writers->takedatesnapshot(row.path);
    RestoreResult result;
    static_cast<WriteResult&>(result) = writeEmbedded(job, row.path, [&] {
        return job.writers->updateexiftooldatenonstore(row.path, exifText, k);
    });
    if (result.written()) {
        EmbeddedDateRecord::Entry written =
            entry ? *entry : EmbeddedDateRecord::Entry{before.snapshot, before.why, {}};
        written.written = row.targetExif;
        job.embedded->put(file, written);
    }
    return result;
}

// What one row did and did not do, for its line in the result.
struct RowReport {
    QStringList notDone; // why each write that was asked for was not done
    QStringList done;    // what was done all the same, said when something was not
    QStringList skips;   // writes left out on purpose: facts, no failures

    // The reasons, followed by what was done all the same; each a sentence then.
    QStringList reasons() const {
        if (notDone.isEmpty() || done.isEmpty())
            return notDone;
        QStringList reasons;
        for (const QString& reason : notDone)
            reasons << (reason.endsWith(u'.') ? reason : reason + u'.');
        return reasons + done;
    }
    bool partly() const { return !notDone.isEmpty() && !done.isEmpty(); }
};

// A writer that speaks of the file speaks of its embedded dates once the file dates have been
// set all the same.
QString embeddedOnly(QString reason) {
    reason.replace(QStringLiteral("The file was left as it was"),
                   QStringLiteral("Its embedded dates were left as they were"));
    reason.replace(QStringLiteral("the file was left as it was"),
                   QStringLiteral("its embedded dates were left as they were"));
    reason.replace(QStringLiteral("so it was left as it was"),
                   QStringLiteral("so its embedded dates were left as they were"));
    return reason;
}

// The embedded-date step of a row into its report: what in the reason names the step, done
// what is said when it was done while another write was not. Returns whether the step failed.
bool reportEmbedded(const RunRow& row, const QString& what, const QString& done,
                    const std::function<RestoreResult()>& step, RowReport& report) {
    try {
        const RestoreResult result = step();
        if (result.outcome == WriteResult::Outcome::Skipped && QFileInfo(row.path).isFile()) {
            report.skips << result.detail;
            return false;
        }
        if (!result.written()) {
            report.notDone << writeFailure(what, result);
            return true;
        }
        if (!result.notPutBack.isEmpty()) {
            report.notDone << QStringLiteral("These embedded dates could not be put back: %1.")
                                  .arg(result.notPutBack.join(QStringLiteral(", ")));
            return true;
        }
        report.done << done;
    } catch (const std::exception& error) {
        report.notDone << what + QStringLiteral(": ") + errorText(error);
        return true;
    }
    return false;
}

// The file dates of a row into its report; embeddedFailed says that the embedded step before
// them failed, whose reason then speaks of the embedded dates only when these were set.
void reportFileDates(const std::function<WriteResult()>& write, bool embeddedFailed,
                     RowReport& report) {
    try {
        const WriteResult dates = write();
        if (!dates.written()) {
            report.notDone << writeFailure(QStringLiteral("The file dates were not set"), dates);
            return;
        }
        if (embeddedFailed)
            report.notDone.first() = embeddedOnly(report.notDone.first());
        report.done << QStringLiteral("The file dates were set.");
    } catch (const std::exception& error) {
        report.notDone << QStringLiteral("The file dates were not set: ") + errorText(error);
    }
}

// The writes of one existing file of a date-change run. The reasons why the file was not
// changed as asked, none when it was; the writes left out on purpose go into skips.
QStringList changeRow(RunJob& job, const RunRow& row, int k, StepThread& steps,
                      imagedestination::DeferredRemoval& removal, EarlyBackup& early,
                      QStringList& skips) {
    // The date texts are derived before anything is written, so a target that is not a date
    // leaves the file untouched.
    const QString creationTool = sqldatetosdate(row.targetCreation);
    const QString modificationTool = sqldatetosdate(row.targetModification);
    const QString exifText = sqldatetodateexiftool(row.targetExif);
    const DateValue creation = sqldatetodate(row.targetCreation);
    const DateValue modification = sqldatetodate(row.targetModification);

    const bool changed = targetsChanged(row);
    if (changed) {
        if (job.ibackuporg) {
            BackupResult backup;
            try {
                const BackupCopy copy = early.take(row);
                backup = copy.written() ? job.writers->dateBackupCopy(copy) : BackupResult(copy);
            } catch (const std::exception& error) {
                return {QStringLiteral("No backup copy could be made, so the file was left as "
                                       "it was: ") +
                        errorText(error)};
            }
            if (!backup.written())
                return {writeFailure(
                    QStringLiteral("No backup copy could be made, so the file was left as it was"),
                    backup)};
        }
    }

    // Only what the user changed is written: the embedded date when its target is not what
    // the file holds. The file is held by this worker (its path lock), so its entry stays
    // as read here until the row is done.
    const QString file = lockKey(row.path);
    const std::optional<EmbeddedDateRecord::Entry> entry = job.embedded->find(file);
    const EmbeddedStep step = embeddedStep(row, entry);
    // The embedded date is written on the worker's step thread while the worker takes the
    // pauses after the backup and after the write; the file dates wait for the write, so the
    // file is still backed up first, then given its embedded date, then its file dates.
    // The file that the write replaces is freed by the worker's removal, off the write's path.
    std::future<RestoreResult> exif;
    if (step == EmbeddedStep::Write)
        exif = steps.start([&] {
            const imagedestination::DeferredRemoval::Use use(removal);
            return writeTargetDate(job, row, file, entry, exifText, k);
        });
    else if (step == EmbeddedStep::PutBack)
        exif = steps.start([&] {
            const imagedestination::DeferredRemoval::Use use(removal);
            return putBack(job, row, file, *entry, k);
        });
    // Whatever happens meanwhile, the row is not left before the write has ended: it works on
    // this row's values.
    const struct WaitForWrite {
        std::future<RestoreResult>& write;
        ~WaitForWrite() {
            if (write.valid())
                write.wait();
        }
    } waitForWrite{exif};
    if (changed)
        job.pause(kAfterBackupPauseSeconds);
    job.pause(kAfterExifSleepSeconds);
    RowReport report;
    bool embeddedFailed = false;
    if (exif.valid())
        embeddedFailed = reportEmbedded(
            row,
            step == EmbeddedStep::PutBack
                ? QStringLiteral("The embedded dates of the load were not put back")
                : QStringLiteral("The embedded date was not written"),
            QStringLiteral("The embedded date was written."), [&] { return exif.get(); }, report);

    reportFileDates(
        [&] {
            return creation.year() < kFirstSystemDateYear ||
                           modification.year() < kFirstSystemDateYear
                       ? job.writers->updatefiledatenew(row.path, creationTool, modificationTool, 1)
                       : job.writers->updatefiledate(row.path, creation, modification);
        },
        embeddedFailed, report);
    skips << report.skips;
    if (report.partly())
        emit job.reporter->rowPartlyChanged(k, row.index);
    return report.reasons();
}

// The revert of one existing file: its embedded dates as they were before the runs, when a
// run wrote them, then the file dates read at load.
QStringList revertRow(RunJob& job, const RunRow& row, QStringList& skips) {
    const QString creationTool = sqldatetosdate(row.targetCreation);
    const QString modificationTool = sqldatetosdate(row.targetModification);
    const QString file = lockKey(row.path);
    RowReport report;
    bool embeddedFailed = false;
    if (const std::optional<EmbeddedDateRecord::Entry> entry = job.embedded->find(file)) {
        if (!entry->before) {
            report.notDone << QStringLiteral("The embedded dates were not put back, since they "
                                             "could not be read before the run changed them: ") +
                                  entry->why;
            embeddedFailed = true;
        } else {
            embeddedFailed = reportEmbedded(
                row, QStringLiteral("The embedded dates were not put back"),
                QStringLiteral("The embedded dates were put back."),
                [&] { return putBack(job, row, file, *entry, 1); }, report);
        }
    }
    reportFileDates(
        [&] { return job.writers->updatefiledatenew(row.path, creationTool, modificationTool, 1); },
        embeddedFailed, report);
    skips << report.skips;
    if (report.partly())
        emit job.reporter->rowPartlyChanged(1, row.index);
    return report.reasons();
}

// Runs one row's writes, turning every error into a reason on the failure list. A row whose
// path no longer leads to the file that it named at load is not written at all.
template <typename Write> void handleRow(RunJob& job, const RunRow& row, int k, Write write) {
    if (!row.sameFileAs.isEmpty()) {
        emit job.reporter->rowSkipped(k, row.index, row.path, row.name, row.sameFileAs);
        return;
    }
    QStringList reasons;
    QStringList skips;
    bool written = false; // the writes began and the file at the path is still the row's
    try {
        if (!QFileInfo::exists(row.path)) {
            reasons << kFileMissing;
        } else if (!imagesource::isRegularFile(row.path)) {
            // A named pipe would hold the writers for ever, and a folder is no media file.
            reasons << kNoFile;
        } else if (const QString problem = identityproblem(row.identity, row.path);
                   !problem.isEmpty()) {
            reasons << problem;
        } else {
            const PathLocks::Hold hold(job.locks, lockKey(row.path));
            written = true;
            reasons = write(row, skips);
        }
    } catch (const imagedestination::FileReplaced& replaced) {
        // Another program's file is at the path now: nothing more is written to it.
        reasons = QStringList{replaced.message()};
        skips.clear();
        written = false;
    } catch (const std::exception& error) {
        reasons = QStringList{errorText(error)};
    } catch (...) {
        // Nothing may end the thread while other workers are writing their files.
        reasons = QStringList{QString::fromLatin1(kUnknownRowError)};
    }
    // The embedded-date write puts a new file in the old one's place: the row names it now.
    if (written && row.identity.known) {
        const RowIdentity now = rowidentity(row.path);
        if (now.known && !now.sameFile(row.identity))
            job.renewed(row.identity, now);
    }
    if (!reasons.isEmpty())
        emit job.reporter->rowFailed(k, row.index, row.path, row.name, reasons.join(u' '));
    for (const QString& skip : skips)
        emit job.reporter->rowSkipped(k, row.index, row.path, row.name, skip);
}

} // namespace

void processall(const WorkerStart& start, int first, int last, int k) {
    RunJob& job = *start.job;
    try {
        // The removal outlives the step thread, whose writes hand it the files they replaced;
        // the worker reports its range done only when both have ended.
        imagedestination::DeferredRemoval removal;
        StepThread steps;
        int count = 0;
        for (int i = first; i <= last; ++i) {
            if (job.stop.load())
                break;
            const RunRow& row = start.rows->at(size_t(i - start.range.first));
            ++count;
            emit job.reporter->rowStarted(k, row.name, count);
            EarlyBackup early(job, row, steps);
            job.pause(kRowShowPauseSeconds);
            handleRow(job, row, k, [&](const RunRow& r, QStringList& skips) {
                return changeRow(job, r, k, steps, removal, early, skips);
            });
            job.boliao[size_t(k - 1)] = i == last;
            QThread::yieldCurrentThread();
        }
    } catch (const std::exception& error) {
        emit job.reporter->workerError(errorText(error));
    } catch (...) {
        emit job.reporter->workerError(QString::fromLatin1(kUnknownRowError));
    }
    emit job.reporter->rangeDone(k, job.boliao[size_t(k - 1)].load());
}

void processrevertall(const WorkerStart& start) {
    RunJob& job = *start.job;
    try {
        const int n = int(start.rows->size()) - 1;
        for (int i = 0; i <= n; ++i) {
            if (job.stop.load())
                break;
            handleRow(job, start.rows->at(size_t(i)), 1, [&](const RunRow& r, QStringList& skips) {
                return revertRow(job, r, skips);
            });
            job.boliao[0] = i == n;
            QThread::yieldCurrentThread();
        }
    } catch (const std::exception& error) {
        emit job.reporter->workerError(errorText(error));
    } catch (...) {
        emit job.reporter->workerError(QString::fromLatin1(kUnknownRowError));
    }
}

void processThread1_Run(const WorkerStart& start) {
    processall(start, start.range.first, start.range.last, 1);
}

void processThread2_Run(const WorkerStart& start) {
    processall(start, start.range.first, start.range.last, 2);
}

void processThread3_Run(const WorkerStart& start) {
    processall(start, start.range.first, start.range.last, 3);
}

void processThread4_Run(const WorkerStart& start) {
    processall(start, start.range.first, start.range.last, 4);
}

void undothread_Run(const WorkerStart& start) {
    processrevertall(start);
}

} // namespace qs
