// The folder scan over a folder of photos with thumbnails off, and the memory of a list
// model of 10,000 rows.
#include "medialist/filetypes.h"
#include "medialist/medialist.h"
#include "platform/pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

// The main window as far as a scan needs one: it shows nothing and builds no thumbnails.
class QuietHost : public qs::ListHost {
public:
    void setStatusText(const QString&) override {}
    void setBusyIndicatorVisible(bool) override {}
    void setCounterText(const QString&) override {}
    void setListEnabled(bool) override {}
    QStringList chooseFiles(const QString&, const QString&, const QList<qs::OpenFilter>&) override {
        return {};
    }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    bool ask(const qs::Question&) override { return false; }
    QString currentPath() const override { return {}; }
    void setCurrentPath(const QString&) override {}
    bool thumbnailsEnabled() const override { return false; }
    void loadpicturefile(const QString&) override {}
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    qs::FileTypes1::Initialize();
    const QString folder = QString::fromLocal8Bit(argv[1]);

    qs::MediaListModel model;
    qs::MainState state;
    QuietHost host;
    qs::MediaList list(model, state, host);
    state.p = qs::typefilterextensions(QString::fromLatin1(qs::kIncludeAllSupportedFileTypes));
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
    list.loadrecursive(folder, true, folder);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double work = ms - pausedMs;
    std::printf("loadrecursive: %d rows, %.1f ms in all, %d pauses of %.2f s take %.1f ms, "
                "the rest %.1f ms (%.3f ms per photo)\n",
                model.rows(), ms, pauses, qs::kScanRefreshPauseSeconds, pausedMs, work,
                work / double(std::max(model.rows(), 1)));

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
