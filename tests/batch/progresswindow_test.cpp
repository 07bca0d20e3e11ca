// The progress window: its form, its accessor, its Close button and its close box.
#include "batch/progresswindow.h"

#include "tests/support/fixtures.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qs::test {
namespace {

// Checks the progress window without a run engine: what it shows when freshly built, how a result
// changes its height, and what hiding and closing do to it. The first test builds a window of its
// own on the stack, so its settings stay apart from the shared instance. The second works on the
// instance that progresswindow() returns and takes it through its Close button, a run in progress
// and the time after that run.
TEST(ProgressWindowForm, OpensWithItsOwnTextsAndFixedSize) {
    ProgressWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Date Changing in Progress"));
    EXPECT_EQ(window.objectName(), QStringLiteral("progresswindow"));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.statustext()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(window.thestatus()->text(), QString());
    EXPECT_EQ(window.closebtn()->text(), QStringLiteral("Close"));
    // The window has not been shown, so isVisible() would be false for every child; isVisibleTo
    // asks whether the child would appear once the window is shown.
    EXPECT_FALSE(window.closebtn()->isVisibleTo(&window));
    EXPECT_FALSE(window.resultdetails()->isVisibleTo(&window));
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
    EXPECT_EQ(window.minimumSize(), QSize(672, 298));
    EXPECT_EQ(window.maximumSize(), QSize(672, 298));

    // A result with details makes the window taller, never wider.
    window.setResult(QStringLiteral("All Done"), QStringLiteral("1 file could not be changed:"));
    EXPECT_TRUE(window.resultdetails()->isVisibleTo(&window));
    EXPECT_EQ(window.width(), 672);
    EXPECT_GT(window.height(), 298);
    window.setResult(QStringLiteral("All Done"), QString());
    // An empty detail text takes the extra height away again, back to 672 by 298.
    EXPECT_EQ(window.size(), QSize(672, 298));
}

TEST(ProgressWindowAccessor, MakesOneWindowAndCloseOnlyHidesIt) {
    ProgressWindow& window = progresswindow();
    EXPECT_EQ(&progresswindow(), &window);
    EXPECT_EQ(existingprogresswindow(), &window);

    window.show();
    window.thestatus()->setText(QStringLiteral("All Done"));
    window.closebtn()->show();
    QTest::mouseClick(window.closebtn(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.thestatus()->text(), QStringLiteral("All Done")) << "texts stay";

    // While a run writes, neither the close box nor Escape hides it.
    window.show();
    window.setRunInProgress(true);
    // sendEvent does not take ownership, so the event can live on the stack. It is handled before
    // the call returns, so the visibility can be checked at once.
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(existingprogresswindow(), &window);

    // Afterwards the close box hides it and the instance stays.
    window.setRunInProgress(false);
    // A fresh event, because the first one still carries the accepted or ignored mark that its
    // handling left on it.
    QCloseEvent later;
    QCoreApplication::sendEvent(&window, &later);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(existingprogresswindow(), &window);
}

} // namespace
} // namespace qs::test
