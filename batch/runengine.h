#pragma once

#include "batch/rowworker.h"
#include "batch/runhost.h"
#include "batch/runwriters.h"
#include "batch/threadsplit.h"
#include "medialist/busystate.h"
#include "medialist/mainstate.h"
#include "medialist/medialistmodel.h"
#include "medialist/workarray.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QThread;

namespace qs {

// The texts of a run.
inline constexpr const char* kStartingEngine = "Starting Date Changing Engine ...";
inline constexpr const char* kUpdatingDates = "Updating Dates On Photos ...";
inline constexpr const char* kNothingToProcess = "Nothing to Process";
inline constexpr const char* kProcessing = "Processing ";
inline constexpr const char* kAllDone = "All Done";
inline constexpr const char* kBackupSentence =
    "A Backup of the Original Photos and Videos can be found in ";
inline constexpr const char* kRevertingDates = "Reverting Dates";
inline constexpr const char* kRevertingDatesOnPhotos = "Status : Reverting Dates on Photos";
inline constexpr const char* kNoBackupFolder =
    "Backups are on, but no backup folder is chosen. Choose one on the page \"Backup "
    "Properties\", or turn backups off.";
inline constexpr const char* kNoCreationDateNote =
    "This system cannot change a file's creation date, so no file got the creation date of the "
    "list.";
// After kNoCreationDateNote when the embedded-date write replaced files.
inline constexpr const char* kNewFileNote =
    "A file whose embedded date was written is a new copy of it, and its creation date is the "
    "moment of the write.";
inline constexpr const char* kRevertedNewFileNote =
    "This system cannot set a file's creation date back. A file whose embedded date was written "
    "is a new copy of it, and its creation date is the moment of the revert.";

// The pauses of the run's set-up and completion on the main thread, in seconds; the event loop
// keeps turning meanwhile.
inline constexpr double kAfterMakelistPauseSeconds = 0.1;
inline constexpr double kMultithreadPauseSeconds = 0.1;
inline constexpr double kFourWorkerStartPauseSeconds = 0.04; // after worker 1
inline constexpr double kTwoWorkerStartPauseSeconds = 0.1;   // after worker 1
inline constexpr double kCompletionPauseSeconds = 0.03;
// The bars' maximum and value at the end of a run.
inline constexpr int kCompletedBarValue = 10;

// A file that a run or a revert run could not change as asked.
struct RunFailure {
    int index = 0; // work-array row
    QString path;
    QString name;
    QString reason;
    // Some of the file's writes were done (the reason says which were not).
    bool partial = false;
};

// The state of the run and the revert run. Main thread only; the workers get copies.
struct RunState {
    explicit RunState(const BusyState& state) : busy(&state) {}

    // The application's busy state, which a run and a revert run hold while they are at work.
    const BusyState* busy;
    // A date-change run is in progress: from its start to its completion. A view of the
    // application's busy state, which the run holds meanwhile.
    bool isrunning() const { return busy->is(Busy::Running); }
    // "Revert Changes" is at work: from the list's reset until the revert thread has ended.
    bool isreverting() const { return busy->is(Busy::Reverting); }
    // The run takes all rows (Change All Now) or only the selected ones (Change Selected Only).
    bool selectedall = true;
    // The work array of the last run or revert run: list cells 0 to 11 of each row that it
    // took; kept until the next run, revert or clearing of the list.
    WorkArray filelist;
    int llistcount = -1;
    // The identity of each work-array row's file, as the list's row holds it.
    std::vector<RowIdentity> fileidentities;
    // The paths of the files that the runs took since gotprog was last cleared (the list
    // loaded into or cleared): what a revert writes back.
    QSet<QString> runpaths;
    // What the runs since then have done to those files' embedded dates, with the snapshots
    // that a revert puts back.
    std::shared_ptr<EmbeddedDateRecord> embedded = std::make_shared<EmbeddedDateRecord>();
    // The paths, and the details, of the files that the last run or revert could not change.
    QStringList faillist;
    std::vector<RunFailure> failures;
    // The writes that the last run or revert left out on purpose, which are no failures: the
    // reason is a fact such as the file's type not having its embedded date written.
    std::vector<RunFailure> skipped;
    // The backup choice of the run: backups on and the trimmed folder text.
    bool ibackuporg = false;
    QString ibackuppath;
    // More than one worker.
    bool mt = false;
    // The workers' ranges and completion flags (workers 1 to 4).
    int fstx = 0, fend = 0, sstx = 0, ssend = 0, tttx = 0, ttend = 0, fttx = 0, ftend = 0;
    std::array<bool, kRunWorkers> boliao{false, false, true, true};
};

// The date-change run and the revert run: the main window's toolbar calls it; it builds the
// work array, starts the worker threads, tells how far they have got and ends the run on the
// main thread once every worker has ended. It touches no window: what the progress window shows
// comes from its signals, which the window connects to. Main thread only.
class RunEngine : public QObject {
    Q_OBJECT

public:
    RunEngine(MediaListModel& model, MainState& list, RunHost& host, RunWriters& writers,
              QObject* parent = nullptr);
    // Waits for the workers of a run that is still in progress.
    ~RunEngine() override;

