// Commands that arrive while another command holds the application, through the real windows:
// a load, a run, a revert and a fix of the Date Rescue window each keep every other command
// away until they end, a drop waits for them, and a confirmed quit ends them between two files.
#include "app/app.h"
#include "app/session.h"

#include "batch/runengine.h"
#include "daterescue/daterescuemodule.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/progresswindow.h"
#include "medialist/extensionlists.h"
#include "medialist/readahead.h"
#include "platform/filetimes.h"
#include "platform/preferences.h"
#include "preview/thumbnailcache.h"
#include "tests/app/appfixture.h"
#include "tests/mainwindow/dialogs.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace qs {
namespace {

// The Date Rescue window's dialogs, recorded and never shown.
class QuietDialogs : public RescueDialogs {
public:
    int fileDialogs = 0;
    QList<RescueMessage> messages;
    QStringList chooseFiles(QWidget*, const QString&, const QString&,
                            const QList<OpenFilter>&) override {
        ++fileDialogs;
        return {};
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    bool ask(QWidget*, const Question&) override { return false; }
    void tell(QWidget*, const RescueMessage& message) override { messages << message; }
};

void trigger(QWidget* window, const char* action) {
    QAction* item = window->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
}

// Files dragged onto a list and dropped there, as the desktop delivers them; false when the
// list does not take the drag (a disabled list takes none).
bool drop(QWidget* target, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return true;
}

class BusyTest : public ::testing::Test {
protected:
    BusyTest() {
        // exiftool waits while the gate file exists, and every call takes a moment, so that a
        // fix of the Date Rescue window lets events through between two files.
        folder.installStandInExiftool(
            QStringLiteral("while [ -e '%1' ]; do sleep 0.02; done\nsleep 0.03").arg(gate()));
        folder.linkBuiltDatetack();
        preferences::writeText(kWebsiteKey, test::closedSite());
        session = std::make_unique<Session>();
        session->open();
        app = &session->app();
        app->daterescue().setDialogs(dialogs);
        app->endEventLoop = [this](int status) { ended << status; };
        main = &session->mainwindow();
        // Thumbnails on, as a user has them: the readers build them beside every command.
        main->findChild<QCheckBox*>(QStringLiteral("loadpreviewcheck"))->setChecked(true);
        rescue = app->daterescue().window();
        // The plain messages of the main window are answered and kept.
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal->objectName() == QLatin1String("message")) {
                messages << modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
                QMetaObject::invokeMethod(modal, "accept");
            }
        });
        answerer.start(10);
    }
    ~BusyTest() override {
        QFile::remove(gate());
        session.reset();
    }

    QString gate() const { return media.filePath(QStringLiteral("gate")); }
    void closeGate() { test::writeAll(gate(), "closed"); }
    QTableView* view() const { return main->findChild<QTableView*>(QStringLiteral("filelisting")); }
    QString photo(const QString& name) const { return test::makeImage(media.path(), name); }
    int rowOf(const QString& path) const {
        for (int row = 0; row < main->model().rows(); ++row)
            if (main->model().cell(row, iFullPath) == path)
                return row;
        return -1;
    }
    // Two photos in the main list whose target dates differ from the dates read at load, both
    // selected, and one row in the Date Rescue window's list.
    void fillLists() {
        for (const char* name : {"one.png", "two.png"}) {
            const QString path = photo(QString::fromLatin1(name));
            ASSERT_TRUE(main->medialist().addmediarow(path, QFileInfo(path).fileName(),
                                                      fileloaderlists(), RowCells::All));
            main->model().setCell(main->model().rows() - 1, sCreationDate,
                                  QStringLiteral("2001-02-03 04:05:06"));
        }
        view()->selectAll();
        rescue->rows().append(photo(QStringLiteral("rescued.png")));
    }

    // Sends every command that must wait for a busy application, and names those that ran.
    // The last is a drop of late onto the main list, when it is given (the list takes drops
    // only while it is enabled, which a load, a run and a revert keep it not), which must be
    // taken and walked later.
    QStringList sendCommands(const QString& late = {}) {
        QStringList ran;
        // A dialog that comes up belongs to a command that ran.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ran << modal->objectName();
                QMetaObject::invokeMethod(modal, "reject");
            }
        });
        closer.start(5);
        ProgressWindow& progress = main->progresswindow();
        const auto started = [&](const char* name) {
            if (progress.statustext()->text() != QLatin1String("-"))
                ran << QString::fromLatin1(name);
            progress.statustext()->setText(QStringLiteral("-"));
        };
        progress.statustext()->setText(QStringLiteral("-"));
        main->choosetypefilter = [&](const QStringList&) {
            ran << QStringLiteral("type menu");
            return QString();
        };

        trigger(main, "loadfiles");
        trigger(main, "loadfolders");
        trigger(main, "changenow");
        started("Change All Now");
        trigger(main, "changeselnow");
        started("Change Selected Only");
        {
            std::unique_ptr<QMenu> menu(main->filelisting_ConstructContextualMenu());
            menu->findChild<QAction*>(QStringLiteral("Change Selected Only"))->trigger();
            started("the list's Change Selected Only");
        }
        const QString target = main->model().cell(0, sCreationDate);
        trigger(main, "revertchanges");
        if (main->model().cell(0, sCreationDate) != target)
            ran << QStringLiteral("Revert Changes");
        const int rows = main->model().rows();
        trigger(main, "clearlist");
        if (main->model().rows() != rows)
            ran << QStringLiteral("Clear List");
        const qsizetype told = dialogs->messages.size();
        trigger(rescue, "changenow");
        if (dialogs->messages.size() != told)
            ran << QStringLiteral("Date Rescue's Change Now");
        const int asked = dialogs->fileDialogs;
        app->dispatchMenu(QStringLiteral("fLoadFilesItem"));
        if (dialogs->fileDialogs != asked)
            ran << QStringLiteral("the File menu's Load Files");
        if (!late.isEmpty()) {
            if (!drop(view()->viewport(), {late}))
                ran << QStringLiteral("the drop refused");
            if (rowOf(late) >= 0)
                ran << QStringLiteral("the drop walked at once");
        }
        main->choosetypefilter = nullptr;
        return ran;
    }
    // Notes, when the row of late comes, whether ended() holds then.
    void watchLate(const QString& late, std::function<bool()> ended) {
        QObject::connect(&main->model(), &QAbstractItemModel::rowsInserted, main,
                         [this, late, ended] {
                             if (lateAfterEnd.has_value() || rowOf(late) < 0)
                                 return;
                             lateAfterEnd = ended();
                         });
    }

    QTemporaryDir media;
    test::AppFolder folder;
    std::shared_ptr<QuietDialogs> dialogs = std::make_shared<QuietDialogs>();
    std::unique_ptr<Session> session;
    App* app = nullptr;
    MainModule* main = nullptr;
    daterescuemodule* rescue = nullptr;
    QList<int> ended;
    QTimer answerer;
    QStringList messages;
    std::optional<bool> lateAfterEnd;
};

