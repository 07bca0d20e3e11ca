// The main window's form: its pages, controls, texts, items and initial values, and the
// toolbar.
#include "batch/runengine.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/maintoolbar.h"

#include "controls/dateentries.h"
#include "tests/mainwindow/testsession.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace qs {
namespace {

// Opens the main window afresh for each test and compares what its form holds with literal
// expectations. SetUp builds a session and borrows its window, and TearDown destroys the session,
// so nothing a test clicks or resizes reaches the next one. The tests find widgets by object name
// through control() and read captions through textOf(), which makes those names part of what is
// tested. Most expectations describe the state straight after opening. The layout tests first
// resize the window and let the event loop run, because geometry settles only when pending events
// are handled.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<test::TestSession>();
        window = session->window();
    }
    // Ends the session here and not in the fixture's destructor, so the window is torn down while
    // the fixture is still whole. The window pointer must not be used after this.
    void TearDown() override { session.reset(); }
    // Looks through all descendants of the window for an object with both this name and this type,
    // so a renamed control and one of another class fail alike. The check is an EXPECT because
    // gtest's ASSERT macros return without a value and cannot stand in a function that returns
    // one. The caller therefore still receives the null pointer after a failure.
    template <class T> T* control(const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::unique_ptr<test::TestSession> session;
    // Borrowed from the session and not deleted here; it is valid from SetUp until the session is
    // reset.
    MainModule* window = nullptr;
};

// Gives the caption of a label or of any button, check boxes included, and an empty string for
// every other kind of widget. A null widget fails both casts and also gives an empty string, so a
// missing control is reported by control() and does not crash here.
QString textOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    return {};
}

// Reads every caption through the QWidget base class, so one table can mix labels, buttons and
// check boxes. Line breaks, leading spaces and quotation marks count: "   Backup Original Files"
// must keep its three spaces.
TEST_F(MainFormTest, ControlsCarryTheirTexts) {
    const QList<std::pair<const char*, QString>> texts{
        {"loadpreviewcheck", "Enable Thumbnails"},
        {"domultithread", "Multi-Threaded Support"},
        {"Label52", "Fixed Date Change Sets All Files to a Single Date/Time"},
        {"Label60", "Creation Date"},
        {"Label59", "Modification Date"},
        {"Label58", "EXIF Date"},
        {"Label27", "Change Creation Date"},
        {"Label55", "Change Creation Time"},
        {"Label56", "Change Modification Date"},
        {"Label54", "Change Modification Time"},
        {"Label57", "Change EXIF Date"},
        {"Label53", "Change EXIF Time"},
        {"updateall", "Update All on List"},
        {"updateselected", "Update Selected on List"},
        {"Label61", "Variable Date Change let's you add or subtract Day or Time to the Dates"},
        {"Label66", "Day"},
        {"Label67", "Month"},
        {"Label68", "Year"},
        {"Label64", "Hour"},
        {"Label69", "Minutes"},
        {"Label71", "Seconds"},
        {"Label63", "Apply to Creation Date"},
        {"Label62", "Apply to Modification Date"},
        {"Label70", "Apply to EXIF Date"},
        {"updatealladdsubtract", "Update All on List"},
        {"updateselectedaddsubtract", "Update Selected on List"},
        {"Label72", "Incremental Date Change lets you set the Date/time of the first photo and "
                    "increment the rest after it to create a date/time sequence"},
        {"selectdatebtn", "Start Date / Time"},
        {"Label73", "Increment By"},
        {"Label74", "Apply to Creation Date"},
        {"Label75", "Apply to Modification Date"},
        {"Label76", "Apply to EXIF Date"},
        {"updateallinc", "Update All on List"},
        {"updateselectedinc", "Update Selected on List"},
        {"settocreationdateall", "Set All to Creation Date/Time"},
        {"settomodificationdateall", "Set All to Modification Date/Time"},
        {"settoexifdateall", "Set All to EXIF Date/Time"},
        {"Label44", "After Setting the Dates, Click \"Update All on List\" or \"Update Selected "
                    "on List\" to reflect the changes on the List and to perform the Actual "
                    "Change, click \"Change Now\""},
        {"Label22", "Creation Date"},
        {"Label23", "Modification Date"},
        {"Label24", "EXIF Date"},
        {"Label34", "File Dates Cannot be Set Before 1904"},
        {"settocreationdate", "Set All to Creation Date"},
        {"settomodificationdate", "Set All to Modification Date"},
        {"settoexifdate", "Set All to EXIF Date"},
        {"revert1", "Revert"},
        {"Label51", "Click \"Change Now\" to proceed with the actual Date Change\n"},
        {"Label39", "Update the Date will now automatically update the list.\n\nAfter setting "
                    "the date here,  click \"Change Now\" to begin the Batch Date Changing "
                    "Process."},
        {"enablebackup", "   Backup Original Files"},
        {"Label49", "Backup Originals To"},
        {"backupselector", "Select Folder"},
        {"Label50", "The Date Change would be performed on the actual photos or videos on the "
                    "list. However, if you want Quillstamp to backup the original files, check "
                    "this option and select a folder to save the original files to."},
        // Set by the opening: the list is cleared.
        {"counter", "0 Photos"},
        {"processinfo", ""},
        {"pFilename", ""},
    };
    // EXPECT lets the loop run on after a mismatch, so one run reports every wrong caption, each
    // with its control's name.
    for (const auto& [name, text] : texts)
        EXPECT_EQ(textOf(control<QWidget>(name)), text) << name;

    // The long notice is held by its start, its end and some passages between them, so wording
    // outside those pieces can change without failing here.
    const QString notice = control<QLabel>("notice")->text();
    EXPECT_TRUE(notice.startsWith(
        "1) To Import the Photos and Videos **, you can Drag them here, use the Load Files or "
        "Load Folders.\n** Supported Formats includes JPG, HEIC"));
    EXPECT_TRUE(notice.contains("M4V and MOV.\n\n2) To Change a Single Photo"));
    EXPECT_TRUE(notice.contains("Fixed Date Change -  Set all"));
    EXPECT_TRUE(notice.endsWith("set to an incremental interval. \n"));
    // Counts the blank lines between paragraphs. QString::count also counts overlapping matches,
    // so three line breaks in a row would add two to the total, not one.
    EXPECT_EQ(notice.count("\n\n"), 6);
}

