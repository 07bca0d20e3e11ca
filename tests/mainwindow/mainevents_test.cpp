// The main window's events with real files: the selection, the per-file panel, the list's
// menu, the guards, the opening and a whole run from loading to revert.
#include "mainwindow/mainmodule.h"
#include "mainwindow/windowshell.h"

#include "batch/runengine.h"
#include "controls/dateentries.h"
#include "mainwindow/datecommandpage.h"
#include "mainwindow/perfilepanel.h"
#include "mainwindow/progresswindow.h"
#include "mediadates/datetexts.h"
#include "medialist/extensionlists.h"
#include "platform/filetimes.h"
#include "platform/pause.h"
#include "platform/places.h"
#include "tests/mainwindow/dialogs.h"
#include "tests/mainwindow/testsession.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"
#include "tests/support/labels.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qs {
namespace {

class MainEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<test::TestSession>();
        window = session->window();
    }
    void TearDown() override { session.reset(); }
    template <class T> T* control(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QTableView* view() { return control<QTableView>("filelisting"); }
    int page() { return control<QTabWidget>("propertytab")->currentIndex(); }
    // A JPEG with the EXIF date 2019:05:06 07:08:09, loaded as a row.
    QString add(const QString& name) {
        const QString path = test::makeImage(media.path(), name);
        test::writeTags(path, {"-AllDates=2019:05:06 07:08:09"});
        EXPECT_TRUE(window->medialist().addmediarow(path, name, fileloaderlists(), RowCells::All));
        return path;
    }
    // One selection change, as a click or a Shift-click makes it.
    void select(QList<int> rows) {
        QItemSelection selection;
        for (int row : rows)
            selection.select(view()->model()->index(row, 0), view()->model()->index(row, 0));
        view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    }
    QString cell(int row, int column) { return window->model().cell(row, column); }

    QTemporaryDir media;
    std::unique_ptr<test::TestSession> session;
    MainModule* window = nullptr;
};

TEST_F(MainEventsTest, SelectionTable) {
    const QString first = add("one.jpg");
    const QString second = add("two.jpg");
    // One present row: the per-file page, its path, its dates, and the entries write.
    select({1});
    EXPECT_EQ(page(), kPerFilePage);
    EXPECT_EQ(window->perfilepanel().currentrow(), 1);
    EXPECT_EQ(control<QLabel>("pFilename")->text(), second);
    EXPECT_TRUE(window->state().reacttochange);
    EXPECT_FALSE(window->state().isdirty);
    EXPECT_FALSE(window->state().multiselect);
    EXPECT_EQ(control<DateEntry>("dexifdate")->dateValue().sqlText().left(10), "2019-05-06");
    EXPECT_EQ(control<TimeEntry>("dexiftime")->timeValue().sqlText().right(8), "07:08:09");
    // Several rows: the first page; the panel keeps its row.
    select({0, 1});
    EXPECT_EQ(page(), 0);
    EXPECT_TRUE(window->state().multiselect);
    EXPECT_FALSE(window->state().reacttochange);
    EXPECT_EQ(window->perfilepanel().currentrow(), 1);
    // No row: the page stays.
    view()->clearSelection();
    EXPECT_EQ(page(), 0);
    // One row whose file went away: the message and the first page.
    QFile::remove(first);
    test::answerMessageBox("message", "OK");
    select({0});
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(window->perfilepanel().currentrow(), 1);
}

