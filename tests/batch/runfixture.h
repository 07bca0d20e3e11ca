#pragma once

#include "batch/runengine.h"
#include "batch/runhost.h"
#include "batch/runwriters.h"
#include "medialist/mainstate.h"
#include "medialist/medialistmodel.h"
#include "tests/support/fixtures.h"

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace qs::test {

// The main window as the run sees it: it answers as told and records what it is told.
class RecordingRunHost : public RunHost {
public:
    bool multithread = true;
    bool backup = false;
    QString backupFolder;
    QSet<int> selected;

    bool listEnabled = true;
    bool listVisible = true;
    bool busy = false;
    bool timerRunning = false;
    bool multiselectCleared = false;
    QString status;
    QStringList messages;
    QList<std::exception_ptr> uncaught;

    void setListEnabled(bool enabled) override { listEnabled = enabled; }
    void setListVisible(bool visible) override { listVisible = visible; }
    bool isRowSelected(int row) const override { return selected.contains(row); }
    void setBusyIndicatorVisible(bool visible) override { busy = visible; }
    void setStatusText(const QString& text) override { status = text; }
    void setTimerRunning(bool running) override { timerRunning = running; }
    void clearMultiselect() override { multiselectCleared = true; }
    bool multithreadEnabled() const override { return multithread; }
    bool backupEnabled() const override { return backup; }
    QString backupFolderText() const override { return backupFolder; }
    void showMessage(const QString& text) override { messages << text; }
    void handleUncaughtError(std::exception_ptr error) override { uncaught << error; }
};

// What a progress window that follows the engine would show: the engine's signals, kept.
// Worker k is 0 to 3; the texts and bars begin as the window's form has them.
class ProgressRecord : public QObject {
public:
    explicit ProgressRecord(const RunEngine& engine);

    bool shown = false;
    bool runInProgress = false;
    QString statustext = QStringLiteral("Untitled");
    QString thestatus;
    QString resultdetails;
    bool closebtn = false;
    struct Worker {
        QString processinfo = QStringLiteral("OK");
        bool shown = true; // its line and bar
        int maximum = 100;
        int value = 0;
    };
    std::array<Worker, 4> workers;
};

// One writer call as a stand-in or a counting writer saw it.
struct WriterCall {
    // "backup" (the copy), "backup dates", "backup dropped", "snapshot", "exif", "restore",
    // "filedate", "filedatenew"
    QString writer;
    QString path;
    QString value; // the date text or texts
    qint64 worker = 0;
};

// Writers that record every call (from any thread) and hand it on to the real writers, or,
// as stand-ins, answer "written" at once. A path can be made to fail or to raise.
class RecordingWriters : public RunWriters {
public:
    explicit RecordingWriters(bool real) : real_(real) {}

    std::map<QString, QString> raiseFor;       // path -> message of the qs::Error raised by exif
    QSet<QString> failFileDates;               // paths whose file dates "fail"
    QSet<QString> failBackups;                 // paths whose backup copy "fails"
    std::map<QString, QStringList> notPutBack; // path -> tags that its restore "cannot" put back
    bool startFails = false;                   // startengine raises
    // Runs inside the embedded-date write and inside the restore of a snapshot.
    std::function<void(const QString& path)> duringExif;

    QList<WriterCall> calls() const;
    QList<WriterCall> callsOf(const QString& writer) const;
    int endruns() const { return endruns_; }
    int startengines() const { return startengines_; }

    void startengine() override;
    BackupCopy makeBackupCopy(const QString& path, const QString& ibackuppath) override;
    BackupResult dateBackupCopy(const BackupCopy& copy) override;
    void dropBackupCopy(const BackupCopy& copy) override;
    ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date,
                                               qint64 worker) override;
    SnapshotResult takedatesnapshot(const QString& path) override;
    RestoreResult restoredatesnapshot(const QString& path, const DateSnapshot& snapshot,
                                      qint64 worker) override;
    WriteResult updatefiledate(const QString& path, const DateValue& creation,
                               const DateValue& modification) override;
    WriteResult updatefiledatenew(const QString& path, const QString& creation,
                                  const QString& modification, qint64 unused) override;
    void endrun() override;

private:
    void record(WriterCall call);

    bool real_;
    MediaDateWriters writers_;
    mutable std::mutex mutex_;
    QList<WriterCall> calls_;
    std::atomic<int> endruns_{0};
    std::atomic<int> startengines_{0};
};

// A list, its state, the recording host and the engine, in a temporary folder.
class RunTest : public ::testing::Test {
protected:
    explicit RunTest(bool realWriters = false);

    QTemporaryDir media;
    BusyState busy;
    MediaListModel model;
    MainState list{busy};
    RecordingRunHost host;
    RecordingWriters writers;
    RunEngine engine{model, list, host, writers};
    ProgressRecord progress{engine};
    std::atomic<int> pauses{0};

    QString file(const QString& name) const { return media.filePath(name); }
    // A row of the list for the file at path, with its dates read at load and its targets
    // (SQL date-time texts), and the identity of the file there now.
    void addRow(const QString& path, const QString& loaded, const QString& target);
    void addRow(const QString& path, const QStringList& loaded, const QStringList& target,
                const QString& exifgood = QStringLiteral("good"));
    // A row for the file as the loaders make it, its dates read at load by the date reader
    // (kind "pic" or "mov"), with the targets target.
    void addLoadedRow(const QString& path, const QString& kind, const QString& target);
    // The same with the targets left as the loaders leave them: the dates read at load.
    void addLoadedRow(const QString& path, const QString& kind);
    // The three target dates of list row row (SQL date-time text).
    void setTargets(int row, const QString& target);
    // Starts the run and waits for its completion (fails the test after a minute).
    void runAndWait(bool selectedall = true);
    void revertAndWait();
    // Waits until done() or a minute has passed.
    static bool waitFor(const std::function<bool()>& done, int ms = 60000);
};

} // namespace qs::test