TEST_F(MainFormTest, PagesAndTabsInOrder) {
    // Collects the tab texts from left to right, so comparing the lists checks number, wording and
    // order at once.
    auto captions = [](QTabWidget* tabs) {
        QStringList texts;
        for (int page = 0; page < tabs->count(); ++page)
            texts << tabs->tabText(page);
        return texts;
    };
    auto* propertytab = control<QTabWidget>("propertytab");
    EXPECT_EQ(captions(propertytab), QStringList({"All Photos Properties", "This Photo Properties",
                                                  "Backup Properties", "Basic How To"}));
    EXPECT_EQ(propertytab->currentIndex(), 0);
    auto* inner = control<QTabWidget>("TabPanel2");
    EXPECT_EQ(captions(inner),
              QStringList({"Fixed Date Change Settings", "Variable Date Change Settings",
                           "Incremental Date Change Settings"}));
    EXPECT_EQ(inner->currentIndex(), 0);
    // The pane where the preview goes.
    auto* preview = control<QWidget>("previewcontainer");
    // The two sizes are lower bounds on the minimum, so a larger pane also passes.
    EXPECT_GE(preview->minimumWidth(), 488);
    EXPECT_GE(preview->minimumHeight(), 250);
    // The pane needs a layout from the start, or a widget put into it later would not be sized
    // along with it.
    EXPECT_NE(preview->layout(), nullptr);
}

TEST_F(MainFormTest, PopupsHoldTheirItemsWithTheFirstSelected) {
    // The year popup counts offsets from 0 up to the years since 1900, so its length grows with
    // the calendar. In 2024 years is 124, and the popup must hold 125 items, "0" to "124".
    const int years = QDate::currentDate().year() - 1900;
    // Each entry gives the name, the number of items, the first text and the last text. Popups
    // that start at "0" hold one item more than their last number, as with 13 items for "0" to
    // "12", while incvalue starts at "1" and so has exactly 100.
    const QList<std::tuple<const char*, int, QString, QString>> popups{
        {"allbatchaddsubtract", 3, "Do Nothing", "Subtract"},
        {"allday", 32, "0", "31"},
        {"allmonth", 13, "0", "12"},
        {"allyear", years + 1, "0", QString::number(years)},
        {"allhour", 24, "0", "23"},
        {"allminutes", 60, "0", "59"},
        {"allseconds", 60, "0", "59"},
        {"incvalue", 100, "1", "100"},
        {"inctype", 2, "Seconds", "Minutes"},
    };
    // Count, first and last text together catch a range that is shifted or cut short; the texts in
    // between are not compared. Index 0 must be the current one, which for the adding and
    // subtracting popup means "Do Nothing".
    for (const auto& [name, count, first, last] : popups) {
        auto* popup = control<QComboBox>(name);
        EXPECT_EQ(popup->count(), count) << name;
        EXPECT_EQ(popup->itemText(0), first) << name;
        EXPECT_EQ(popup->itemText(popup->count() - 1), last) << name;
        EXPECT_EQ(popup->currentIndex(), 0) << name;
    }
    // This popup has three items and the loop has checked items 0 and 2, so the middle one
    // completes it. Swapping "Add" with another item would change what an index means.
    EXPECT_EQ(control<QComboBox>("allbatchaddsubtract")->itemText(1), "Add");
}