TEST_F(MainEventsTest, PerFilePanelWritesOnlyWhatChangedAndClampsSilently) {
    add("old.jpg");
    for (int column : {sCreationDate, sModificationDate})
        window->model().setCell(0, column, "1850-03-12 10:11:12");
    select({0});
    // The entry shows 1904 but the row keeps what it holds until the user changes it.
    EXPECT_EQ(control<DateEntry>("dCreationDate")->year(), 1904);
    EXPECT_EQ(cell(0, sCreationDate), "1850-03-12 10:11:12");

    // A time changed: that time alone is written.
    control<TimeEntry>("dmodificationtime")->setTimeValue(*DateValue::make(2000, 1, 1, 21, 22, 23));
    EXPECT_EQ(cell(0, sModificationDate), "1850-03-12 21:22:23");
    EXPECT_EQ(cell(0, sCreationDate), "1850-03-12 10:11:12");
    EXPECT_TRUE(window->state().isdirty);

    // A date entered before 1904 becomes 1904, with its month and day, and keeps the time.
    control<DateEntry>("dCreationDate")->setDateValue(*DateValue::make(1850, 3, 12, 0, 0, 0));
    EXPECT_EQ(cell(0, sCreationDate), "1904-03-12 10:11:12");
    EXPECT_TRUE(cell(0, fulldate).startsWith("Creation Date : "));

    // Set All to EXIF Date makes the three equal; Revert brings back the selection's dates.
    window->perfilepanel().settoexifdate_Pressed();
    EXPECT_EQ(cell(0, sCreationDate), cell(0, sExifDate));
    EXPECT_EQ(cell(0, sModificationDate), cell(0, sExifDate));
    window->perfilepanel().revert1_Pressed();
    EXPECT_EQ(cell(0, sExifDate), "2019-05-06 07:08:09");
    EXPECT_EQ(cell(0, sCreationDate), "1904-03-12 10:11:12") << "the entries' 1904 limit";
}

TEST_F(MainEventsTest, RevertChangesShowsTheLoadTimeDatesInThePerFilePanel) {
    add("one.jpg");
    select({0});
    control<DateEntry>("dexifdate")->setDateValue(*DateValue::make(2011, 2, 3, 0, 0, 0));
    ASSERT_EQ(cell(0, sExifDate), "2011-02-03 07:08:09");
    window->NSToolbarrevertchange_Action();
    EXPECT_EQ(cell(0, sExifDate), "2019-05-06 07:08:09");
    EXPECT_EQ(control<DateEntry>("dexifdate")->dateValue().sqlText().left(10), "2019-05-06");
    // The panel's next change writes the reverted date, not the stale one.
    control<TimeEntry>("dexiftime")->setTimeValue(*DateValue::make(2000, 1, 1, 1, 2, 3));
    EXPECT_EQ(cell(0, sExifDate), "2019-05-06 01:02:03");
}

// A time that the local clock skips, typed into the panel or met by a new date, becomes the
// first moment after the gap in the row and in the entries, as the commands write it.
TEST_F(MainEventsTest, PerFilePanelMovesATimeInAGapOfTheLocalClock) {
    struct Case {
        const char* zone;
        const char* dateEntry;
        const char* timeEntry;
        int display, target;
        bool dateLast; // the date is entered after the time
        DateValue date;
        int hour, minute;
        const char* written;
    };
    const auto day = [](int y, int mo, int d) { return *DateValue::make(y, mo, d, 0, 0, 0); };
    const Case cases[] = {
        {"Europe/Berlin", "dexifdate", "dexiftime", iExifDate, sExifDate, false, day(2021, 3, 28),
         2, 30, "2021-03-28 03:00:00"},
        {"Europe/Berlin", "dCreationDate", "dCreationTime", iCreationDate, sCreationDate, true,
         day(2021, 3, 28), 2, 30, "2021-03-28 03:00:00"},
        {"Australia/Lord_Howe", "dmodificationdate", "dmodificationtime", iModificationDate,
         sModificationDate, false, day(2021, 10, 3), 2, 15, "2021-10-03 02:30:00"},
        // The day that the clock skipped as a whole.
        {"Pacific/Kiritimati", "dexifdate", "dexiftime", iExifDate, sExifDate, true,
         day(1994, 12, 31), 12, 0, "1995-01-01 00:00:00"},
        // A time that occurs twice stays as it is.
        {"Europe/Berlin", "dexifdate", "dexiftime", iExifDate, sExifDate, true, day(2021, 10, 31),
         2, 30, "2021-10-31 02:30:00"},
    };
    add("spring.jpg");
    select({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.timeEntry + " " + c.written);
        const test::LocalZone zone(c.zone);
        auto* date = control<DateEntry>(c.dateEntry);
        auto* time = control<TimeEntry>(c.timeEntry);
        const DateValue clock = *DateValue::make(2000, 1, 1, c.hour, c.minute, 0);
        if (c.dateLast) {
            time->setTimeValue(clock);
            date->setDateValue(c.date);
        } else {
            date->setDateValue(c.date);
            time->setTimeValue(clock);
        }
        const std::string written = c.written;
        EXPECT_EQ(cell(0, c.target).toStdString(), written);
        EXPECT_EQ(cell(0, c.display), sqldatetodate(QString::fromLatin1(c.written)).displayText());
        EXPECT_TRUE(cell(0, fulldate).contains(cell(0, c.display)));
        EXPECT_EQ(DateValue::fromDateTime(date->date(), time->time()).sqlText().toStdString(),
                  written)
            << "the entries show what the row holds";
    }
}

