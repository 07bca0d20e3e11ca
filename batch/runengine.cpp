#include "batch/runengine.h"

#include "batch/backupfolder.h"
#include "batch/displaytexts.h"
#include "mediadates/datetexts.h"
#include "medialist/medialist.h"
#include "platform/errors.h"
#include "platform/filetimes.h"
#include "platform/pause.h"

#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <map>
#include <tuple>

namespace qs {

namespace {

// Only a count of 1 takes the singular: 1 gives "1 file", while 0 gives "0 files" and 3 gives "3
// files" with those two words.
QString plural(int count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

RunEngine::RunEngine(MediaListModel& model, MainState& list, RunHost& host, RunWriters& writers,
                     QObject* parent)
    : QObject(parent), model_(model), list_(list), host_(host), writers_(writers),
      pause_(&pauseSeconds) {
    state_.filelist.resize(-1, -1);
    connect(&reporter_, &RunReporter::rowStarted, this, &RunEngine::onRowStarted);
    connect(&reporter_, &RunReporter::rowFailed, this, &RunEngine::onRowFailed);
    connect(&reporter_, &RunReporter::rowSkipped, this, &RunEngine::onRowSkipped);
    connect(&reporter_, &RunReporter::rowPartlyChanged, this, &RunEngine::onRowPartlyChanged);
    connect(&reporter_, &RunReporter::rangeDone, this, &RunEngine::onRangeDone);
    connect(&reporter_, &RunReporter::workerError, this, &RunEngine::onWorkerError);
}

// The workers hold plain pointers to reporter_ and writers_, so they have to end before the
// members are destroyed. No completion follows, because the event loop does not turn here.
RunEngine::~RunEngine() {
    if (job_)
        job_->stop = true;
    for (QThread* thread : threads_) {
        thread->wait();
        delete thread;
    }
}

// An empty function brings the default pause back instead of failing when called. A run's job
// copies pause_ when it is made, so workers already started keep the one they had.
void RunEngine::setPause(RunPause pause) {
    pause_ = pause ? std::move(pause) : RunPause(&pauseSeconds);
}

void RunEngine::pause(double seconds) {
    pause_(seconds);
}

void RunEngine::setWorkerMaximum(int k, int maximum) {
    barMaximum_[size_t(k)] = maximum;
    emit workerMaximumChanged(k, maximum);
}

void RunEngine::setWorkerValue(int k, int value) {
    emit workerValueChanged(k, value);
}

void RunEngine::startRun(bool selectedall) {
    startRun(selectedall, BusyClaim(list_.busy, Busy::Running));
}

void RunEngine::startRun(bool selectedall, BusyClaim claim) {
    if (!claim || claim.kind() != Busy::Running)
        return;
    claim_ = std::move(claim);
    stopRequested_ = false;
    if (model_.rows() == 0) {
        host_.showMessage(QString::fromLatin1(kNothingToProcess));
        claim_.release();
        return;
    }
    clearresults();
    host_.setBusyIndicatorVisible(true);
    emit runInProgressChanged(true);
    emit headingChanged(QString::fromLatin1(kStartingEngine));
    emit resultChanged(QString(), QString());
    emit progressShown();
    setWorkerValue(0, 0);
    state_.selectedall = selectedall;
    try {
        precheck();
    } catch (...) {
        if (state_.isrunning() && threads_.empty())
            endwithoutworkers(QString());
        host_.handleUncaughtError(std::current_exception());
    }
}

// Rows keep their list order but are numbered anew: with rows 2 and 7 selected, list row 2 becomes
// work row 0, row 7 becomes work row 1, and llistcount is 1. With nothing selected llistcount
// stays -1.
void RunEngine::makelist() {
    state_.llistcount = -1;
    const int n = model_.rows() - 1;
    std::vector<int> taken;
    for (int i = 0; i <= n; ++i)
        if (state_.selectedall || host_.isRowSelected(i))
            taken.push_back(i);
    copyrows(taken);
}

void RunEngine::copyrows(const std::vector<int>& taken) {
    state_.filelist.resize(int(taken.size()) - 1, oexifgood);
    state_.fileidentities.clear();
    for (size_t r = 0; r < taken.size(); ++r) {
        for (int c = 0; c <= oexifgood; ++c)
            state_.filelist.at(int(r), c) = model_.cell(taken[r], c);
        state_.fileidentities.push_back(model_.identity(taken[r]));
    }
    state_.llistcount = state_.filelist.lastRow();
}

std::vector<RunRow> RunEngine::workrows(bool loadedAsTargets) const {
    std::vector<RunRow> rows;
    rows.reserve(size_t(state_.llistcount + 1));
    const WorkArray& a = state_.filelist;
    // The first row of each file, by its identity.
    std::map<std::tuple<dev_t, ino_t, long long, long>, int> firstRows;
    for (int i = 0; i <= state_.llistcount; ++i) {
        RunRow row;
        row.index = i;
        row.name = a.at(i, iFilename);
        row.path = a.at(i, iFullPath);
        row.targetCreation = a.at(i, sCreationDate);
        row.targetModification = a.at(i, sModificationDate);
        row.targetExif = a.at(i, sExifDate);
        row.loadedCreation = a.at(i, oCreationDate);
        row.loadedModification = a.at(i, oModificationDate);
        row.loadedExif = a.at(i, oExifDate);
        row.loadedExifGood = a.at(i, oexifgood) != QStringLiteral("bad");
        if (size_t(i) < state_.fileidentities.size())
            row.identity = state_.fileidentities[size_t(i)];
        if (row.identity.known) {
            const auto [first, isFirst] = firstRows.emplace(
                std::tuple(row.identity.device, row.identity.inode, row.identity.bornSeconds,
                           row.identity.bornNanoseconds),
                i);
            if (!isFirst) {
                const RunRow& earlier = rows[size_t(first->second)];
                row.sameFileAs =
                    QStringLiteral("%1 (%2) is the same file as %3 (%4) earlier in the list; the "
                                   "file is written once, with that row's dates.")
                        .arg(row.name, row.path, earlier.name, earlier.path);
            }
        }
        if (loadedAsTargets) {
            row.targetCreation = row.loadedCreation;
            row.targetModification = row.loadedModification;
            row.targetExif = row.loadedExif;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void RunEngine::precheck() {
    host_.setTimerRunning(false);
    const QString folder = host_.backupFolderText().trimmed();
    writers_.startengine();
    state_.ibackuppath = folder;
    state_.ibackuporg = host_.backupEnabled() && !folder.isEmpty();
    if (host_.backupEnabled() && folder.isEmpty()) {
        endwithoutworkers(QString::fromLatin1(kNoBackupFolder));
        return;
    }
    if (const QString refusal = backupFolderRefusal(folder);
        state_.ibackuporg && !refusal.isEmpty()) {
        endwithoutworkers(refusal);
        return;
    }
    if (model_.rows() == 0) {
        endwithoutworkers(QString::fromLatin1(kNothingToProcess));
        return;
    }

    host_.setListEnabled(false);
    for (int k = 0; k < kRunWorkers; ++k)
        setWorkerValue(k, 0);
    emit closeShown(false);

    // The last run's work array stays for a revert until this run really starts.
    WorkArray lastRun = state_.filelist;
    const int lastCount = state_.llistcount;
    host_.setListVisible(false);
    try {
        makelist();
    } catch (...) {
        host_.setListVisible(true);
        throw;
    }
    host_.setListVisible(true);
    const std::vector<RunRow> rows = workrows(false);
    const int n = state_.llistcount;
    pause(kAfterMakelistPauseSeconds);

    emit headingChanged(QString::fromLatin1(kUpdatingDates));
    const bool keepLast = n < 0 || stopRequested_;
    if (!keepLast && state_.ibackuporg && !QDir().mkpath(state_.ibackuppath)) {
        state_.filelist = lastRun;
        state_.llistcount = lastCount;
        endwithoutworkers(
            QStringLiteral("The backup folder \"%1\" could not be created. Choose another one on "
                           "the page \"Backup Properties\", or turn backups off.")
                .arg(state_.ibackuppath));
        return;
    }
    if (keepLast) {
        state_.filelist = lastRun;
        state_.llistcount = lastCount;
        endwithoutworkers(stopRequested_ ? QString() : QString::fromLatin1(kNothingToProcess));
        return;
    }

    const ThreadSplit split = threadsplit(n, host_.multithreadEnabled());
    state_.mt = split.workers > 1;
    state_.fstx = split.ranges[0].first;
    state_.fend = split.ranges[0].last;
    if (split.workers > 1) {
        state_.sstx = split.ranges[1].first;
        state_.ssend = split.ranges[1].last;
    }
    if (split.workers > 2) {
        state_.tttx = split.ranges[2].first;
        state_.ttend = split.ranges[2].last;
        state_.fttx = split.ranges[3].first;
        state_.ftend = split.ranges[3].last;
    }
    for (int k = 0; k < kRunWorkers; ++k) {
        const bool used = k < split.workers;
        setWorkerMaximum(k, split.barMaximum(k));
        setWorkerValue(k, 0);
        emit workerShown(k, used);
        state_.boliao[size_t(k)] = !used;
    }
    emit progressShown();
    if (state_.mt)
        pause(kMultithreadPauseSeconds);
    if (stopRequested_) {
        endwithoutworkers(QString());
        return;
    }
    // The record of the runs' files begins again with the first run on a freshly loaded list;
    // the workers keep the one of the embedded dates as they go.
    if (!list_.gotprog)
        state_.embedded->clear();
    if (!startworkers(split, rows))
        return;
    if (!list_.gotprog)
        state_.runpaths.clear();
    for (const RunRow& row : rows)
        state_.runpaths.insert(row.path);
    list_.gotprog = true;
}

bool RunEngine::startworkers(const ThreadSplit& split, const std::vector<RunRow>& rows) {
    job_ = std::make_shared<RunJob>();
    job_->writers = &writers_;
    job_->pause = pause_;
    job_->reporter = &reporter_;
    job_->embedded = state_.embedded;
    job_->ibackuporg = state_.ibackuporg;
    job_->ibackuppath = state_.ibackuppath;
    for (int k = 0; k < kRunWorkers; ++k)
        job_->boliao[size_t(k)] = state_.boliao[size_t(k)];
    endedThreads_ = 0;
    rowsBegun_ = 0;
    starting_ = true;
    for (int k = 1; k <= split.workers; ++k) {
        if (k > 1) {
            if (k == 2)
                pause(split.workers == 4 ? kFourWorkerStartPauseSeconds
                                         : kTwoWorkerStartPauseSeconds);
            if (stopRequested_)
                break;
        }
        const RowRange range = split.ranges[size_t(k - 1)];
        WorkerStart start{job_,
                          std::make_shared<const std::vector<RunRow>>(
                              rows.begin() + range.first, rows.begin() + range.last + 1),
                          range};
        startworker(k, start);
    }
    starting_ = false;
    finishIfDone();
    return true;
}

// k counts from 1: 1 to 4 are the workers of a run and 5 is the revert. The lambda holds its own
// copy of start, which keeps the job and the rows alive as long as the thread needs them.
void RunEngine::startworker(int k, const WorkerStart& start) {
    void (*const bodies[])(const WorkerStart&) = {processThread1_Run, processThread2_Run,
                                                  processThread3_Run, processThread4_Run,
                                                  undothread_Run};
    const auto body = bodies[k - 1];
    QThread* thread = QThread::create([body, start] { body(start); });
    // Queued, so the slot runs on the main thread and after the reports that this worker queued
    // earlier.
    connect(thread, &QThread::finished, this, &RunEngine::onThreadEnded, Qt::QueuedConnection);
    threads_.push_back(thread);
    thread->start();
}

void RunEngine::endwithoutworkers(const QString& message) {
    host_.setListVisible(true);
    host_.setListEnabled(true);
    emit runInProgressChanged(false);
    emit progressHidden();
    host_.setBusyIndicatorVisible(false);
    if (!message.isEmpty())
        host_.showMessage(message);
    claim_.release();
    emit runCompleted();
}

void RunEngine::onRowStarted(int k, const QString& name, int count) {
    ++rowsBegun_;
    emit workerLineChanged(k - 1, QString::fromLatin1(kProcessing) + name);
    setWorkerValue(k - 1, std::min(count, barMaximum_[size_t(k - 1)]));
}

void RunEngine::onRowFailed(int k, int index, const QString& path, const QString& name,
                            const QString& reason) {
    (void)k;
    state_.failures.push_back({index, path, name, reason});
}

// Kept apart from the failures, so a skipped write does not add to the number of files that could
// not be changed.
void RunEngine::onRowSkipped(int k, int index, const QString& path, const QString& name,
                             const QString& reason) {
    (void)k;
    state_.skipped.push_back({index, path, name, reason});
}

void RunEngine::onRowPartlyChanged(int k, int index) {
    (void)k;
    partlyChanged_.insert(index);
}

// Relies on sortfailures() having run. Three skips with the reasons A, B, A give the two notes A,
// B.
QStringList RunEngine::skipnotes() const {
    QStringList notes;
    for (const RunFailure& skip : state_.skipped)
        if (!notes.contains(skip.reason))
            notes << skip.reason;
    return notes;
}

// The workers fail files in whatever order their threads run; the result lists them in the
// order of the list.
void RunEngine::sortfailures() {
    const auto byIndex = [](const RunFailure& a, const RunFailure& b) { return a.index < b.index; };
    std::stable_sort(state_.failures.begin(), state_.failures.end(), byIndex);
    std::stable_sort(state_.skipped.begin(), state_.skipped.end(), byIndex);
    state_.faillist.clear();
    for (RunFailure& failure : state_.failures) {
        failure.partial = partlyChanged_.contains(failure.index);
        state_.faillist << failure.path;
    }
}

int RunEngine::partialfailures() const {
    return int(std::count_if(state_.failures.begin(), state_.failures.end(),
                             [](const RunFailure& failure) { return failure.partial; }));
}

void RunEngine::onRangeDone(int k, bool flag) {
    state_.boliao[size_t(k - 1)] = flag;
    if (!flag)
        return;
    setWorkerValue(k - 1, barMaximum_[size_t(k - 1)]);
    emit workerLineChanged(k - 1, QString::fromLatin1(kStatusOk));
}

// Only the text crosses from the worker thread; it is wrapped in an Error again so that the host's
// handler gets an exception as it does for the main thread's errors.
void RunEngine::onWorkerError(const QString& message) {
    host_.handleUncaughtError(std::make_exception_ptr(Error(message)));
}

void RunEngine::onThreadEnded() {
    ++endedThreads_;
    finishIfDone();
}

void RunEngine::finishIfDone() {
    if (starting_ || endedThreads_ < int(threads_.size()))
        return;
    for (QThread* thread : threads_) {
        thread->wait();
        delete thread;
    }
    threads_.clear();
    endedThreads_ = 0;
    replacedFiles_ = job_ ? job_->replaced.load() : 0;
    if (job_)
        model_.renewIdentities(job_->renewedFiles());
    job_.reset();
    sortfailures();
    if (claim_.kind() == Busy::Running)
        completion();
    else if (claim_.kind() == Busy::Reverting)
        revertcompletion();
}

// Puts failures first, then skip notes, then the creation-date note, with an empty line between
// the parts that are present. The result is empty when there is nothing to tell.
QString RunEngine::resultdetails() const {
    QStringList lines;
    if (!state_.failures.empty()) {
        for (const RunFailure& failure : state_.failures)
            lines << failure.name + QStringLiteral(" (") + failure.path + QStringLiteral("): ") +
                         failure.reason;
    }
    const QStringList notes = skipnotes();
    if (!notes.isEmpty()) {
        if (!lines.isEmpty())
            lines << QString();
        lines << notes;
    }
    // The note is left out when no file can have been changed: 3 rows begun with 3 failures and no
    // replaced file give none, 3 begun with 2 failures give it.
    if (!filetimes::canSetCreationTime() &&
        (rowsBegun_ > int(state_.failures.size()) || replacedFiles_ > 0)) {
        if (!lines.isEmpty())
            lines << QString();
        lines << QString::fromLatin1(kNoCreationDateNote);
        if (replacedFiles_ > 0)
            lines.last() += u' ' + QString::fromLatin1(kNewFileNote);
    }
    return lines.join(u'\n');
}

void RunEngine::completion() {
    host_.setBusyIndicatorVisible(false);
    if (!stopRequested_) {
        pause(kCompletionPauseSeconds);
        for (int k = 0; k < kRunWorkers; ++k)
            setWorkerMaximum(k, kCompletedBarValue);
        pause(kCompletionPauseSeconds);
        for (int k = 0; k < kRunWorkers; ++k)
            setWorkerValue(k, kCompletedBarValue);
        // The bars are drawn anew with their values; the last pause lets that be seen.
        pause(kCompletionPauseSeconds);
    }
    emit closeShown(true);
    QString message = QString::fromLatin1(kAllDone);
    if (state_.ibackuporg && !state_.ibackuppath.trimmed().isEmpty())
        message += QStringLiteral("\n\n") + QString::fromLatin1(kBackupSentence) +
                   state_.ibackuppath + u'.';
    // A file that got some of its dates is not one that could not be changed.
    const int partial = partialfailures();
    const int failed = int(state_.failures.size()) - partial;
    QStringList counts;
    if (failed > 0)
        counts << plural(failed, "file could not be changed.", "files could not be changed.");
    if (partial > 0)
        counts << plural(partial, "file was changed only in part.",
                         "files were changed only in part.");
    if (!counts.isEmpty())
        message += QStringLiteral("\n\n") + counts.join(u'\n');
    emit resultChanged(message, resultdetails());
    emit runInProgressChanged(false);
    host_.setListEnabled(true);
    host_.clearMultiselect();
    try {
        writers_.endrun();
    } catch (...) {
        host_.handleUncaughtError(std::current_exception());
    }
    claim_.release();
    emit runCompleted();
}

void RunEngine::dorevertalldates() {
    const int rows = model_.rows();
    if (rows > 0)
        emit workerLineChanged(0, QString::fromLatin1(kRevertingDates));
    // One batch of changes for the view and the fast display texts, as the date commands
    // have: a large list would otherwise freeze the window for a while.
    const MediaListModel::BatchedChanges batch(model_);
    DisplayTexts texts;
    for (int i = 0; i < rows; ++i) {
        const QString c = model_.cell(i, oCreationDate);
        const QString m = model_.cell(i, oModificationDate);
        const QString e = model_.cell(i, oExifDate);
        const auto write = [&](int display, int target, const QString& text) {
            // A load-time text that holds no date keeps the display text it has.
            try {
                model_.setCell(i, display, texts.text(sqldatetodate(text)));
            } catch (const DateTextError&) {
            }
            model_.setCell(i, target, text);
        };
        write(iCreationDate, sCreationDate, c);
        write(iModificationDate, sModificationDate, m);
        write(iExifDate, sExifDate, e);
        model_.updatefulldate(i);
    }
    emit workerLineChanged(0, QString::fromLatin1(kStatusOk));
}

void RunEngine::undoprecheck() {
    if (!state_.isreverting() || !threads_.empty() || model_.rows() == 0)
        return;
    // Every listed file that a run has taken since the list was loaded, each once, in the
    // order of the list: the rows of the last run alone would leave the files of the earlier
    // runs with dates that the list no longer shows.
    std::vector<int> taken;
    QSet<QString> seen;
    // The files taken, by device and inode, so that a long list is not compared row by row.
    std::map<std::pair<dev_t, ino_t>, std::vector<RowIdentity>> files;
    for (int i = 0; i < model_.rows(); ++i) {
        const QString path = model_.cell(i, iFullPath);
        if (!state_.runpaths.contains(path) || seen.contains(path))
            continue;
        const RowIdentity& identity = model_.identity(i);
        std::vector<RowIdentity>& namesakes = files[{identity.device, identity.inode}];
        if (std::any_of(namesakes.begin(), namesakes.end(),
                        [&](const RowIdentity& file) { return file.sameFile(identity); }))
            continue;
        seen.insert(path);
        namesakes.push_back(identity);
        taken.push_back(i);
    }
    if (taken.empty())
        return;
    host_.setBusyIndicatorVisible(true);
    emit workerLineChanged(0, QString::fromLatin1(kRevertingDatesOnPhotos));
    setWorkerValue(0, 0);
    host_.setListEnabled(false);
    state_.boliao[0] = false;
    clearresults();
    copyrows(taken);
    setWorkerMaximum(0, std::max(1, state_.llistcount + 1));
    host_.setTimerRunning(true);
    stopRequested_ = false;

    job_ = std::make_shared<RunJob>();
    job_->writers = &writers_;
    job_->pause = pause_;
    job_->reporter = &reporter_;
    job_->embedded = state_.embedded;
    endedThreads_ = 0;
    WorkerStart start{job_, std::make_shared<const std::vector<RunRow>>(workrows(true)),
                      RowRange{0, state_.llistcount}};
    startworker(5, start);
}

void RunEngine::revertcompletion() {
    host_.setBusyIndicatorVisible(false);
    host_.setListEnabled(true);
    try {
        writers_.endrun();
    } catch (...) {
        host_.handleUncaughtError(std::current_exception());
    }
    const int failed = int(state_.failures.size());
    // Linux gives a replaced file the moment of the write as its creation date.
    const QString newFiles = replacedFiles_ > 0 && !filetimes::canSetCreationTime()
                                 ? QString::fromLatin1(kRevertedNewFileNote)
                                 : QString();
    if (failed == 0) {
        host_.setStatusText(QStringLiteral("Status : Dates Reverted"));
        if (!newFiles.isEmpty() && !stopRequested_)
            host_.showMessage(newFiles);
    } else {
        const int partial = partialfailures();
        const int whole = failed - partial;
        host_.setStatusText(
            QStringLiteral("Status : ") +
            (whole > 0
                 ? plural(whole, "File could not be Reverted", "Files could not be Reverted")
                 : plural(partial, "File Reverted only in Part", "Files Reverted only in Part")));
        if (!stopRequested_) {
            QStringList lines;
            // The files that got none of their dates back first, then those that got some.
            for (const bool part : {false, true}) {
                const int count = part ? partial : whole;
                if (count == 0)
                    continue;
                if (!lines.isEmpty())
                    lines << QString();
                lines << (part ? plural(count, "file was reverted only in part:",
                                        "files were reverted only in part:")
                               : plural(count, "file could not be reverted:",
                                        "files could not be reverted:"));
                for (const RunFailure& failure : state_.failures)
                    if (failure.partial == part)
                        lines << failure.name + QStringLiteral(": ") + failure.reason;
            }
            if (!newFiles.isEmpty())
                lines << QString() << newFiles;
            const QStringList notes = skipnotes();
            if (!notes.isEmpty())
                lines << QString() << notes;
            host_.showMessage(lines.join(u'\n'));
        }
    }
    claim_.release();
    emit revertCompleted();
}

void RunEngine::revertChanges() {
    BusyClaim claim(list_.busy, Busy::Reverting);
    if (!claim)
        return;
    claim_ = std::move(claim);
    try {
        dorevertalldates();
        if (list_.gotprog)
            undoprecheck();
    } catch (...) {
        if (threads_.empty())
            claim_.release();
        throw;
    }
    // Without a revert thread the command ends here.
    if (threads_.empty())
        claim_.release();
}

void RunEngine::clearworkarray() {
    if (!list_.busy.isIdle())
        return;
    state_.filelist.resize(-1, -1);
    state_.llistcount = -1;
    state_.runpaths.clear();
    state_.embedded->clear();
    clearresults();
}

void RunEngine::clearresults() {
    partlyChanged_.clear();
    state_.faillist.clear();
    state_.failures.clear();
    state_.skipped.clear();
}

// The two flags cover two moments: stopRequested_ reaches a set-up that is waiting in a pause,
// job_->stop reaches workers already running. The threads are only waited for here; deleting them
// is left to finishIfDone() or the destructor.
void RunEngine::stopAndWait() {
    stopRequested_ = true;
    if (job_)
        job_->stop = true;
    // The workers report through queued signals only and never wait for the main thread, so
    // waiting here cannot hold them up. A run still in its set-up starts no worker after this.
    for (QThread* thread : threads_)
        thread->wait();
    if (threads_.empty())
        return;
    try {
        // Comes after the waits, so no worker is still writing when the writers are ended.
        writers_.endrun();
    } catch (...) {
        host_.handleUncaughtError(std::current_exception());
    }
}

} // namespace qs