TEST_F(MainFormTest, InitialValues) {
    for (const char* name :
         {"changecreationdate", "changecreationtime", "changemodificationdate",
          "changemodificationtime", "changeexifdate", "changeexiftime", "allcreationtime",
          "allmodificationtime", "allexiftime", "inccreationdate", "incmodificationdate",
          "incexifdate", "enablebackup"})
        EXPECT_FALSE(control<QCheckBox>(name)->isChecked()) << name;
    // Every date and time entry shows the one moment of the opening.
    const DateValue moment = control<DateEntry>("dCreationDateall")->dateValue();
    // The difference is the opening moment minus the present, so it is zero or negative. A window
    // opened two seconds ago gives -2; the lower bound allows a slow start of up to a minute.
    EXPECT_LE(moment.secondsSince(DateValue::now()), 0);
    EXPECT_GE(moment.secondsSince(DateValue::now()), -60);
    // The moment was read from dCreationDateall, so the other six entries are the ones really held
    // to it. Comparing with that stored value and not with a new now() keeps the result the same
    // when the clock ticks during the test.
    for (const char* name : {"dCreationDateall", "dmodificationdateall", "dexifdateall", "incdate",
                             "dCreationDate", "dmodificationdate", "dexifdate"})
        EXPECT_EQ(control<DateEntry>(name)->dateValue(), moment) << name;
    // The time entries are compared with the same full DateValue as the date entries, so a date
    // and its time must come from one reading of the clock.
    for (const char* name : {"dCreationTimeall", "dmodificationtimeall", "dexiftimeall", "inctime",
                             "dCreationTime", "dmodificationtime", "dexiftime"})
        EXPECT_EQ(control<TimeEntry>(name)->timeValue(), moment) << name;
    auto* folder = control<QLineEdit>("backupfolder");
    // The field shows a folder but takes no typing; it starts empty, in step with enablebackup
    // being unchecked above.
    EXPECT_TRUE(folder->isReadOnly());
    EXPECT_EQ(folder->text(), "");
    EXPECT_FALSE(control<QWidget>("ProgressWheel1")->isVisible());
    // This session is built without a shell, and each part of the version reads as zero. The space
    // at the end belongs to the title.
    EXPECT_EQ(window->windowTitle(), "Quillstamp v0.0.0 ") << "no application: no version";
    EXPECT_EQ(window->minimumSize(), QSize(980, 672));
    // Rows count from zero, so -1 means that no row is current; the list has just been cleared.
    EXPECT_EQ(window->state().currentrow, -1);
    EXPECT_TRUE(window->engine().state().selectedall);
    EXPECT_TRUE(window->state().isstart);
    EXPECT_FALSE(window->state().gotprog);
    EXPECT_FALSE(window->state().isdirty);
    EXPECT_FALSE(window->state().isloadinglist());
    EXPECT_FALSE(window->state().reacttochange);
}

TEST_F(MainFormTest, ListShowsThumbnailNameAndDatesOnly) {
    auto* list = control<QTableView>("filelisting");
    // The widths below depend on the viewport, so the window gets a known size and the event loop
    // runs for a moment to let the resize reach the list.
    window->resize(1200, 800);
    QTest::qWait(10);
    // Walks all 17 columns and gathers the headers of those not hidden. A column that became
    // visible by mistake would appear here as an extra header. The spaces inside the header texts
    // are compared too.
    QStringList visible;
    for (int column = 0; column < 17; ++column)
        if (!list->isColumnHidden(column))
            visible << list->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(visible, QStringList({" ", " Filename ", "Dates"}));
    EXPECT_EQ(list->columnWidth(13), 80);
    // Column 13 is fixed at 80 pixels, column 15 takes 45 percent rounded down, and column 14
    // takes the rest. With a viewport of 701 pixels that makes 80, 315 and 306, which add up to
    // 701 with no gap and no horizontal scrolling.
    const int width = list->viewport()->width();
    EXPECT_EQ(list->columnWidth(15), int(width * 0.45));
    EXPECT_EQ(list->columnWidth(14) + 80 + list->columnWidth(15), width);
    EXPECT_EQ(list->verticalHeader()->defaultSectionSize(), 64);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(list->showGrid());
    // Drops land on the viewport, not on the table's frame, so the viewport is the widget that has
    // to accept them.
    EXPECT_TRUE(list->viewport()->acceptDrops());
}