TEST_F(MainEventsTest, RemoveFromListFollowsTheRowThroughASort) {
    add("b.jpg");
    add("c.jpg");
    add("a.jpg");
    select({1}); // c.jpg
    window->model().sortByFilename();
    EXPECT_EQ(window->perfilepanel().currentrow(), 2);
    window->removeFromList();
    QStringList names;
    for (int row = 0; row < window->model().rows(); ++row)
        names << cell(row, iFilename);
    EXPECT_EQ(names, QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(window->perfilepanel().currentrow(), -1);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(control<QLabel>("counter")->text(), "2 Photos");
    window->removeFromList(); // no current row: nothing
    EXPECT_EQ(window->model().rows(), 2);
}

TEST_F(MainEventsTest, ContextMenuIsEnabledWithASelection) {
    add("a.jpg");
    const auto states = [&] {
        std::unique_ptr<QMenu> menu(window->filelisting_ConstructContextualMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QString("-")
                                            : action->text() + (action->isEnabled() ? "+" : ""));
        return texts;
    };
    EXPECT_EQ(states(), QStringList({"Remove from List", "-", "Select All", "DeSelect All", "-",
                                     "Change Selected Only"}));
    select({0});
    EXPECT_EQ(states(), QStringList({"Remove from List+", "-", "Select All+", "DeSelect All+", "-",
                                     "Change Selected Only+"}));
}

TEST_F(MainEventsTest, TypeFilterMenu) {
    const QStringList items = MainModule::typefiltermenuitems();
    ASSERT_EQ(items.size(), 33);
    EXPECT_EQ(items[3], "-");
    EXPECT_EQ(items[23], "-");
    EXPECT_EQ(items[26], "Include Only MOV Movies");
    for (const QString& answer : {QString(), items[26]}) {
        window->choosetypefilter = [&](const QStringList&) { return answer; };
        test::onModalDialog("openfolder",
                            [](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
        window->NSToolbarLoadFolders_Action();
        EXPECT_EQ(window->state().loadfoldertype,
                  answer.isEmpty() ? QString(kIncludeAllSupportedFileTypes) : answer);
    }
}

TEST_F(MainEventsTest, ClearListEmptiesTheLastRunsWorkArray) {
    add("a.jpg");
    RunState& run = window->engine().state();
    run.filelist.resize(0, 11);
    run.llistcount = 0;
    run.faillist << QStringLiteral("/photos/a.jpg");
    window->NSToolbarClearList_Action();
    EXPECT_EQ(window->model().rows(), 0);
    EXPECT_EQ(run.llistcount, -1);
    EXPECT_EQ(run.filelist.lastRow(), -1);
    EXPECT_TRUE(run.faillist.isEmpty());
}

TEST_F(MainEventsTest, GuardedCommandsWaitForARunAndARevert) {
    add("a.jpg");
    add("b.jpg");
    for (Busy busy : {Busy::Running, Busy::Reverting}) {
        BusyClaim claim(window->state().busy, busy);
        select({0, 1});
        window->NSToolbarClearList_Action();
        window->NSToolbarChangeSelNow_Action();
        window->NSToolbarrevertchange_Action();
        EXPECT_EQ(window->model().rows(), 2);
        EXPECT_FALSE(window->progresswindow().isVisible());
        window->NSToolbarUnSelectAll_Action(); // not guarded
        EXPECT_FALSE(view()->selectionModel()->hasSelection());
    }
}

TEST(MainOpeningTest, EmptiesRawPreviewAndKeepsTheCacheAndTheBookmark) {
    const QString support = places::supportFolder();
    QDir(support).mkpath("raw_preview/inner");
    QDir(support).mkpath("temppic");
    test::writeAll(support + "/raw_preview/inner/old.tif", "x");
    test::writeAll(support + "/temppic/kept.jpg", "x");
    test::writeAll(support + "/scopedfolder.sf", "/backups/");
    test::TestSession session;
    EXPECT_TRUE(QDir(support + "/raw_preview").isEmpty());
    EXPECT_TRUE(QFile::exists(support + "/temppic/kept.jpg"));
    EXPECT_TRUE(QFile::exists(support + "/scopedfolder.sf"));
}

// Modification time of a file, as the file system holds it.
QString modified(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return DateValue::fromTime(info.st_mtime).sqlText();
}

TEST_F(MainEventsTest, EndToEndFixedDateRunAndRevert) {
    test::AppFolder folder;
    folder.linkRealExiftool();
    folder.linkBuiltDatetack();
    QStringList paths;
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.png", "p4.tif"}) {
        paths << test::makeImage(media.path(), name, QSize(32, 24));
        test::writeTags(paths.last(), {"-AllDates=2018:01:02 03:04:05"});
    }
    paths << test::makeHeic(media.path(), "p5.heic");
    paths << test::makeVideo(media.path(), "v1.mp4", "2017-06-07T08:09:10Z");
    QMap<QString, QString> loadedModification;
    for (const QString& path : paths)
        loadedModification[path] = modified(path);
    for (const QString& path : paths)
        ASSERT_TRUE(window->medialist().addmediarow(path, QFileInfo(path).fileName(),
                                                    fileloaderlists(), RowCells::All))
            << path.toStdString();

    // Fixed page: 14 February 2021 12:34:56 into the modification and EXIF dates.
    const DateValue target = *DateValue::make(2021, 2, 14, 12, 34, 56);
    for (const char* name : {"dmodificationdateall", "dexifdateall"})
        control<DateEntry>(name)->setDateValue(target);
    for (const char* name : {"dmodificationtimeall", "dexiftimeall"})
        control<TimeEntry>(name)->setTimeValue(target);
    control<DateEntry>("dCreationDateall")->setDateValue(*DateValue::make(2000, 1, 1, 0, 0, 0));
    EXPECT_TRUE(control<QCheckBox>("changeexifdate")->isChecked()) << "ticked by the entry";
    control<QCheckBox>("loadpreviewcheck")->setChecked(false);
    window->datecommandpage().updateall_Pressed();
    for (int row = 0; row < paths.size(); ++row) {
        EXPECT_EQ(cell(row, sModificationDate), target.sqlText());
        EXPECT_EQ(cell(row, sExifDate), target.sqlText());
    }

    QSignalSpy done(&window->engine(), &RunEngine::runCompleted);
    // The revert's note, below, that replaced files are new ones on Linux.
    test::answerMessageBox("message", "OK");
    window->NSToolbarChangeNow_Action();
    ASSERT_TRUE(done.wait(120000));
    for (const QString& path : paths) {
        EXPECT_EQ(modified(path), target.sqlText()) << path.toStdString();
        const QString tag = path.endsWith(".mp4") ? "QuickTime:CreateDate" : "DateTimeOriginal";
        EXPECT_EQ(test::tagValue(path, tag), "2021:02:14 12:34:56") << path.toStdString();
    }

    // Revert: the dates read at load go back into the list and into the files.
    QSignalSpy reverted(&window->engine(), &RunEngine::revertCompleted);
    window->NSToolbarrevertchange_Action();
    ASSERT_TRUE(reverted.wait(120000));
    for (int row = 0; row < paths.size(); ++row) {
        EXPECT_EQ(modified(paths[row]), loadedModification[paths[row]]) << row;
        EXPECT_EQ(cell(row, sExifDate), cell(row, oExifDate));
    }
    EXPECT_EQ(test::tagValue(paths[0], "DateTimeOriginal"), "2018:01:02 03:04:05");
}

} // namespace
} // namespace qs

