// The folder scan over a folder of photos, thumbnails off or on, with the time that its
// pauses take and the time that the main thread works between them; and the memory of a list
// model of 10,000 rows.
//
//   medialist_bench FOLDER [thumbnails] [noreadahead] [memory]
//
// With the readers (the default) thumbnails are built on the reader threads, as in the main
// window; without them the main thread builds each at once.
#include "medialist/filetypes.h"
#include "medialist/medialist.h"
#include "platform/pause.h"
#include "preview/thumbnailcache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>

namespace {

// The main window as far as a scan needs one: it shows nothing; with thumbnails on it builds
// each entry at once, as the main window does.
class QuietHost : public qs::ListHost {
public:
    bool thumbnails = false;
    void setStatusText(const QString&) override {}
    void setBusyIndicatorVisible(bool) override {}
    void setCounterText(const QString&) override {}
    void setListEnabled(bool) override {}
    QStringList chooseFiles(const QString&, const QString&, const QList<qs::OpenFilter>&) override {
        return {};
    }
    QString folder;
    QString chooseFolder(const QString&, const QString&) override { return folder; }
    bool ask(const qs::Question&) override { return true; }
    QString currentPath() const override { return {}; }
    void setCurrentPath(const QString&) override {}
    bool thumbnailsEnabled() const override { return thumbnails; }
    void loadpicturefile(const QString& path) override { qs::loadpicturefile(path); }
    void selectPropertyPage(int) override {}
    void setWorkerStatus(int, const QString&) override {}
    void setWorkerProgress(int, int) override {}
    void resetPreviewAndPanel() override {}
    void resetPerFileTab(bool) override {}
    void resetDateEntries(const qs::DateValue&) override {}
    void handleUncaughtError(std::exception_ptr) override {}
};

double heapMegabytes() {
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

bool hasArgument(int argc, char** argv, const char* word) {
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], word) == 0)
            return true;
    return false;
}

int countEntries(const QString& folder) {
    return int(QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [thumbnails] [memory]\n", argv[0]);
        return 2;
    }
    // The thumbnail cache goes into a support folder of the benchmark's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QGuiApplication app(argc, argv);
    qs::FileTypes1::Initialize();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool thumbnails = hasArgument(argc, argv, "thumbnails");

    qs::MediaListModel model;
    qs::BusyState busy;
    qs::MainState state(busy);
    QuietHost host;
    host.thumbnails = thumbnails;
    host.folder = folder;
    qs::MediaList list(model, state, host);
    const bool readAhead = !hasArgument(argc, argv, "noreadahead");
    list.setReadAhead(readAhead);
    if (readAhead)
        list.setThumbnailBuilder(&qs::loadpicturefile);
    state.loadfoldertype = QString::fromLatin1(qs::kIncludeAllSupportedFileTypes);
    double pausedMs = 0;
    int pauses = 0;
    list.setPause([&](double seconds) {
        QElapsedTimer paused;
        paused.start();
        qs::pauseSeconds(seconds);
        pausedMs += double(paused.nsecsElapsed()) / 1e6;
        ++pauses;
    });
    QElapsedTimer timer;
    timer.start();
    // Load Folders as the toolbar runs it, sub-folders included: its pause before the scan,
    // the scan with its pauses, the sort.
    list.loadfolders();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double work = ms - pausedMs;
    std::printf("loadfolders%s%s: %d rows, %.1f ms in all, %d pauses (0.1 s, then 0.06 s at every "
                "10th file) take %.1f ms, the main thread's work between them %.1f ms (%.3f ms per "
                "photo, %.1f %% of the pauses)\n",
                thumbnails ? " with thumbnails" : "", readAhead ? ", readers" : ", no readers",
                model.rows(), ms, pauses, pausedMs, work, work / double(std::max(model.rows(), 1)),
                100.0 * work / std::max(pausedMs, 1.0));
    if (readAhead)
        std::printf("  %d rows from the readers, %d read on the main thread\n",
                    list.readAhead()->takenReadAhead(), list.readAhead()->readOnTheSpot());
    if (thumbnails) {
        if (readAhead)
            list.readAhead()->waitUntilIdle();
        const double allMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf("thumbnails: %d entries in the cache %.1f ms after the scan began\n",
                    countEntries(qs::thumbnailcachefolder()), allMs);
    }
    if (!hasArgument(argc, argv, "memory"))
        return 0;

    // 10,000 rows as a load makes them: realistic names and paths, distinct dates.
    const int rows = 10000;
    const double before = heapMegabytes();
    auto big = std::make_unique<qs::MediaListModel>();
    const qs::DateValue start = qs::DateValue::now();
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QChar(u'0'));
        qs::filedates dates;
        dates.creationdate = *start.addSeconds(-i * 3600);
        dates.modificationdate = *start.addSeconds(-i * 3600 + 60);
        dates.exifdate = *start.addSeconds(-i * 3600 - 7);
        dates.exiftest = QStringLiteral("good");
        big->appendRow(qs::makemediarow(
            name, QStringLiteral("/home/someone/Pictures/2019 Summer in the mountains/") + name,
            dates, qs::RowCells::All));
    }
    const double after = heapMegabytes();
    std::printf("row model: %d rows take %.1f MB of heap (%.0f bytes per row)\n", big->rows(),
                after - before, (after - before) * 1024.0 * 1024.0 / rows);
    return 0;
}
