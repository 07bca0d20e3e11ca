#include "batch/rowworker.h"

#include "batch/stepthread.h"
#include "mediadates/datetexts.h"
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
template <typename Write>
ExifWriteResult writeEmbedded(RunJob& job, const QString& path, Write write) {
    const auto before = identity(path);
    const ExifWriteResult result = write();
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

// The embedded date of one row: why it was not written (what, and the writer's detail), or,
// for a write that was left out on purpose (no failure, unless the file has gone meanwhile),
// the fact in skips.
template <typename Write>
void writeExif(const RunRow& row, const QString& what, QStringList& reasons, QStringList& skips,
               Write write) {
    try {
        const ExifWriteResult exif = write();
        if (exif.outcome == WriteResult::Outcome::Skipped && QFileInfo(row.path).isFile())
            skips << exif.detail;
        else if (!exif.written())
            reasons << writeFailure(what, exif);
    } catch (const std::exception& error) {
        reasons << what + QStringLiteral(": ") + errorText(error);
    }
}

// The writes of one existing file of a date-change run. The reasons why the file was not
// changed as asked, none when it was; the writes left out on purpose go into skips.
QStringList changeRow(RunJob& job, const RunRow& row, int k, StepThread& steps,
                      QStringList& skips) {
    QStringList reasons;
    // The date texts are derived before anything is written, so a target that is not a date
    // leaves the file untouched.
    const QString creationTool = sqldatetosdate(row.targetCreation);
    const QString modificationTool = sqldatetosdate(row.targetModification);
    const QString exifText = sqldatetodateexiftool(row.targetExif);
    const DateValue creation = sqldatetodate(row.targetCreation);
    const DateValue modification = sqldatetodate(row.targetModification);

    const bool changed = row.targetExif != row.loadedExif ||
                         row.targetModification != row.loadedModification ||
                         row.targetCreation != row.loadedCreation;
    if (changed) {
        if (job.ibackuporg) {
            BackupResult backup;
            try {
                backup = job.writers->makebackup(row.path, job.ibackuppath);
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

    // The embedded date is written on the worker's step thread while the worker takes the
    // pauses after the backup and after the write; the file dates wait for the write, so the
    // file is still backed up first, then given its embedded date, then its file dates.
    std::future<ExifWriteResult> exif = steps.start([&] {
        return writeEmbedded(job, row.path, [&] {
            return job.writers->updateexiftooldatenonstore(row.path, exifText, k);
        });
    });
    // Whatever happens meanwhile, the row is not left before the write has ended: it works on
    // this row's values.
    const struct WaitForWrite {
        std::future<ExifWriteResult>& write;
        ~WaitForWrite() {
            if (write.valid())
                write.wait();
        }
    } waitForWrite{exif};
    if (changed)
        job.pause(kAfterBackupPauseSeconds);
    job.pause(kAfterExifSleepSeconds);
    writeExif(row, QStringLiteral("The embedded date was not written"), reasons, skips,
              [&] { return exif.get(); });

    try {
        const WriteResult dates =
            creation.year() < kFirstSystemDateYear || modification.year() < kFirstSystemDateYear
                ? job.writers->updatefiledatenew(row.path, creationTool, modificationTool, 1)
                : job.writers->updatefiledate(row.path, creation, modification);
        if (!dates.written())
            reasons << writeFailure(QStringLiteral("The file dates were not set"), dates);
    } catch (const std::exception& error) {
        reasons << QStringLiteral("The file dates were not set: ") + errorText(error);
    }
    return reasons;
}

QStringList revertRow(RunJob& job, const RunRow& row, QStringList& skips) {
    QStringList reasons;
    const QString creationTool = sqldatetosdate(row.targetCreation);
    const QString modificationTool = sqldatetosdate(row.targetModification);
    const QString exifText = sqldatetodateexiftool(row.targetExif);
    // A file that had no embedded date at load gets none back: the stand-in date of the row
    // (its creation date) is no date of the file's, so the run's dates are taken out instead.
    const QString notPutBack = row.loadedExifGood
                                   ? QStringLiteral("The embedded date was not written")
                                   : QStringLiteral("The embedded dates of the run were not taken "
                                                    "out of the file");
    writeExif(row, notPutBack, reasons, skips, [&] {
        return writeEmbedded(job, row.path, [&] {
            return row.loadedExifGood
                       ? job.writers->updateexiftooldatenonstore(row.path, exifText, 1)
                       : job.writers->removeexifdates(row.path, 1);
        });
    });
    try {
        const WriteResult dates =
            job.writers->updatefiledatenew(row.path, creationTool, modificationTool, 1);
        if (!dates.written())
            reasons << writeFailure(QStringLiteral("The file dates were not set"), dates);
    } catch (const std::exception& error) {
        reasons << QStringLiteral("The file dates were not set: ") + errorText(error);
    }
    return reasons;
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
        StepThread steps;
        int count = 0;
        for (int i = first; i <= last; ++i) {
            if (job.stop.load())
                break;
            const RunRow& row = start.rows->at(size_t(i - start.range.first));
            ++count;
            emit job.reporter->rowStarted(k, row.name, count);
            job.pause(kRowShowPauseSeconds);
            handleRow(job, row, k, [&](const RunRow& r, QStringList& skips) {
                return changeRow(job, r, k, steps, skips);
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