namespace qs {
namespace {

TEST_F(MainEventsTest, RunWithBackupsCopiesTheOriginalsWithTheirDates) {
    test::AppFolder folder;
    folder.linkRealExiftool();
    folder.linkBuiltDatetack();
    QTemporaryDir backups;
    QStringList paths;
    for (const char* name : {"b1.jpg", "b2.jpg"}) {
        paths << test::makeImage(media.path(), name, QSize(32, 24));
        test::writeTags(paths.last(), {"-AllDates=2018:01:02 03:04:05"});
        test::setModificationTime(paths.last(), 1500000000);
        ASSERT_TRUE(
            window->medialist().addmediarow(paths.last(), name, fileloaderlists(), RowCells::All));
    }
    control<QCheckBox>("enablebackup")->setChecked(true);
    control<QLineEdit>("backupfolder")->setText(backups.path() + "/");
    const DateValue target = *DateValue::make(2022, 3, 4, 5, 6, 7);
    control<DateEntry>("dexifdateall")->setDateValue(target);
    control<TimeEntry>("dexiftimeall")->setTimeValue(target);
    control<DateEntry>("dmodificationdateall")->setDateValue(target);
    control<TimeEntry>("dmodificationtimeall")->setTimeValue(target);
    control<DateEntry>("dCreationDateall")->setDateValue(*DateValue::make(2000, 1, 1, 0, 0, 0));
    window->datecommandpage().updateall_Pressed();

    QSignalSpy done(&window->engine(), &RunEngine::runCompleted);
    test::answerMessageBox("message", "OK");
    window->NSToolbarChangeNow_Action();
    ASSERT_TRUE(done.wait(120000));
    for (const QString& path : paths) {
        const QString copy = backups.filePath(QFileInfo(path).fileName());
        ASSERT_TRUE(QFile::exists(copy)) << copy.toStdString();
        EXPECT_EQ(test::tagValue(copy, "DateTimeOriginal"), "2018:01:02 03:04:05");
        EXPECT_EQ(modified(copy), DateValue::fromTime(1500000000).sqlText());
        EXPECT_EQ(test::tagValue(path, "DateTimeOriginal"), "2022:03:04 05:06:07");
        EXPECT_EQ(modified(path), target.sqlText());
    }
}

} // namespace
} // namespace qs