TEST_F(BusyTest, CommandsWaitForALoad) {
    fillLists();
    const QStringList loading{photo(QStringLiteral("dropped 1.png")),
                              photo(QStringLiteral("dropped 2.png"))};
    QStringList ran;
    bool sent = false;
    // The drop's first pause, before its first file.
    main->medialist().setPause([&](double) {
        if (!std::exchange(sent, true))
            ran = sendCommands();
    });
    ASSERT_TRUE(drop(view()->viewport(), loading));
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(loading[1]) >= 0; }));
    EXPECT_TRUE(sent);
    EXPECT_EQ(ran, QStringList());
    EXPECT_EQ(main->model().rows(), 4);
    ASSERT_TRUE(test::waitUntil([&] { return session->busy().isIdle(); }));
}

TEST_F(BusyTest, CommandsWaitForARun) {
    fillLists();
    QSignalSpy completed(&main->engine(), &RunEngine::runCompleted);
    QStringList ran;
    bool sent = false;
    // The run's first pause on the main thread, after its rows are copied.
    main->engine().setPause([&](double) {
        if (QThread::currentThread() == qApp->thread() && !std::exchange(sent, true))
            ran = sendCommands();
    });
    trigger(main, "changenow");
    ASSERT_TRUE(test::waitUntil([&] { return completed.count() > 0; }));
    EXPECT_TRUE(sent);
    EXPECT_EQ(ran, QStringList());
    QCoreApplication::processEvents();
    EXPECT_EQ(completed.count(), 1);
}

TEST_F(BusyTest, CommandsWaitForARevert) {
    fillLists();
    QSignalSpy completed(&main->engine(), &RunEngine::runCompleted);
    trigger(main, "changenow");
    ASSERT_TRUE(test::waitUntil([&] { return completed.count() > 0; }));
    main->model().setCell(0, sCreationDate, QStringLiteral("2001-02-03 04:05:06"));

    // The revert thread waits in its first file while the commands come.
    closeGate();
    QSignalSpy reverted(&main->engine(), &RunEngine::revertCompleted);
    trigger(main, "revertchanges");
    ASSERT_TRUE(main->engine().state().isreverting());
    main->model().setCell(0, sCreationDate, QStringLiteral("2001-02-03 04:05:06"));
    const QStringList ran = sendCommands();
    QFile::remove(gate());
    ASSERT_TRUE(test::waitUntil([&] { return reverted.count() > 0; }));
    EXPECT_EQ(ran, QStringList());
}

