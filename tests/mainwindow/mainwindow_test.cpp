// The main window as the list's host and its closing.
#include "batch/runengine.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/windowshell.h"

#include "platform/places.h"
#include "platform/preferences.h"
#include "tests/mainwindow/dialogs.h"
#include "tests/mainwindow/testsession.h"
#include "tests/support/fixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace qs {
namespace {

// The application as the window sees it, recording what the window asks of it.
class RecordingShell : public WindowShell {
public:
    // Written by setCurrentPath() and read back by currentPath(), so a test can see which folder
    // the window stored.
    QString path;
    // The answer bigquit() gives. A test can set it beforehand, and quitApplication() sets it as
    // well.
    bool quitConfirmed = false;
    // Requests in the order they came. The plain getters and setCurrentPath() leave no entry, so
    // tests can compare the whole list exactly.
    QStringList calls;
    QString currentPath() const override { return path; }
    void setCurrentPath(const QString& folder) override { path = folder; }
    bool bigquit() const override { return quitConfirmed; }
    QString justappname() const override { return "Quillstamp"; }
    int majorVersion() const override { return 4; }
    int minorVersion() const override { return 3; }
    int bugVersion() const override { return 7; }
    void closeAbout() override { calls << "closeAbout"; }
    void closeDateRescue() override { calls << "closeDateRescue"; }
    void showDateRescue() override { calls << "showDateRescue"; }
    void installMenuBar(QMainWindow*) override { calls << "menubar"; }
    // Records the request and marks the quit as confirmed; the test process itself goes on
    // running.
    void quitApplication() override {
        calls << "quit";
        quitConfirmed = true;
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    // The session gets the address of the shell, so what the window asks while opening is already
    // recorded when a test begins.
    void SetUp() override {
        session = std::make_unique<test::TestSession>(&shell);
        window = session->window();
    }
    void TearDown() override {
        shell.quitConfirmed = true; // a window left open closes without a question
        session.reset();
    }
    // Returns null for an unknown name without reporting it, unlike a lookup that carries its own
    // expectation.
    template <class T> T* control(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Declared before the session, so it is destroyed after it; the window can still call the
    // shell while the session is closing.
    RecordingShell shell;
    std::unique_ptr<test::TestSession> session;
    MainModule* window = nullptr;
};

TEST_F(MainWindowTest, OpeningSetsTheTitleAndClosesTheAboutWindowAfterIt) {
    // The title joins the shell's major, minor and bug numbers, here 4, 3 and 7, and ends in a
    // space.
    EXPECT_EQ(window->windowTitle(), "Quillstamp v4.3.7 ");
    EXPECT_EQ(shell.calls, QStringList({"menubar", "closeAbout"}));
    EXPECT_EQ(session->hosts.window(), window) << "the window answers for the list and the run";
    // Opening the window must leave a temppic folder inside the support folder.
    QDir support(places::supportFolder());
    EXPECT_TRUE(support.exists("temppic"));
}

TEST_F(MainWindowTest, LoadFilesThroughTheRealDialogFillsTheView) {
    QTemporaryDir media;
    // The names are deliberately out of alphabetical order, and two contain a space, so both the
    // order of the list and the quoting in the dialog are put to the test.
    const QStringList names{"b one.jpg", "a-two.png", "c three.jpg"};
    for (const QString& name : names)
        test::makeImage(media.path(), name);
    // The handler is set up before the action is triggered, because a modal dialog holds up the
    // triggering call until something answers it.
    test::onModalDialog("openfiles", [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // An ASSERT inside the lambda leaves only the lambda; the test goes on after the trigger
        // and fails at the row count.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Add Photos and Videos to List");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_TRUE(dialog->nameFilters().first().startsWith("All Supported Files"));
        // The dialog's name field takes several files as quoted names separated by spaces, so the
        // quotes keep "b one.jpg" in one piece.
        test::chooseInFileDialog(dialog, media.path(),
                                 "\"b one.jpg\" \"a-two.png\" \"c three.jpg\"");
    });
    window->toolbar()->findChild<QAction*>("loadfiles")->trigger();
    QTableView* view = control<QTableView>("filelisting");
    ASSERT_EQ(view->model()->rowCount(), 3);
    QStringList shown;
    // Column 14 holds the file names. They must appear in the order in which they were chosen, not
    // sorted.
    for (int row = 0; row < 3; ++row)
        shown << view->model()->index(row, 14).data().toString();
    EXPECT_EQ(shown, names);
    EXPECT_EQ(control<QLabel>("counter")->text(), "3 Photos");
    EXPECT_TRUE(view->isEnabled());
    EXPECT_FALSE(control<QWidget>("ProgressWheel1")->isVisible());
    EXPECT_EQ(shell.path, media.path()) << "the next dialog starts where this one ended";
}

TEST_F(MainWindowTest, LoadFilesDoesNothingDuringARun) {
    // Marks the window as busy with a run for the rest of the test, before the action is
    // triggered.
    BusyClaim run(window->state().busy, Busy::Running);
    bool asked = false;
    test::onModalDialog("openfiles", [&](QWidget* modal) {
        // Should the dialog open after all, it is noted and rejected at once, so the test fails at
        // the expectation and does not wait forever.
        asked = true;
        static_cast<QDialog*>(modal)->reject();
    });
    window->toolbar()->findChild<QAction*>("loadfiles")->trigger();
    // Leaves time for a dialog that would open a little after the trigger.
    QTest::qWait(50);
    EXPECT_FALSE(asked);
}

TEST_F(MainWindowTest, StatusShowsDoubleAmpersandAsOne) {
    // Qt reads "&&" as an escaped ampersand in captions. The label's own text must hold a single
    // one, so the pair is reduced before it reaches the label.
    session->hosts.list.setStatusText("Status : Loading Photos && Videos to List");
    EXPECT_EQ(control<QLabel>("processinfo")->text(), "Status : Loading Photos & Videos to List");
}

TEST_F(MainWindowTest, QuestionsUseTheirOwnButtons) {
    // The answer has to be arranged before ask(), which returns only once the box is closed: false
    // for "No" and true for "Yes".
    test::answerMessageBox("question", "No");
    EXPECT_FALSE(session->hosts.list.ask(subfolderquestion()));
    test::answerMessageBox("question", "Yes");
    EXPECT_TRUE(session->hosts.list.ask(subfolderquestion()));
}

TEST_F(MainWindowTest, CloseAnsweredNoKeepsTheWindowAndHasSavedTheSettings) {
    control<QCheckBox>("loadpreviewcheck")->setChecked(false);
    control<QCheckBox>("domultithread")->setChecked(true);
    control<QCheckBox>("enablebackup")->setChecked(true);
    control<QLineEdit>("backupfolder")->setText("/backups/here/");
    test::answerMessageBox("quitquestion", "No");
    // close() returns false when the window refuses the close event, which is how the "No" shows
    // here.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // The first two entries date from the opening, so mid(2) leaves what this close asked for.
    // Both other windows are closed even though the main window stays.
    EXPECT_EQ(shell.calls.mid(2), QStringList({"closeAbout", "closeDateRescue"}));
    // The settings are read back after a refused close, so they must be saved whatever the answer
    // is.
    EXPECT_EQ(preferences::readBool("loadpreviewcheck"), false);
    EXPECT_EQ(preferences::readBool("domultithread"), true);
    EXPECT_EQ(preferences::readBool("enablebackup"), true);
    EXPECT_EQ(preferences::readText("savein"), "/backups/here/");

    // A later close asks again; "Yes" ends the application.
    test::answerMessageBox("quitquestion", "Yes");
    EXPECT_TRUE(window->close());
    EXPECT_EQ(shell.calls.last(), "quit");
}

TEST_F(MainWindowTest, CloseAfterAConfirmedQuitAsksNothing) {
    // No answer is arranged for the question, and the list of calls must stay as the opening left
    // it: a confirmed quit closes the window without asking the shell for anything more.
    shell.quitConfirmed = true;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(shell.calls, QStringList({"menubar", "closeAbout"}));
}

TEST_F(MainWindowTest, DateRescueOnTheToolbarShowsThatWindow) {
    window->toolbar()->findChild<QAction*>("fixit")->trigger();
    EXPECT_EQ(shell.calls.last(), "showDateRescue");
}

} // namespace
} // namespace qs
