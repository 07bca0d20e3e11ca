// The progress window: its form, its Close button and its close box, and what it shows of the
// runs of the engine that it follows.
#include "mainwindow/progresswindow.h"

#include "batch/runengine.h"

#include "tests/support/fixtures.h"
#include "tests/support/labels.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qs::test {
namespace {

TEST(ProgressWindowForm, OpensWithItsOwnTextsAndFixedSize) {
    ProgressWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Date Changing in Progress"));
    EXPECT_EQ(window.objectName(), QStringLiteral("progresswindow"));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.statustext()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(window.thestatus()->text(), QString());
    EXPECT_EQ(window.closebtn()->text(), QStringLiteral("Close"));
    // The window has not been shown yet, so isVisible() would be false for every child.
    // isVisibleTo(&window) asks instead whether the child would appear once the window does, which
    // is what tells a hidden button from a shown one.
    EXPECT_FALSE(window.closebtn()->isVisibleTo(&window));
    EXPECT_FALSE(window.resultdetails()->isVisibleTo(&window));
    // The first name of each row carries no digit and the others count from 1, so index 2 must
    // give processinfo2 and theprogress2.
    const char* lines[] = {"processinfo", "processinfo1", "processinfo2", "processinfo3"};
    const char* bars[] = {"theprogress", "theprogress1", "theprogress2", "theprogress3"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(window.processinfo(k)->objectName(), QString::fromLatin1(lines[k]));
        EXPECT_EQ(window.processinfo(k)->text(), QStringLiteral("OK"));
        // A line names files as they are: no mnemonic, no rich text.
        window.processinfo(k)->setText(QStringLiteral("Processing Tom & <b>Jerry.jpg"));
        EXPECT_TRUE(
            showsAsItIs(window.processinfo(k), QStringLiteral("Processing Tom & <b>Jerry.jpg")));
        EXPECT_EQ(window.theprogress(k)->objectName(), QString::fromLatin1(bars[k]));
        EXPECT_FALSE(window.theprogress(k)->accessibleName().isEmpty());
        EXPECT_EQ(window.theprogress(k)->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(window.statustext()->objectName(), QStringLiteral("statustext"));
    EXPECT_EQ(window.thestatus()->objectName(), QStringLiteral("thestatus"));
    EXPECT_EQ(window.closebtn()->objectName(), QStringLiteral("closebtn"));
    EXPECT_EQ(window.thestatus()->font().pointSize(), 22);
    // Equal minimum and maximum sizes are what keep the user from resizing the window. The growth
    // checked below therefore needs setResult to lift the height limit as well, since Qt clamps a
    // widget to its maximum.
    EXPECT_EQ(window.minimumSize(), QSize(672, 298));
    EXPECT_EQ(window.maximumSize(), QSize(672, 298));

    // A result with details makes the window taller, never wider.
    window.setResult(QStringLiteral("All Done"), QStringLiteral("1 file could not be changed:"));
    EXPECT_TRUE(window.resultdetails()->isVisibleTo(&window));
    EXPECT_EQ(window.width(), 672);
    EXPECT_GT(window.height(), 298);
    // Empty details must undo the growth exactly, or the next result without details would appear
    // in a window that is too tall.
    window.setResult(QStringLiteral("All Done"), QString());
    EXPECT_EQ(window.size(), QSize(672, 298));
}

TEST(ProgressWindowClosing, CloseOnlyHidesIt) {
    ProgressWindow window;
    window.show();
    window.thestatus()->setText(QStringLiteral("All Done"));
    // The button starts hidden and no run ends here to bring it up, so the test shows it before
    // clicking.
    window.closebtn()->show();
    QTest::mouseClick(window.closebtn(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.thestatus()->text(), QStringLiteral("All Done")) << "texts stay";

    // While a run writes, neither the close box nor Escape hides it.
    window.show();
    window.setRunInProgress(true);
    // An event sent this way only reaches the window's own event handling. It is QWidget::close()
    // that hides a widget after an accepted event, so any hiding seen here comes from how the
    // window answers the event.
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    QTest::keyClick(&window, Qt::Key_Escape);
    // One check covers both attempts: had either the event or the key hidden the window, it would
    // still be hidden now.
    EXPECT_TRUE(window.isVisible());

    // Afterwards the close box hides it.
    window.setRunInProgress(false);
    QCloseEvent later;
    QCoreApplication::sendEvent(&window, &later);
    EXPECT_FALSE(window.isVisible());
}

// A main window that lets the run do everything: all rows, no backups.
class PlainRunHost : public RunHost {
public:
    void setListEnabled(bool) override {}
    void setListVisible(bool) override {}
    // No row counts as selected, yet the run below has to work through rows such as 0 and 4, so
    // its rows cannot come from a selection.
    bool isRowSelected(int) const override { return false; }
    void setBusyIndicatorVisible(bool) override {}
    void setStatusText(const QString&) override {}
    void setTimerRunning(bool) override {}
    void clearMultiselect() override {}
    // The test below expects a second worker, which a host that refuses more than one thread would
    // not get.
    bool multithreadEnabled() const override { return true; }
    bool backupEnabled() const override { return false; }
    QString backupFolderText() const override { return {}; }
    void showMessage(const QString&) override {}
    // An exception handed over here disappears. A run that fails this way shows up only in the
    // wait for runCompleted or in the texts compared after it.
    void handleUncaughtError(std::exception_ptr) override {}
};

// Writers that write nothing and say that they did.
class DoneWriters : public RunWriters {
public:
    void startengine() override {}
    BackupCopy makeBackupCopy(const QString&, const QString&) override { return {}; }
    BackupResult dateBackupCopy(const BackupCopy& copy) override { return copy; }
    void dropBackupCopy(const BackupCopy&) override {}
    ExifWriteResult updateexiftooldatenonstore(const QString&, const QString&, qint64) override {
        ExifWriteResult result;
        result.outcome = WriteResult::Outcome::Written;
        return result;
    }
    // A default DateSnapshot is handed over, so a caller has a value that it can pass back to
    // restoredatesnapshot.
    SnapshotResult takedatesnapshot(const QString&) override { return {DateSnapshot{}, {}}; }
    RestoreResult restoredatesnapshot(const QString&, const DateSnapshot&, qint64) override {
        return {};
    }
    WriteResult updatefiledate(const QString&, const DateValue&, const DateValue&) override {
        return WriteResult::wrote();
    }
    WriteResult updatefiledatenew(const QString&, const QString&, const QString&, qint64) override {
        return WriteResult::wrote();
    }
    void endrun() override {}
};

// The window shows what the engine that it follows tells of a run, as the run goes.
TEST(ProgressWindowFollowing, ShowsTheRunOfItsEngine) {
    QTemporaryDir media;
    MediaListModel model;
    BusyState busy;
    MainState list{busy};
    PlainRunHost host;
    DoneWriters writers;
    // The engine is declared after the objects it works with, so it is destroyed before them.
    RunEngine engine(model, list, host, writers);
    // The engine's pauses become empty calls, so the wait for the end of the run is not spent on
    // them.
    engine.setPause([](double) {});
    // The parent has to be declared before the window. Locals are destroyed in reverse order, so
    // the window leaves its parent first; the other way round, the parent would delete a child
    // that lives on the stack.
    QWidget main;
    ProgressWindow window(&main);
    window.follow(engine);
    // Eight rows: two workers of four rows each.
    for (int i = 0; i < 8; ++i) {
        const QString path = makeImage(media.path(), QStringLiteral("%1.jpg").arg(i));
        const QString date = QStringLiteral("2021-03-04 10:11:12");
        const QString loaded = QStringLiteral("2001-01-01 00:00:00");
        // Twelve cells: the name, three blanks, the path, three dates, three dates as loaded and
        // the mark. The dates are from 2021 and the loaded ones from 2001, so no row already has
        // what it asks for.
        const QStringList cells{QStringLiteral("%1.jpg").arg(i),
                                {},
                                {},
                                {},
                                path,
                                date,
                                date,
                                date,
                                loaded,
                                loaded,
                                loaded,
                                QStringLiteral("good")};
        model.appendRow(cells, rowidentity(path));
    }
    QStringList lines;
    // Connected after follow(), because Qt calls slots in the order of their connection: the
    // window has already handled the change when this reads the label. The text comes from the
    // label and not from the signal, so a line that the window failed to show would be missed in
    // the list.
    QObject::connect(&engine, &RunEngine::workerLineChanged, &window, [&](int k, const QString&) {
        lines << QStringLiteral("%1:%2").arg(k).arg(window.processinfo(k)->text());
    });
    QSignalSpy completed(&engine, &RunEngine::runCompleted);
    bool upWhileRunning = false;
    // Each change of a line overwrites the flag, so the last one decides: the window must still be
    // up and marked as running at that point.
    QObject::connect(&engine, &RunEngine::workerLineChanged, &window,
                     [&] { upWhileRunning = window.isVisible() && window.runInProgress(); });
    engine.startRun(true);
    ASSERT_TRUE(waitUntil([&] { return completed.count() > 0; }));

    EXPECT_TRUE(upWhileRunning);
    // Worker 0 starts at row 0 and worker 1 at row 4, as each has four rows. Their lines may
    // interleave, so the test looks for each entry and not for an order.
    EXPECT_TRUE(lines.contains(QStringLiteral("0:Processing 0.jpg")))
        << lines.join(u' ').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1:Processing 4.jpg")))
        << lines.join(u' ').toStdString();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.parentWidget(), &main);
    EXPECT_FALSE(window.runInProgress());
    EXPECT_EQ(window.statustext()->text(), QStringLiteral("Updating Dates On Photos ..."));
    EXPECT_TRUE(window.thestatus()->text().startsWith(QStringLiteral("All Done")));
    EXPECT_TRUE(window.closebtn()->isVisible());
    for (int k = 0; k < 4; ++k) {
        // With two workers, lines and bars 0 and 1 are shown while 2 and 3 stay hidden.
        EXPECT_EQ(window.processinfo(k)->isVisibleTo(&window), k < 2) << k;
        EXPECT_EQ(window.theprogress(k)->isVisibleTo(&window), k < 2) << k;
        // The hidden bars are checked too: all four must end at 10 of 10, whether or not a worker
        // used them.
        EXPECT_EQ(window.theprogress(k)->maximum(), 10) << k;
        EXPECT_EQ(window.theprogress(k)->value(), 10) << k;
    }
    EXPECT_EQ(window.processinfo(0)->text(), QStringLiteral("Status : OK"));
    EXPECT_EQ(window.processinfo(1)->text(), QStringLiteral("Status : OK"));
}

} // namespace
} // namespace qs::test