TEST_F(MainFormTest, ToolbarHasItsEightActionsInOrder) {
    // The three lists are filled in step, so the same position in each belongs to the same action.
    QStringList names, labels, tooltips;
    for (QAction* action : window->toolbar()->actions()) {
        if (action->objectName().isEmpty())
            continue; // the spacers around Date Rescue
        names << action->objectName();
        labels << action->text();
        tooltips << action->toolTip();
        // The icon and the enabled state are checked inside the loop, where the failing action can
        // still be named.
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(names, QStringList({"loadfiles", "loadfolders", "changenow", "changeselnow",
                                  "revertchanges", "clearlist", "unselectall", "fixit"}));
    EXPECT_EQ(labels,
              QStringList({"Load Files", "Load Folders", "Change All Now", "Change Selected Only",
                           "Revert Changes", "Clear List", "Unselect All", "Date Rescue"}));
    // The tooltips repeat the labels except for changeselnow, whose label ends in "Only" and whose
    // tooltip ends in "Now".
    EXPECT_EQ(tooltips,
              QStringList({"Load Files", "Load Folders", "Change All Now", "Change Selected Now",
                           "Revert Changes", "Clear List", "Unselect All", "Date Rescue"}));
    EXPECT_FALSE(window->toolbar()->isMovable());
}

TEST_F(MainFormTest, FixedPageBoxesSitBesideTheirLabels) {
    window->resize(1200, 800);
    // The page has to be shown and current before its layout gives the widgets their final places,
    // hence the show, the tab choice and the wait before any geometry is read.
    window->show();
    control<QTabWidget>("propertytab")->setCurrentIndex(0);
    QTest::qWait(50);
    // A label that stood nearer the next entry than its own box would read as that entry's.
    for (const auto& [box, label, next] :
         {std::tuple{"changecreationdate", "Label27", "dCreationTimeall"},
          std::tuple{"changemodificationdate", "Label56", "dmodificationtimeall"},
          std::tuple{"changeexifdate", "Label57", "dexiftimeall"}}) {
        // geometry() is relative to the parent widget, so these distances mean something only
        // while box, label and next entry share one parent.
        const QRect boxAt = control<QWidget>(box)->geometry();
        QWidget* text = control<QWidget>(label);
        const int textLeft = text->geometry().left();
        // Measures the drawn text and not the label, because a label can be wider than its words
        // and would then seem to reach the next entry.
        const int textRight = textLeft + text->fontMetrics().horizontalAdvance(textOf(text));
        // With a box whose right edge is at 25, text from 32 to 152 and the next entry at 180, the
        // gaps are 7 and 28, and the label reads as the box's own.
        const int gapToBox = textLeft - boxAt.right();
        const int gapToNext = control<QWidget>(next)->geometry().left() - textRight;
        EXPECT_LT(gapToBox, gapToNext) << label;
    }
}

TEST_F(MainFormTest, EveryControlHasANameForScreenReaders) {
    // Visits every descendant, so an entry added to the form later is checked without being listed
    // here.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Line edits count only when named backupfolder, since compound widgets such as spin boxes
        // hold a QLineEdit of their own that is no separate control.
        const bool entry =
            qobject_cast<QCheckBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<DateEntry*>(widget) || qobject_cast<TimeEntry*>(widget) ||
            (qobject_cast<QLineEdit*>(widget) && widget->objectName() == "backupfolder");
        if (!entry)
            continue;
        // Either an accessible name or a visible caption is enough. textOf() gives nothing for
        // popups and for date and time entries, so those must have an accessible name. Trimming
        // keeps a caption of blanks from passing.
        EXPECT_FALSE(widget->accessibleName().isEmpty() && textOf(widget).trimmed().isEmpty())
            << widget->objectName().toStdString();
    }
    // Captions beside a box are its buddies; a press on one toggles the box.
    const QList<std::pair<const char*, const char*>> pairs{
        {"Label27", "changecreationdate"},
        {"Label53", "changeexiftime"},
        {"Label54", "changemodificationtime"},
        {"Label55", "changecreationtime"},
        {"Label56", "changemodificationdate"},
        {"Label57", "changeexifdate"},
        {"Label62", "allmodificationtime"},
        {"Label63", "allcreationtime"},
        {"Label70", "allexiftime"},
        {"Label74", "inccreationdate"},
        {"Label75", "incmodificationdate"},
        {"Label76", "incexifdate"},
    };
    for (const auto& [labelName, boxName] : pairs) {
        auto* label = control<QLabel>(labelName);
        auto* box = control<QCheckBox>(boxName);
        // In Qt a buddy serves the keyboard shortcut and screen readers, and does not make a label
        // react to the mouse. The link and the click are therefore checked separately.
        EXPECT_EQ(label->buddy(), box) << labelName;
        // The boxes start unchecked, so the first click must set the box and the second must clear
        // it, which also leaves the form as it was found.
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked()) << labelName;
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_FALSE(box->isChecked()) << labelName;
    }
}

} // namespace
} // namespace qs
