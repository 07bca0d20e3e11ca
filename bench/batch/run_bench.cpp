// Times a date-change run over a folder of JPEGs on four workers, with its pauses and, apart,
// the engine's own work without them, backups off and on, beside what the disk can make durable
// of the same number and size of files on four writers and beside one exiftool batch over the
// same files followed by a flush of the file system; then the heap that a run over 10,000 rows
// adds.
#include "batch/runengine.h"
#include "mainwindow/progresswindow.h"
#include "mediadates/datereader.h"
#include "mediadates/filesystemwriters.h"
#include "platform/filetimes.h"
#include "platform/pause.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class BenchHost : public qs::RunHost {
public:
    bool backup = false;
    QString folder;
    void setListEnabled(bool) override {}
    void setListVisible(bool) override {}
    bool isRowSelected(int) const override { return false; }
    void setBusyIndicatorVisible(bool) override {}
    void setStatusText(const QString&) override {}
    void setTimerRunning(bool) override {}
    void clearMultiselect() override {}
    bool multithreadEnabled() const override { return true; }
    bool backupEnabled() const override { return backup; }
    QString backupFolderText() const override { return folder; }
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    void handleUncaughtError(std::exception_ptr) override { std::fprintf(stderr, "error\n"); }
};

// The real writers without the fixed pauses of the file-date setter: the file dates are set as
// updatefiledate sets them. The backup copy keeps its two pauses of 0.05 s (they sit inside it).
class WorkOnlyWriters : public qs::MediaDateWriters {
public:
    qs::WriteResult updatefiledate(const QString& path, const qs::DateValue& creation,
                                   const qs::DateValue& modification) override {
        if (!QFileInfo::exists(path) || ::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return qs::WriteResult::skipped(QStringLiteral("not there or not writable"));
        qs::filetimes::setModificationTime(path, modification.toTime());
        qs::filetimes::setCreationTime(path, creation.toTime());
        return qs::WriteResult::wrote();
    }
};

// Writes nothing and takes only the writers' own fixed pauses: the floor that the pauses of a
// run set, measured with the engine's own pauses on.
class PauseOnlyWriters : public qs::RunWriters {
public:
    void startengine() override {}
    qs::BackupCopy makeBackupCopy(const QString&, const QString&) override {
        qs::BackupCopy result;
        result.outcome = qs::WriteResult::Outcome::Written;
        return result;
    }
    qs::BackupResult dateBackupCopy(const qs::BackupCopy& copy) override {
        qs::pauseSeconds(qs::kBackupDatePauseSeconds);
        qs::pauseSeconds(qs::kBackupDatePauseSeconds);
        return copy;
    }
    void dropBackupCopy(const qs::BackupCopy&) override {}
    qs::ExifWriteResult updateexiftooldatenonstore(const QString&, const QString&,
                                                   qint64) override {
        qs::ExifWriteResult result;
        result.outcome = qs::WriteResult::Outcome::Written;
        return result;
    }
    qs::SnapshotResult takedatesnapshot(const QString&) override {
        return {qs::DateSnapshot{}, {}};
    }
    qs::RestoreResult restoredatesnapshot(const QString&, const qs::DateSnapshot&,
                                          qint64) override {
        return {};
    }
    qs::WriteResult updatefiledate(const QString&, const qs::DateValue&,
                                   const qs::DateValue&) override {
        qs::pauseSeconds(qs::kFileDatePauseSeconds);
        qs::pauseSeconds(qs::kFileDatePauseSeconds);
        return qs::WriteResult::wrote();
    }
    qs::WriteResult updatefiledatenew(const QString&, const QString&, const QString&,
                                      qint64) override {
        return qs::WriteResult::wrote();
    }
    void endrun() override {}
};

// Counts every writer call and writes nothing: the memory of a big run.
class NullWriters : public qs::RunWriters {
public:
    void startengine() override {}
    qs::BackupCopy makeBackupCopy(const QString&, const QString&) override { return {}; }
    qs::BackupResult dateBackupCopy(const qs::BackupCopy& copy) override { return copy; }
    void dropBackupCopy(const qs::BackupCopy&) override {}
    qs::ExifWriteResult updateexiftooldatenonstore(const QString&, const QString&,
                                                   qint64) override {
        qs::ExifWriteResult result;
        result.outcome = qs::WriteResult::Outcome::Written;
        return result;
    }
    qs::SnapshotResult takedatesnapshot(const QString&) override {
        return {qs::DateSnapshot{}, {}};
    }
    qs::RestoreResult restoredatesnapshot(const QString&, const qs::DateSnapshot&,
                                          qint64) override {
        qs::RestoreResult result;
        result.outcome = qs::WriteResult::Outcome::Written;
        return result;
    }
    qs::WriteResult updatefiledate(const QString&, const qs::DateValue&,
                                   const qs::DateValue&) override {
        return qs::WriteResult::wrote();
    }
    qs::WriteResult updatefiledatenew(const QString&, const QString&, const QString&,
                                      qint64) override {
        return qs::WriteResult::wrote();
    }
    void endrun() override {}
};

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()) : QString();
}