namespace qs {
namespace {

// Code that puts a row, or the current moment, into the per-file entries is no edit of the
// user's: nothing is pending afterwards, and the next run asks nothing.
TEST_F(MainEventsTest, FillingThePerFileEntriesIsNoEdit) {
    control<QCheckBox>("loadpreviewcheck")->setChecked(false);
    // A photo dated 2031: the entries show it as now, the row keeps it.
    const DateValue future = *DateValue::make(2031, 1, 2, 3, 4, 5);
    const QString path = test::makeImage(media.path(), "future.jpg");
    test::writeTags(path, {"-AllDates=2031:01:02 03:04:05"});
    test::setModificationTime(path, future.toTime());
    ASSERT_TRUE(
        window->medialist().addmediarow(path, "future.jpg", fileloaderlists(), RowCells::All));
    ASSERT_EQ(cell(0, sModificationDate), future.sqlText());
    select({0});

    // Revert Changes shows the row again in the entries; then a list-wide command.
    window->NSToolbarrevertchange_Action();
    EXPECT_FALSE(window->state().isdirty);
    const DateValue exif = *DateValue::make(2020, 6, 7, 8, 9, 10);
    control<DateEntry>("dexifdateall")->setDateValue(exif);
    control<TimeEntry>("dexiftimeall")->setTimeValue(exif);
    control<DateEntry>("dCreationDateall")->setDateValue(*DateValue::make(2000, 1, 1, 0, 0, 0));
    control<QCheckBox>("changecreationdate")->setChecked(false);
    window->datecommandpage().updateall_Pressed();
    ASSERT_EQ(cell(0, sExifDate), exif.sqlText());

    bool asked = false;
    test::onModalDialog("confirmdoupdate", [&](QWidget* box) {
        asked = true;
        test::answerMessageBox("confirmdoupdate", "Yes");
        Q_UNUSED(box);
    });
    QSignalSpy done(&window->engine(), &RunEngine::runCompleted);
    window->NSToolbarChangeNow_Action();
    ASSERT_TRUE(done.wait(120000));
    EXPECT_FALSE(asked);
    EXPECT_EQ(cell(0, sModificationDate), future.sqlText()) << "the entries' limit reached the row";
    EXPECT_EQ(cell(0, sExifDate), exif.sqlText()) << "the panel's old date reached the row";
    EXPECT_EQ(modified(path), future.sqlText());

    // Removing the row and clearing the list put the current moment into the entries.
    select({0});
    window->removeFromList();
    EXPECT_FALSE(window->state().isdirty) << "Remove from List";
    add("again.jpg");
    select({0});
    window->NSToolbarClearList_Action();
    EXPECT_FALSE(window->state().isdirty) << "Clear List";
}

} // namespace
} // namespace qs

