#include "controls/dateentries.h"
#include "platform/errors.h"
#include "tests/daterescue/rescuefixture.h"
#include "tests/support/labels.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

// Runs the event loop until nothing is left to do now.
void settle() {
    // Handling one event can queue another, so a single round may not be enough. The fixed number
    // keeps a steady source of events from holding the test forever.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

using Accessor = RescueTest;

TEST_F(Accessor, OpensOneWindowAndClosingFromOutsideCreatesNone) {
    EXPECT_EQ(daterescue.existing(), nullptr);
    daterescue.close();
    EXPECT_EQ(daterescue.existing(), nullptr) << "closing created a window";

    int built = 0;
    shell.menubar = [&](QMainWindow* window) {
        ++built;
        auto* bar = new QMenuBar(window);
        bar->addMenu(QStringLiteral("File"));
        window->setMenuBar(bar);
    };
    daterescuemodule* first = window();
    EXPECT_EQ(window(), first);
    EXPECT_EQ(daterescue.existing(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(first->menuBar()->actions().size(), 1);

    first->rows().append(touch(QStringLiteral("a.jpg")));
    daterescue.show();
    EXPECT_EQ(daterescue.existing(), first);
    EXPECT_EQ(rows(), QStringList{file(QStringLiteral("a.jpg"))}) << "showing keeps the list";

    QPointer<daterescuemodule> closed = first;
    daterescue.close();
    EXPECT_EQ(daterescue.existing(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull()) << "a closed window is deleted";

    daterescuemodule* second = window();
    EXPECT_EQ(second->rows().rows(), 0) << "a new window starts with an empty list";
    EXPECT_EQ(built, 2);
}

TEST_F(Accessor, StartsWithCurrentDateAndThePresetAtTheMomentOfOpening) {
    // Opening takes time and a second may pass meanwhile, so the preset is checked against a span
    // and not a single moment.
    const DateValue before = DateValue::now();
    daterescuemodule* rescue = window();
    const DateValue after = DateValue::now();
    EXPECT_EQ(rescue->datetype()->currentText(), QStringLiteral("Current Date"));
    const DateValue preset =
        DateValue::fromDateTime(rescue->DateControl1()->date(), rescue->TimeControl1()->time());
    EXPECT_GE(preset, before);
    EXPECT_LE(preset, after);
    EXPECT_FALSE(rescue->ProgressWheel1()->isVisible());
    // isVisible() is also false when just a parent is hidden, so this checks the state of the
    // indicator itself.
    EXPECT_TRUE(rescue->ProgressWheel1()->isHidden());
}

using Form = RescueTest;

TEST_F(Form, HoldsItsControlsWithTheirTextsAndNames) {
    daterescuemodule* rescue = window();
    EXPECT_EQ(rescue->objectName(), QStringLiteral("daterescuemodule"));
    EXPECT_EQ(rescue->windowTitle(), QStringLiteral("Date Rescue"));
    EXPECT_EQ(rescue->minimumSize(), QSize(800, 400));
    // With this attribute, closing the window also deletes it.
    EXPECT_TRUE(rescue->testAttribute(Qt::WA_DeleteOnClose));

    struct Control {
        QWidget* widget;
        const char* name;
        // Null means that the name is not checked, not that the widget must have none.
        const char* accessible;
    };
    const Control controls[] = {
        {rescue->filelisting(), "filelisting", "Filenames"},
        {rescue->GroupBox1(), "GroupBox1", nullptr},
        {rescue->TimeControl1(), "TimeControl1", "Preset Time"},
        {rescue->DateControl1(), "DateControl1", "Preset Date"},
        {rescue->Label2(), "Label2", nullptr},
        {rescue->datetype(), "datetype", "Date Type"},
        {rescue->Label1(), "Label1", nullptr},
        {rescue->ProgressWheel1(), "ProgressWheel1", "Busy"},
        {rescue->Label3(), "Label3", nullptr},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        ASSERT_NE(control.widget, nullptr);
        EXPECT_EQ(control.widget->objectName(), QString::fromLatin1(control.name));
        if (control.accessible != nullptr) {
            EXPECT_EQ(control.widget->accessibleName(), QString::fromLatin1(control.accessible));
        }
    }
    EXPECT_EQ(rescue->Label1()->text(), QStringLiteral("Date Type"));
    EXPECT_EQ(rescue->Label1()->buddy(), rescue->datetype());
    EXPECT_EQ(rescue->Label2()->text(), QStringLiteral("Preset Date"));
    EXPECT_EQ(rescue->Label2()->buddy(), rescue->DateControl1());
    EXPECT_EQ(rescue->GroupBox1()->title(), QStringLiteral("Preferences"));
    EXPECT_TRUE(rescue->GroupBox1()->font().bold());
    // Child widgets inherit the font of their parent, so the bold group box would make its
    // contents bold as well unless they are set back.
    EXPECT_FALSE(rescue->datetype()->font().bold()) << "only the caption is bold";
    EXPECT_TRUE(rescue->GroupBox1()->isAncestorOf(rescue->TimeControl1()));
    EXPECT_FALSE(rescue->GroupBox1()->isAncestorOf(rescue->Label3()));

    QStringList types;
    for (int i = 0; i < rescue->datetype()->count(); ++i)
        types.append(rescue->datetype()->itemText(i));
    // The order counts here. The fix recognises its date source by these texts, so a reworded
    // entry would also have to be changed there.
    EXPECT_EQ(types, (QStringList{"Current Date", "EXIF Date", "Preset Date"}));

    // The stored text writes "&&" for the one ampersand that the label shows.
    EXPECT_EQ(rescue->Label3()->text(),
              QStringLiteral(
                  "Date Rescue is a last resort Fix for Files which contains corrupted Creation & "
                  "Modification Date and Time which can be caused when the PRAM battery goes "
                  "flat, faulty date encoding or the likes. If the EXIF Header is available, it "
                  "can use the embedded date too. Data Rescue does not modify the EXIF Data."));
    EXPECT_TRUE(rescue->Label3()->wordWrap());

    QAbstractItemModel* model = rescue->filelisting()->model();
    EXPECT_EQ(model->columnCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filenames"));
    // This is far beyond the minimum window width of 800, which leaves room to scroll even for a
    // short path.
    EXPECT_EQ(rescue->filelisting()->columnWidth(0), 3000);
    rescue->rows().append(QStringLiteral("/a/long/path.jpg"));
    // Item views lay out their rows with a delay, so the scroll bar has its range only after
    // events have run.
    QCoreApplication::processEvents();
    EXPECT_GT(rescue->filelisting()->horizontalScrollBar()->maximum(), 0)
        << "long paths scroll sideways";
    EXPECT_EQ(rescue->filelisting()->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(Form, ListTakesDropsOfSupportedTypesAndFoldersOnly) {
    daterescuemodule* rescue = window();
    // An item view receives drag and drop events at its viewport, not at the view itself.
    QWidget* target = rescue->filelisting()->viewport();
    // The space has to survive the trip through a URL, and the upper-case extension has to pass
    // the type check.
    const QString photo = touch(QStringLiteral("a b.JPG"));
    const QString folder = makeFolder(QStringLiteral("F"));
    touch(QStringLiteral("F/in.mov"));
    const QString text = touch(QStringLiteral("notes.txt"));

    // Sends just the drag-enter event and returns whether it was accepted. The event only points
    // to the data, so both live within one call.
    const auto enter = [&](const QStringList& paths) {
        QMimeData data;
        data.setUrls(urls(paths));
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(enter({photo}));
    EXPECT_TRUE(enter({folder}));
    EXPECT_FALSE(enter({text}));

    QMimeData data;
    data.setUrls(urls({photo, folder}));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Accepting the drop does not mean that its files are listed yet, so pending events run first.
    settle();
    // The folder is replaced by the supported file inside it, and the rows keep the order of the
    // drop. The current path becomes the dropped folder, not the one that holds the photo.
    EXPECT_EQ(rows(), (QStringList{photo, file(QStringLiteral("F/in.mov"))}));
    EXPECT_EQ(currentpath, folder);
}

using Toolbar = RescueTest;

TEST_F(Toolbar, HasFourActionsAndTwoFlexibleSpacesInOrder) {
    // As the application has it: Breeze where the platform names no icon theme (offscreen).
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("breeze"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    daterescuemodule* rescue = window();
    QToolBar* bar = rescue->maintoolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("my_application_mainToolbar"));
    EXPECT_FALSE(bar->isMovable());
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    struct Item {
        const char* name; // nullptr: a flexible space
        const char* label;
        const char* tooltip; // nullptr: none
    };
    const Item expected[] = {
        {"loadfiles", "Load Files", "Load Files"},
        {"loadfolders", "Load Folders", "Load Folders"},
        {nullptr, nullptr, nullptr},
        {"changenow", "Change Now", nullptr},
        {nullptr, nullptr, nullptr},
        {"clearlist", "Clear List", "Clear List"},
    };
    const QList<QAction*> actions = bar->actions();
    // Has to stop the test on a mismatch, because the loop uses the position of an action as an
    // index into expected.
    ASSERT_EQ(actions.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Item& item = expected[i];
        SCOPED_TRACE(item.name ? item.name : "space");
        QWidget* widget = bar->widgetForAction(actions[i]);
        ASSERT_NE(widget, nullptr);
        if (item.name == nullptr) {
            // The two expanding widgets stand on either side of Change Now and share the free
            // width, which sets it apart from the loading buttons and from Clear List.
            EXPECT_EQ(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            continue;
        }
        EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(item.name));
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(item.label));
        EXPECT_FALSE(actions[i]->icon().isNull());
        EXPECT_EQ(widget->accessibleName(), QString::fromLatin1(item.label));

        QToolTip::hideText();
        // A tool tip can take a moment to disappear. Without this wait, capped at 3 seconds, the
        // tip of an earlier button could still be up when Change Now is checked for having none.
        QDeadlineTimer hidden(3000);
        while (QToolTip::isVisible() && !hidden.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The event asks for the tool tip directly, without mouse movement or a hover delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(widget, &help);
        // Qt shows the text of an action as its tool tip when none is set, so the missing tip of
        // Change Now does not come about by itself.
        if (item.tooltip == nullptr) {
            EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
        } else {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), QString::fromLatin1(item.tooltip));
        }
    }
    QToolTip::hideText();
}

TEST_F(Toolbar, ButtonsRunTheirCommands) {
    daterescuemodule* rescue = window();
    const auto trigger = [&](const char* name) {
        QAction* action = rescue->findChild<QAction*>(QString::fromLatin1(name));
        // A failed ASSERT leaves only this lambda and not the test, but it keeps a null action
        // from being triggered.
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    const QString a = touch(QStringLiteral("a.jpg"));
    dialogs->chosenFiles = {a};
    trigger("loadfiles");
    EXPECT_EQ(rows(), QStringList{a});
    trigger("loadfolders");
    EXPECT_EQ(dialogs->folderDialogs.size(), 1);
    // A new window stands on Current Date, so an empty file without any embedded date can still be
    // changed.
    trigger("changenow");
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("The File Dates have been changed"));
    trigger("clearlist");
    EXPECT_EQ(rows(), QStringList());
}

TEST_F(Toolbar, AnErrorOfACommandGoesToTheTopLevelHandler) {
    QStringList handled;
    shell.errors = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Error& e) {
            handled.append(e.message());
        }
    };
    daterescuemodule* rescue = window();
    rescue->setPause([](double) { throw Error(QStringLiteral("no pause today")); });
    rescue->findChild<QAction*>(QStringLiteral("loadfiles"))->trigger();
    EXPECT_EQ(handled, QStringList{QStringLiteral("no pause today")});
    EXPECT_FALSE(rescue->isbusy()) << "the command's busy state ends with it";
}

// The closing message names files as they are, "&" and anything like a tag included.
TEST(RescueMessage, NamesFilesAsTheyAre) {
    const RescueMessage message{QStringLiteral("Some File Dates could not be changed"),
                                QStringLiteral("Tom & <b>Jerry.jpg: the file is not there."), true};
    bool shown = false;
    // tell() blocks in the event loop of the box, so the checks are queued beforehand and run from
    // inside that loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        shown = true;
        // The labels are found by the object names that Qt gives them in a message box. Comparing
        // the text alone would not do, since a label that takes it for rich text would swallow the
        // tag and show bold letters.
        EXPECT_TRUE(
            showsAsItIs(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")), message.text));
        EXPECT_TRUE(
            showsAsItIs(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")),
                        message.informative));
        // Closes the box, as tell() would otherwise not return and the test would hang.
        QMetaObject::invokeMethod(box, "accept");
    });
    WidgetDialogs().tell(nullptr, message);
    // Set only inside the callback, so a box that never appeared is a failure and not a silent
    // pass.
    EXPECT_TRUE(shown);
}
