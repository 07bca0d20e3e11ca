// Times Change Now of the Date Rescue window over every JPEG of a folder, with "Current Date"
// and with "EXIF Date", five rounds each, on the offscreen platform; prints the medians.
#include "daterescue/daterescuemodule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// No dialog: the closing message is kept for the report.
class QuietDialogs : public qs::RescueDialogs {
public:
    // Empty choices and a "no" to each question let the window's calls return at once, with nobody
    // there to answer.
    QStringList chooseFiles(QWidget*, const QString&, const QString&,
                            const QList<qs::OpenFilter>&) override {
        return {};
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    bool ask(QWidget*, const qs::Question&) override { return false; }
    void tell(QWidget*, const qs::RescueMessage& message) override { last = message; }
    qs::RescueMessage last;
};

// The application around the window: no menu bar, a currentpath of its own.
class BenchShell : public qs::RescueShell {
public:
    QString currentPath() const override { return path; }
    void setCurrentPath(const QString& folder) override { path = folder; }
    void installMenuBar(QMainWindow*) override {}
    void handleUncaughtError(std::exception_ptr) override {}
    QString path;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList names = folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    auto dialogs = std::make_shared<QuietDialogs>();
    qs::BusyState busy;
    BenchShell shell;
    qs::DateRescue rescue(busy, shell);
    rescue.setDialogs(dialogs);
    qs::daterescuemodule* window = rescue.window();
    for (const QString& name : names)
        window->rows().append(folder.filePath(name));

    constexpr int kRounds = 5;
    for (const char* type : {qs::kCurrentDate, qs::kExifDate}) {
        window->datetype()->setCurrentText(QString::fromLatin1(type));
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            window->changenow();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        const double ms = times[kRounds / 2];
        std::printf("Change Now, %s: %lld files, median of %d: %.1f ms in all, %.3f ms per file "
                    "(%s)\n",
                    type, static_cast<long long>(names.size()), kRounds, ms,
                    ms / double(names.size()), qPrintable(dialogs->last.text));
    }
    rescue.close();
    return 0;
}