namespace qs {
namespace {

// A fixed date for the modification and EXIF dates of the rows that a command takes.
void setFixedDate(MainModule* window, const DateValue& date) {
    for (const char* name : {"dmodificationdateall", "dexifdateall"})
        window->findChild<DateEntry*>(name)->setDateValue(date);
    for (const char* name : {"dmodificationtimeall", "dexiftimeall"})
        window->findChild<TimeEntry*>(name)->setTimeValue(date);
    window->findChild<DateEntry*>("dCreationDateall")
        ->setDateValue(*DateValue::make(2000, 1, 1, 0, 0, 0));
    window->findChild<QCheckBox*>("changecreationdate")->setChecked(false);
}

TEST_F(MainEventsTest, RevertPutsBackEveryFileThatARunChangedAndNothingWithoutRows) {
    test::AppFolder folder;
    folder.linkRealExiftool();
    folder.linkBuiltDatetack();
    control<QCheckBox>("loadpreviewcheck")->setChecked(false);
    QStringList paths;
    for (const char* name : {"r1.jpg", "r2.jpg", "r3.jpg"})
        paths << add(name);
    QMap<QString, QString> loaded;
    for (const QString& path : paths)
        loaded[path] = modified(path);
    // Change All Now, or Change Selected Only when selectedOnly.
    const auto runAndWait = [&](bool selectedOnly) {
        QSignalSpy done(&window->engine(), &RunEngine::runCompleted);
        if (selectedOnly)
            window->NSToolbarChangeSelNow_Action();
        else
            window->NSToolbarChangeNow_Action();
        ASSERT_TRUE(done.wait(120000));
    };

    // Change All Now, then Change Selected Only on the middle row with another date.
    const DateValue first = *DateValue::make(2021, 2, 14, 12, 34, 56);
    setFixedDate(window, first);
    window->datecommandpage().updateall_Pressed();
    runAndWait(false);
    select({1});
    const DateValue second = *DateValue::make(2022, 3, 4, 5, 6, 7);
    setFixedDate(window, second);
    window->datecommandpage().updateselected_Pressed();
    runAndWait(true);
    ASSERT_EQ(modified(paths[0]), first.sqlText());
    ASSERT_EQ(modified(paths[1]), second.sqlText());

    // The revert puts back the files of both runs, so the files say what the list says.
    QSignalSpy reverted(&window->engine(), &RunEngine::revertCompleted);
    test::answerMessageBox("message", "OK"); // the note that replaced files are new on Linux
    window->NSToolbarrevertchange_Action();
    ASSERT_TRUE(reverted.wait(120000));
    for (int row = 0; row < paths.size(); ++row) {
        EXPECT_EQ(modified(paths[row]), loaded[paths[row]]) << row;
        EXPECT_EQ(test::tagValue(paths[row], "DateTimeOriginal"), "2019:05:06 07:08:09") << row;
        EXPECT_EQ(cell(row, sModificationDate), cell(row, oModificationDate)) << row;
    }

    // A run, then every row removed from the list: a revert has no row and writes nothing.
    setFixedDate(window, first);
    window->datecommandpage().updateall_Pressed();
    runAndWait(false);
    while (window->model().rows() > 0) {
        select({0});
        window->removeFromList();
    }
    window->NSToolbarrevertchange_Action();
    EXPECT_FALSE(reverted.wait(1000));
    for (const QString& path : paths)
        EXPECT_EQ(modified(path), first.sqlText());
}

} // namespace
} // namespace qs