TEST_F(BusyTest, CommandsWaitForAFixOfTheDateRescueWindow) {
    fillLists();
    for (int i = 0; i < 4; ++i) {
        const QString clip = media.filePath(QStringLiteral("clip %1.mp4").arg(i));
        test::writeAll(clip, "not really a video");
        rescue->rows().append(clip);
    }
    rescue->datetype()->setCurrentText(QStringLiteral("EXIF Date"));
    const QString late = photo(QStringLiteral("late.png"));
    QStringList ran;
    bool sent = false;
    // Runs when the fix lets events through, between two files.
    QTimer::singleShot(0, rescue, [&] {
        sent = true;
        ran = sendCommands(late);
    });
    watchLate(late, [&] { return !dialogs->messages.isEmpty(); });
    trigger(rescue, "changenow");
    ASSERT_TRUE(test::waitUntil([&] { return lateAfterEnd.has_value(); }));
    EXPECT_TRUE(sent);
    EXPECT_EQ(ran, QStringList());
    EXPECT_TRUE(*lateAfterEnd) << "the late drop was walked during the fix";
    ASSERT_EQ(dialogs->messages.size(), 1);
}

// Quit answered "Yes" while a command holds the application: the command ends at its next step
// between two files, says nothing more, and the event loop ends.
TEST_F(BusyTest, QuitYesEndsAFixOfTheDateRescueWindowBetweenTwoFiles) {
    QStringList clips;
    const std::time_t old = 1000000000;
    for (int i = 0; i < 20; ++i) {
        clips << media.filePath(QStringLiteral("clip %1.mp4").arg(i));
        test::writeAll(clips.last(), "not really a video");
        test::setModificationTime(clips.last(), old);
        rescue->rows().append(clips.last());
    }
    rescue->datetype()->setCurrentText(QStringLiteral("EXIF Date"));
    QTimer::singleShot(0, rescue, [&] {
        test::answerMessageBox(QStringLiteral("quitquestion"), QStringLiteral("Yes"));
        app->dispatchMenu(QStringLiteral("QuitMenu"));
    });
    trigger(rescue, "changenow");
    EXPECT_EQ(ended, QList<int>{0});
    EXPECT_LE(folder.standInCalls().size(), 2) << "the fix went on after the quit";
    EXPECT_EQ(filetimes::modificationTime(clips.last()), old);
    EXPECT_TRUE(dialogs->messages.isEmpty()) << "no closing message after the quit";
}

// The same in the middle of a folder scan, with thumbnails queued: the quit also ends the
// readers, which have finished the thumbnail in progress by the time the quit goes on.
TEST_F(BusyTest, QuitYesEndsALoadBeforeItsNextFileAndEndsTheReaders) {
    const QString folder = media.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 20; ++i)
        test::makeImage(folder, QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar(u'0')));
    main->state().p = typefilterextensions(QString::fromLatin1(kIncludeAllSupportedFileTypes));
    ReadAhead* readers = main->medialist().readAhead();
    ASSERT_NE(readers, nullptr);
    std::atomic<int> building{0};
    main->medialist().setThumbnailBuilder([&](const QString& path) {
        ++building;
        loadpicturefile(path);
        --building;
    });
    int rowsAtQuit = -1;
    // The scan's pause after its tenth file.
    main->medialist().setPause([&](double) {
        if (rowsAtQuit >= 0 || main->model().rows() == 0)
            return;
        rowsAtQuit = main->model().rows();
        test::answerMessageBox(QStringLiteral("quitquestion"), QStringLiteral("Yes"));
        app->dispatchMenu(QStringLiteral("QuitMenu"));
        EXPECT_TRUE(readers->stopRequested()) << "the quit left the readers running";
        EXPECT_EQ(building.load(), 0) << "a thumbnail was still being built after the quit";
    });
    main->medialist().loadrecursive(folder, true, folder);
    ASSERT_GT(rowsAtQuit, 0);
    EXPECT_LT(rowsAtQuit, 20);
    EXPECT_EQ(ended, QList<int>{0});
    EXPECT_EQ(main->model().rows(), rowsAtQuit);
}

} // namespace
} // namespace qs