double heapMegabytes() {
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void fill(qs::MediaListModel& model, const QStringList& paths, const QString& target) {
    model.removeAllRows();
    const QString loaded = QStringLiteral("2019-05-06 07:08:09");
    for (const QString& path : paths) {
        QStringList cells{QFileInfo(path).fileName(), QStringLiteral("d"), QStringLiteral("d"),
                          QStringLiteral("d"), path};
        cells << target << target << target << loaded << loaded << loaded << QStringLiteral("good");
        model.appendRow(cells);
    }
}

struct Timing {
    double seconds = 0;
    double pauseSeconds = 0; // the engine's own pauses, summed over all threads
    int failures = 0;
};

Timing run(qs::RunEngine& engine, bool pauses) {
    std::atomic<qint64> pausedNs{0};
    engine.setPause([&](double seconds) {
        if (!pauses)
            return;
        pausedNs += qint64(seconds * 1e9);
        qs::pauseSeconds(seconds);
    });
    QEventLoop loop;
    QObject::connect(&engine, &qs::RunEngine::runCompleted, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    engine.startRun(true);
    if (engine.state().isrunning())
        loop.exec();
    Timing timing;
    timing.seconds = double(timer.nsecsElapsed()) / 1e9;
    timing.pauseSeconds = double(pausedNs.load()) / 1e9;
    timing.failures = int(engine.state().failures.size());
    return timing;
}

// Flushes whatever is still unwritten on the file system of folder, so that a measure that
// follows does not pay for the one before it.
void flushFileSystem(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// What the disk can make durable of files of the given sizes, in a new folder inside folder, on
// four writers: each file written in blocks of 1 MB, flushed (fsync), and the folder flushed
// after it, the same flushes that a write of the embedded date makes. Seconds; the files are
// removed afterwards, outside the time.
double durableWrites(const QString& folder, const std::vector<qint64>& sizes) {
    QTemporaryDir target(folder + QStringLiteral("/.disk-rate-XXXXXX"));
    const QByteArray path = QFile::encodeName(target.path());
    std::vector<char> block(1 << 20);
    std::mt19937 random(7);
    for (char& byte : block)
        byte = char(random());
    flushFileSystem(folder);
    const int writers = 4;
    std::atomic<int> failures{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            const int dir = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            for (size_t i = size_t(w); i < sizes.size(); i += writers) {
                const int fd = ::openat(dir, std::to_string(i).c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                qint64 left = sizes[i];
                while (fd >= 0 && left > 0) {
                    const ssize_t n = ::write(fd, block.data(),
                                              size_t(std::min<qint64>(left, qint64(block.size()))));
                    if (n <= 0)
                        break;
                    left -= n;
                }
                if (fd < 0 || left > 0 || ::fsync(fd) != 0 || ::fsync(dir) != 0)
                    ++failures;
                if (fd >= 0)
                    ::close(fd);
            }
            ::close(dir);
        });
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (failures > 0)
        std::fprintf(stderr, "%d durable writes failed\n", failures.load());
    target.remove();
    flushFileSystem(folder);
    return seconds;
}

// One exiftool batch over the files that sets their dates, and a flush of their file system
// after it, as the `sync` command makes: exiftool itself flushes nothing. Seconds.
double exiftoolBatch(const QString& folder, const QStringList& paths) {
    flushFileSystem(folder);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("exiftool"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                              QStringLiteral("-alldates=2022:01:02 03:04:05")} +
                      paths);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        std::fprintf(stderr, "exiftool failed: %s\n", process.readAllStandardError().constData());
    flushFileSystem(folder);
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ROWS_FOR_MEMORY]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int memoryRows = argc > 2 ? std::atoi(argv[2]) : 10000;
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files))
        paths << folder + u'/' + name;
    const int files = int(paths.size());
    QTemporaryDir backups;

    qs::MediaListModel model;
    qs::BusyState busy;
    qs::MainState list(busy);
    BenchHost host;
    host.folder = backups.path();
    qs::MediaDateWriters real;
    WorkOnlyWriters workOnly;
    PauseOnlyWriters pauseOnly;

    int round = 0;
    const auto measure = [&](const char* what, qs::RunWriters& writers, bool pauses, bool backup) {
        // Every round its own target, so every file is changed and backed up.
        fill(model, paths, QStringLiteral("2021-03-04 10:11:%1").arg(10 + round++, 2));
        host.backup = backup;
        qs::RunEngine engine(model, list, host, writers);
        qs::ProgressWindow window;
        window.follow(engine);
        const Timing t = run(engine, pauses);
        // QS_BENCH_HOLD keeps the progress window up for a while after each run, to look at.
        qs::pauseSeconds(qEnvironmentVariable("QS_BENCH_HOLD").toDouble());
        QDir(backups.path()).removeRecursively();
        QDir().mkpath(backups.path());
        std::printf("%-44s %8.2f s  %7.1f files/s  (engine pauses %.1f s over all threads, "
                    "%d failures)\n",
                    what, t.seconds, files / t.seconds, t.pauseSeconds, t.failures);
        return t;
    };
    std::printf("load average: %s", qPrintable(loadAverage()));
    // Each run beside its floor, so that both meet the same load of the machine.
    for (const bool backup : {false, true}) {
        const Timing floor = measure(backup ? "floor (the pauses alone), backups on"
                                            : "floor (the pauses alone), backups off",
                                     pauseOnly, true, backup);
        const Timing t =
            measure(backup ? "run with its pauses, backups on" : "run with its pauses, backups off",
                    real, true, backup);
        std::printf("%-44s %8.1f %%\n", "  over the floor",
                    100.0 * (t.seconds - floor.seconds) / floor.seconds);
    }
    // The own work beside what the disk makes durable of as many files of the same sizes, three
    // times in turn, each own work against the mean of the disk's figures just before and just
    // after it; and, at the end, beside exiftool's batch with a flush.
    std::vector<qint64> sizes;
    for (const QString& path : paths)
        sizes.push_back(QFileInfo(path).size());
    std::vector<double> shares, ownSeconds;
    double diskBefore = durableWrites(folder, sizes);
    for (int turn = 0; turn < 3; ++turn) {
        const Timing own = measure("own work without pauses, backups off", workOnly, false, false);
        const double diskAfter = durableWrites(folder, sizes);
        const double disk = (diskBefore + diskAfter) / 2;
        std::printf("%-44s %8.2f s  %7.1f files/s  (before %.1f, after %.1f files/s)\n",
                    "  the disk's durable writes, 4 writers, fsync", disk, files / disk,
                    files / diskBefore, files / diskAfter);
        std::printf("%-44s %8.1f %%\n", "  own work of the disk's rate",
                    100.0 * disk / own.seconds);
        shares.push_back(100.0 * disk / own.seconds);
        ownSeconds.push_back(own.seconds);
        diskBefore = diskAfter;
    }
    std::sort(shares.begin(), shares.end());
    std::sort(ownSeconds.begin(), ownSeconds.end());
    std::printf("%-44s %8.1f %%  (%.1f to %.1f; goal: at least 80 %%)\n",
                "own work of the disk's rate, median", shares[1], shares[0], shares[2]);
    flushFileSystem(folder);
    measure("own work without pauses, backups on", workOnly, false, true);

    // What bounds the own work: the XMP route of the embedded date, one file after another.
    {
        QElapsedTimer timer;
        timer.start();
        for (const QString& path : paths)
            qs::updateexiftooldatenonstore(path, QStringLiteral("2021:05:06 07:08:09"), 1);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("%-44s %8.2f s  %7.1f files/s\n", "XMP route alone, one file after another",
                    seconds, files / seconds);
    }

    // Memory: the heap that a run over many rows adds, list rows not counted.
    {
        NullWriters none;
        QStringList many;
        for (int i = 0; i < memoryRows; ++i)
            many << QStringLiteral("/nonexistent/folder/IMG_%1.jpg").arg(i, 5, 10, QChar(u'0'));
        fill(model, many, QStringLiteral("2021-03-04 10:11:12"));
        host.backup = false;
        qs::RunEngine engine(model, list, host, none);
        const double before = heapMegabytes();
        double peak = before;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { peak = std::max(peak, heapMegabytes()); });
        sampler.start(5);
        const Timing t = run(engine, false);
        sampler.stop();
        std::printf("%-44s %8.2f s  (%.1f microseconds per row)\n",
                    "the engine alone, stand-in writers, no pauses", t.seconds,
                    t.seconds * 1e6 / memoryRows);
        const double after = heapMegabytes();
        peak = std::max(peak, after);
        std::printf("a run over %d rows (every file missing, so all on the failure list): "
                    "%.1f MB more heap at its peak, %.1f MB kept after it\n",
                    memoryRows, peak - before, after - before);
    }
    // Last, as it changes the files: exiftool's batch over them, and its files made durable.
    {
        const double seconds = exiftoolBatch(folder, paths);
        std::printf("%-44s %8.2f s  %7.1f files/s  (the median own work: %.2f x)\n",
                    "exiftool -alldates=... batch, then sync", seconds, files / seconds,
                    seconds / ownSeconds[1]);
    }
    std::printf("load average: %s", qPrintable(loadAverage()));
    return 0;
}