    RunState& state() { return state_; }
    const RunState& state() const { return state_; }

    // The pause used on the main thread and by the workers; qs::pauseSeconds unless replaced
    // (tests and benchmarks). Called from several threads at once.
    void setPause(RunPause pause);

    // A run or a revert run holds the application.
    bool isBusy() const { return state_.isrunning() || state_.isreverting(); }

    // The run start of "Change All Now" (selectedall true) and of "Change Selected Only"
    // (false), after the main window has confirmed a pending per-file edit: does nothing unless
    // claim holds the busy state as Running (the first form claims it itself); otherwise keeps
    // the claim until the run has ended, shows the progress window above the host's window and
    // calls precheck().
    void startRun(bool selectedall);
    void startRun(bool selectedall, BusyClaim claim);
    // Takes the backup choice, starts exiftool ahead, builds the work array, splits it over
    // the workers and starts them; returns without waiting.
    void precheck();
    // Copies cells 0 to 11 of the rows of the run into filelist.
    void makelist();

    // "Revert Changes": does nothing while the application is busy; otherwise the list's dates
    // back to those read at load and, when a run was started on this list, the revert run,
    // which writes them into every listed file that a run has taken since then.
    void revertChanges();
    void dorevertalldates();
    // The revert run, while revertChanges() holds the busy state.
    void undoprecheck();

    // Clear List: the work array of the last run, and the record of the runs' files, are let
    // go.
    void clearworkarray();

    // Quit during a run or a revert run: every worker finishes the file it is writing and
    // takes no further row; returns once every worker has ended (the caller then ends the
    // application). The run's completion does not follow.
    void stopAndWait();

signals:
    // What the progress window shows of a run (a revert run tells only its first worker's
    // line and bar). Worker k is 0 to 3.
    // The window comes up above the main window, without waiting, or goes.
    void progressShown();
    void progressHidden();
    // A run is in progress: the window stays up until it has ended.
    void runInProgressChanged(bool running);
    // The heading (statustext).
    void headingChanged(const QString& text);
    // Worker k's line (processinfo, processinfo1, ...) and bar (theprogress, ...): its text,
    // whether the pair is shown, the bar's range from 0 and its value.
    void workerLineChanged(int k, const QString& text);
    void workerShown(int k, bool shown);
    void workerMaximumChanged(int k, int maximum);
    void workerValueChanged(int k, int value);
    // The result of a run (thestatus) and what else the user must know of it (the files that
    // could not be changed, the notes); both empty at a run's start.
    void resultChanged(const QString& message, const QString& details);
    // The Close button (closebtn), shown once the run is over.
    void closeShown(bool shown);

    // The completion of a run, and the end of a revert run, have run.
    void runCompleted();
    void revertCompleted();

private:
    void onRowStarted(int k, const QString& name, int count);
    void onRowFailed(int k, int index, const QString& path, const QString& name,
                     const QString& reason);
    void onRowSkipped(int k, int index, const QString& path, const QString& name,
                      const QString& reason);
    void onRowPartlyChanged(int k, int index);
    // Each reason of the skipped writes once, in the order of the list.
    QStringList skipnotes() const;
    void clearresults();
    void sortfailures();
    // How many of the failures are files that were changed in part.
    int partialfailures() const;
    void onRangeDone(int k, bool flag);
    void onWorkerError(const QString& message);
    void onThreadEnded();

    bool startworkers(const ThreadSplit& split, const std::vector<RunRow>& rows);
    void startworker(int k, const WorkerStart& start);
    void endwithoutworkers(const QString& message);
    void finishIfDone();
    void completion();
    void revertcompletion();
    void pause(double seconds);
    // Worker k's bar: its maximum, kept so that a value never goes past it; its value.
    void setWorkerMaximum(int k, int maximum);
    void setWorkerValue(int k, int value);
    void copyrows(const std::vector<int>& taken);
    std::vector<RunRow> workrows(bool loadedAsTargets) const;
    QString resultdetails() const;

    MediaListModel& model_;
    MainState& list_;
    RunHost& host_;
    RunWriters& writers_;
    RunState state_{list_.busy};
    // The busy state while a run or a revert is in progress.
    BusyClaim claim_;
    RunPause pause_;
    RunReporter reporter_;
    std::shared_ptr<RunJob> job_;
    std::vector<QThread*> threads_;
    int endedThreads_ = 0;
    bool starting_ = false;
    bool stopRequested_ = false;
    int rowsBegun_ = 0;
    // The maximum of each worker's bar, as the progress window was last told it.
    std::array<int, kRunWorkers> barMaximum_{100, 100, 100, 100};
    QSet<int> partlyChanged_; // work-array rows of the last run or revert
    int replacedFiles_ = 0;   // by the last run or revert, through its embedded-date writes
};

} // namespace qs