namespace qs {
namespace {

// A key typed into a per-file entry, where the keyboard focus is: its line of text.
void typeKey(QWidget* entry, Qt::Key key) {
    QWidget* line = entry->findChild<QLineEdit*>();
    QTest::keyClick(line != nullptr ? line : entry, key);
}

TEST_F(MainEventsTest, AKeyInAPerFileEntryLetsItWriteWhateverTheSelection) {
    add("a.jpg");
    add("b.jpg");
    const struct {
        const char* entry;
        bool dirty;
    } cases[] = {
        {"dCreationDate", false},     {"dCreationTime", false}, {"dmodificationdate", true},
        {"dmodificationtime", false}, {"dexifdate", false},     {"dexiftime", false},
    };
    for (const auto& c : cases) {
        // One row shown, then two selected: the entries no longer write.
        select({0});
        select({0, 1});
        ASSERT_FALSE(window->state().reacttochange) << c.entry;
        ASSERT_FALSE(window->state().isdirty) << c.entry;
        typeKey(control<QWidget>(c.entry), Qt::Key_Left);
        EXPECT_TRUE(window->state().reacttochange) << c.entry;
        EXPECT_EQ(window->state().isdirty, c.dirty) << c.entry;
    }
}

} // namespace
} // namespace qs

namespace qs {
namespace {

TEST_F(MainEventsTest, UpdateAllOnListComparesTheWholeValuesOfTheDateEntries) {
    add("a.jpg");
    const QString before = cell(0, sModificationDate);
    // One calendar date; the creation entry holds the later time of day.
    control<DateEntry>("dCreationDateall")->setDateValue(*DateValue::make(2020, 5, 5, 10, 0, 0));
    control<DateEntry>("dmodificationdateall")->setDateValue(*DateValue::make(2020, 5, 5, 9, 0, 0));
    QString said;
    test::onModalDialog("message", [&](QWidget* box) {
        said = box->findChild<QLabel*>("qt_msgbox_label")->text();
        QMetaObject::invokeMethod(box, "accept");
    });
    window->datecommandpage().updateall_Pressed();
    EXPECT_EQ(said, "The Modification Date cannot be set earlier than the Creation Date");
    EXPECT_EQ(cell(0, sModificationDate), before);

    // Equal values pass.
    control<DateEntry>("dCreationDateall")->setDateValue(*DateValue::make(2020, 5, 5, 9, 0, 0));
    window->datecommandpage().updateall_Pressed();
    EXPECT_EQ(cell(0, sModificationDate).left(10), "2020-05-05");
}

} // namespace
} // namespace qs

namespace qs {
namespace {

// A file name with "&" and something like a tag, as Linux allows.
TEST_F(MainEventsTest, NamesShowAsTheyAreInEveryLabel) {
    control<QCheckBox>("loadpreviewcheck")->setChecked(false);
    const QString name = "Tom & <b>Jerry.jpg";
    const QString path = add(name);
    select({0});
    EXPECT_TRUE(test::showsAsItIs(control<QLabel>("pFilename"), path));

    // The progress line while the row is written; the workers take their time.
    const QString backups = media.filePath("Backups & <b>Co") + "/";
    control<QCheckBox>("enablebackup")->setChecked(true);
    control<QLineEdit>("backupfolder")->setText(backups);
    window->engine().setPause([](double seconds) {
        pauseSeconds(QThread::currentThread() == qApp->thread() ? seconds : 0.3);
    });
    control<DateEntry>("dexifdateall")->setDateValue(*DateValue::make(2021, 1, 1, 0, 0, 0));
    control<DateEntry>("dCreationDateall")->setDateValue(*DateValue::make(2000, 1, 1, 0, 0, 0));
    window->datecommandpage().updateall_Pressed();
    QSignalSpy done(&window->engine(), &RunEngine::runCompleted);
    window->NSToolbarChangeNow_Action();
    QLabel* line = window->progresswindow().processinfo(0);
    ASSERT_TRUE(test::waitUntil([&] { return line->text().startsWith("Processing"); }));
    EXPECT_TRUE(test::showsAsItIs(line, "Processing " + name));
    ASSERT_TRUE(done.wait(120000));
    EXPECT_TRUE(
        test::showsAsItIs(window->progresswindow().thestatus(),
                          "All Done\n\nA Backup of the Original Photos and Videos can be found "
                          "in " +
                              backups + "."));

    // A message that names the file: the revert cannot find it any more.
    QFile::remove(path);
    bool named = false;
    test::onModalDialog("message", [&](QWidget* box) {
        const auto* text = box->findChild<QLabel*>("qt_msgbox_label");
        named = text->text().contains(name) && test::showsAsItIs(text, text->text());
        QMetaObject::invokeMethod(box, "accept");
    });
    QSignalSpy reverted(&window->engine(), &RunEngine::revertCompleted);
    window->NSToolbarrevertchange_Action();
    ASSERT_TRUE(reverted.wait(120000));
    EXPECT_TRUE(named);
}

} // namespace
} // namespace qs

