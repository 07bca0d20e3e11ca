#pragma once

#include "batch/runwriters.h"
#include "batch/threadsplit.h"
#include "medialist/rowidentity.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qs {

// The pauses that set the pace of a run, in seconds.
inline constexpr double kRowShowPauseSeconds = 0.04;     // after a row's progress line
inline constexpr double kAfterBackupPauseSeconds = 0.05; // after the backup of a changed row
inline constexpr double kAfterExifSleepSeconds = 0.025;  // after the embedded date
// Target years before this one are set through datetack.
inline constexpr int kFirstSystemDateYear = 1971;
// The reason given for a row whose writes were stopped by an error of no known kind.
inline constexpr const char* kUnknownRowError =
    "An unexpected error stopped the changes of this file.";

// One row of a run as its worker sees it: the cells of the work array that it needs.
struct RunRow {
    int index = 0; // in the work array
    QString name;
    QString path;
    QString targetCreation; // SQL date-time texts
    QString targetModification;
    QString targetExif;
    QString loadedCreation;
    QString loadedModification;
    QString loadedExif;
    // The file had an embedded date at load ("good" in the row), not a stand-in for one.
    bool loadedExifGood = true;
    // The file that the row named at load: the row is written only while its path leads there.
    RowIdentity identity;
    // Set when an earlier row of the run names the same file (a link and its target, two
    // links, the file listed twice): why this row is left out, as its report says. The file is
    // written once, for the earlier row.
    QString sameFileAs;
};

// Keeps two workers from writing one file at the same time: the list may hold a file twice,
// and the two rows can fall into the ranges of different workers.
class PathLocks {
public:
    class Hold {
    public:
        Hold(PathLocks& locks, QString key);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PathLocks& locks_;
        QString key_;
    };

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<QString> busy_;
};

// What the runs have done to the embedded dates of the listed files: for each file whose
// embedded date a run has written since the list was loaded, the snapshot of every date tag it
// held before the first of those writes, and the date written last. A file has no entry while
// its embedded dates are as they were at load. Shared by the workers of a run and by the revert
// thread, and kept by the run engine from run to run; the key is the file as lockKey names it.
class EmbeddedDateRecord {
public:
    struct Entry {
        // Before the first write; none when it could not be read, and why says why.
        std::optional<DateSnapshot> before;
        QString why;
        QString written; // the SQL date-time text written last
    };

    std::optional<Entry> find(const QString& file) const;
    void put(const QString& file, Entry entry);
    void erase(const QString& file);
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<QString, Entry> entries_;
};

// Reports of the workers. Its signals are emitted on the worker threads and delivered queued
// to the engine on the main thread, which alone touches controls and the failure list.
class RunReporter : public QObject {
    Q_OBJECT
signals:
    // Worker k (1 to 4) has begun a row: the file name and how many rows of its range it has
    // begun, this one included.
    void rowStarted(int k, const QString& name, int count);
    void rowFailed(int k, int index, const QString& path, const QString& name,
                   const QString& reason);
    // A write of the row was left out on purpose (the embedded date of a type that is not
    // written, exiftool missing): no failure; reason is the fact.
    void rowSkipped(int k, int index, const QString& path, const QString& name,
                    const QString& reason);
    // The row was changed only in part: some of its writes were done, others not (its
    // rowFailed says which).
    void rowPartlyChanged(int k, int index);
    // Worker k has left its range; flag is its completion flag, true when it handled the
    // last row of the range.
    void rangeDone(int k, bool flag);
    // An error escaped a worker's own handling.
    void workerError(const QString& message);
};

using RunPause = std::function<void(double seconds)>;

// What every worker of one run shares. Fixed before the first worker starts, except the stop
// request, the completion flags and the path locks, which are safe to use from any thread.
struct RunJob {
    RunWriters* writers = nullptr;
    RunPause pause;
    RunReporter* reporter = nullptr;
    bool ibackuporg = false;
    QString ibackuppath;
    std::atomic<bool> stop{false};
    std::array<std::atomic<bool>, kRunWorkers> boliao{};
    PathLocks locks;
    // Files that the embedded-date write replaced by a new file (with a creation date of now).
    std::atomic<int> replaced{0};
    // The engine's record of the files' embedded dates, which the workers read and update.
    std::shared_ptr<EmbeddedDateRecord> embedded = std::make_shared<EmbeddedDateRecord>();
    // The rows' files that the run replaced by new ones of its own: each file's identity at the
    // start of its row and after it, so that the list's rows name the new files.
    void renewed(const RowIdentity& before, const RowIdentity& after);
    std::vector<std::pair<RowIdentity, RowIdentity>> renewedFiles() const;

private:
    mutable std::mutex renewedMutex_;
    std::vector<std::pair<RowIdentity, RowIdentity>> renewed_;
};

// What one worker thread is given when it is started: an immutable copy of the rows of its
// range, the range and its number.
struct WorkerStart {
    std::shared_ptr<RunJob> job;
    std::shared_ptr<const std::vector<RunRow>> rows; // rows of the range, first row first
    RowRange range;
};

// The worker body of a date-change run: rows first .. last of the work array on worker k.
// Every error of a row puts its path and reason on the failure list and the worker goes on
// (an embedded date skipped on purpose is reported apart, as no failure);
// it takes no further row once a stop is requested, and always reports that it is done.
void processall(const WorkerStart& start, int first, int last, int k);

// The revert pass: every file's embedded dates back as the record's snapshot holds them (files
// whose embedded dates no run wrote keep theirs), and the rows' target dates (the dates read
// at load) as its file dates, always through datetack.
void processrevertall(const WorkerStart& start);

// The Run events of the four worker threads and of the revert thread.
void processThread1_Run(const WorkerStart& start);
void processThread2_Run(const WorkerStart& start);
void processThread3_Run(const WorkerStart& start);
void processThread4_Run(const WorkerStart& start);
void undothread_Run(const WorkerStart& start);

} // namespace qs