namespace qs {
namespace {

QString heard(QObject* object, QAccessible::Text text = QAccessible::Name) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(text) : QString();
}

// A screen reader hears a line of the progress window as it shows, and learns its role
// from its description.
TEST_F(MainEventsTest, TheProgressWindowsLinesAreHeardAsTheyShow) {
    control<QCheckBox>("loadpreviewcheck")->setChecked(false);
    add("a.jpg");
    window->engine().setPause([](double seconds) {
        pauseSeconds(QThread::currentThread() == qApp->thread() ? seconds : 0.3);
    });
    QSignalSpy done(&window->engine(), &RunEngine::runCompleted);
    window->NSToolbarChangeNow_Action();
    ProgressWindow& progress = window->progresswindow();
    ASSERT_TRUE(
        test::waitUntil([&] { return progress.processinfo(0)->text() == "Processing a.jpg"; }));
    EXPECT_EQ(heard(progress.processinfo(0)), "Processing a.jpg");
    EXPECT_EQ(heard(progress.processinfo(0), QAccessible::Description), "Worker 1 status");
    EXPECT_EQ(heard(progress.statustext()), "Updating Dates On Photos ...");
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(heard(progress.thestatus()), progress.thestatus()->text());
    EXPECT_TRUE(progress.thestatus()->text().startsWith("All Done"));
    EXPECT_EQ(heard(progress.thestatus(), QAccessible::Description), "Result");

    // No label of either window hides what it shows behind a fixed name.
    for (QWidget* root : {static_cast<QWidget*>(window), static_cast<QWidget*>(&progress)}) {
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                EXPECT_TRUE(label->accessibleName().isEmpty() ||
                            label->accessibleName() == label->text())
                    << label->objectName().toStdString();
            }
        }
    }
}

// The names of the items of an open menu, reached from the window's accessible children.
QStringList menuThroughTheWindow(QWidget* window, QMenu* menu) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child == nullptr || child->object() != menu)
            continue;
        EXPECT_EQ(root->indexOfChild(child), i);
        QStringList items;
        for (int k = 0; k < child->childCount(); ++k)
            if (child->child(k)->role() != QAccessible::Separator)
                items << child->child(k)->text(QAccessible::Name);
        return items;
    }
    return {};
}

TEST_F(MainEventsTest, OpenMenusAreReachableThroughTheWindowsAccessibleChildren) {
    add("a.jpg");
    select({0});
    // The list's context menu, as a right click opens it.
    emit view()->customContextMenuRequested(QPoint(5, 5));
    QMenu* context = window->findChild<QMenu*>("filelistingmenu");
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->isVisible());
    EXPECT_EQ(
        menuThroughTheWindow(window, context),
        QStringList({"Remove from List", "Select All", "DeSelect All", "Change Selected Only"}));
    context->close();
    EXPECT_TRUE(menuThroughTheWindow(window, context).isEmpty()) << "a closed menu is gone";

    // Load Folders' type menu, while it waits for a choice.
    QStringList items;
    QTimer::singleShot(100, window, [&] {
        QMenu* types = window->findChild<QMenu*>("typefiltermenu");
        ASSERT_NE(types, nullptr);
        items = menuThroughTheWindow(window, types);
        types->close();
    });
    test::onModalDialog("openfolder",
                        [](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
    window->NSToolbarLoadFolders_Action();
    ASSERT_EQ(items.size(), 31);
    EXPECT_EQ(items.first(), kIncludeAllSupportedFileTypes);
    EXPECT_EQ(items.last(), "Include Only 3G2 Movies");
}

} // namespace
} // namespace qs
