// The application shell: start-up, the stored settings, the menu bar and its handlers, the
// quit, the About window, the help manual and the support mail.
#include "app/about.h"
#include "app/app.h"
#include "app/menubarfix.h"
#include "app/session.h"

#include "mainwindow/mainmodule.h"
#include "platform/places.h"
#include "platform/preferences.h"
#include "tests/app/appfixture.h"
#include "tests/mainwindow/dialogs.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace qs {
namespace {

// Takes the addresses that the application hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for four schemes, so QDesktopServices::openUrl calls take() instead of
    // starting a program of the desktop. Qt finds the slot by its name as text, so renaming take()
    // or moving it out of the slots breaks the capture without a compile error.
    UrlCatcher() {
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "take");
    }
    // Handlers belong to the whole process, so the catcher's scope is the span of the capture;
    // after it the four schemes go to the desktop again.
    ~UrlCatcher() override {
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // In order of arrival, with duplicates kept, so a comparison with a one-element list also
    // proves that nothing was opened twice.
    QList<QUrl> urls;
public slots:
    void take(const QUrl& url) { urls << url; }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start-up check uses this address, so it has to be stored before start().
        preferences::writeText(kWebsiteKey, test::closedSite());
        // An invalid QVariant makes a setting read as its default. Without this a test would
        // inherit what an earlier one stored, such as the enablebackup that the quit test saves.
        for (const char* key : {"loadpreviewcheck", "domultithread", "enablebackup", "savein"})
            preferences::writeValue(key, QVariant());
    }
    // Runs after a failed ASSERT too. A test that has already called shutdown() is fine: resetting
    // an empty pointer does nothing.
    void TearDown() override { shutdown(); }
    // Settings that a test wants read at the opening must be written before this call. Call
    // shutdown() before a second start: the assignment makes the new Session before it destroys
    // the old one, so two would live at once.
    void start() {
        session = std::make_unique<Session>();
        session->open();
        app = &session->app();
    }
    void shutdown() {
        session.reset();
        app = nullptr;
    }
    MainModule* mainwindow() { return &session->mainwindow(); }
    // Searches the main window's whole object tree by objectName and type. It gives nullptr when
    // either does not match, and callers dereference the result directly.
    template <class T> T* control(const char* name) {
        return mainwindow()->findChild<T*>(QString::fromLatin1(name));
    }
    std::unique_ptr<Session> session;
    // Borrowed from session, hence valid only between start() and shutdown().
    App* app = nullptr;
};

TEST_F(AppTest, StartUpMakesTheSupportFolderOnceAndShowsTheWindow) {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            "/" + places::kSupportFolderName;
    // A folder left by an earlier run would make the existence checks below pass without start()
    // having made anything.
    QDir(support).removeRecursively();
    start();
    ASSERT_TRUE(QDir(support).exists());
    EXPECT_TRUE(QDir(support).exists("temppic"));
    EXPECT_EQ(mainwindow()->fx, support);
    EXPECT_TRUE(mainwindow()->isVisible());
    EXPECT_EQ(mainwindow()->windowTitle(), "Quillstamp v4.3.7 ");
    EXPECT_TRUE(CheckforUpdatesItem(app->menubar())->isVisible());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    // A marker: if the second start emptied or remade the folder, this file would be gone.
    test::writeAll(support + "/temppic/kept.jpg", "x");
    shutdown();

    start();
    EXPECT_TRUE(QFile::exists(support + "/temppic/kept.jpg")) << "a second start leaves it";
}

TEST_F(AppTest, StoredSettingsCountOnlyAsBooleans) {
    // The telling rows are those where a plain QVariant::toBool() would differ. For a default of
    // true it is 0, which toBool() turns into false; for enablebackup, whose default is false, it
    // is "no", which toBool() turns into true.
    struct Case {
        QVariant stored;
        bool expected; // for a key whose default is true
    };
    const QList<Case> cases{
        {QVariant(false), false},
        {QVariant(true), true},
        {QVariant(QString("false")), false},
        {QVariant(QString("true")), true},
        {QVariant(0), true},
        {QVariant(QString("no")), true},
        {QVariant(), true},
    };
    for (const Case& c : cases) {
        preferences::writeValue("loadpreviewcheck", c.stored);
        preferences::writeValue("domultithread", c.stored);
        // enablebackup defaults to false: the same stored value read the other way round.
        preferences::writeValue("enablebackup", c.stored);
        start();
        EXPECT_EQ(control<QCheckBox>("loadpreviewcheck")->isChecked(), c.expected)
            << c.stored.toString().toStdString();
        EXPECT_EQ(control<QCheckBox>("domultithread")->isChecked(), c.expected);
        // Only a real boolean or the exact texts "true" and "false" override the default. For
        // QVariant(0) the type is int and the text is "0", so false is expected here while the two
        // boxes above expect true.
        const bool backupExpected = c.stored.typeId() == QMetaType::Bool ||
                                            c.stored.toString() == "true" ||
                                            c.stored.toString() == "false"
                                        ? c.expected
                                        : false;
        EXPECT_EQ(control<QCheckBox>("enablebackup")->isChecked(), backupExpected);
        shutdown();
    }
}

TEST_F(AppTest, SaveInComesBackIntoTheBackupField) {
    preferences::writeText("savein", "/photos/backups/");
    start();
    EXPECT_EQ(control<QLineEdit>("backupfolder")->text(), "/photos/backups/");
}

// Differs from the test before only in the missing leading slash, which leaves the field empty.
TEST_F(AppTest, ARelativeSaveInIsNotTakenIntoTheBackupField) {
    preferences::writeText("savein", "photos/backups/");
    start();
    EXPECT_EQ(control<QLineEdit>("backupfolder")->text(), "");
}

TEST_F(AppTest, MenusItemsAndHandlers) {
    start();
    QStringList menus;
    for (QMenu* menu : app->menubar().menus())
        menus << menu->title();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "Window", "Help"}));
    // Separators become "-", so the comparisons pin the grouping as well as the texts. The index
    // relies on the menu order checked just above.
    auto texts = [&](int index) {
        QStringList items;
        for (QAction* action : app->menubar().menus()[index]->actions())
            items << (action->isSeparator() ? QString("-") : action->text());
        return items;
    };
    EXPECT_EQ(texts(0), QStringList({"Load Files", "Load Folders", "-", "Clear List", "Quit"}));
    EXPECT_EQ(texts(1), QStringList({"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-",
                                     "Select &All"}));
    EXPECT_EQ(texts(2), QStringList());
    EXPECT_EQ(texts(3), QStringList({"About Quillstamp", "Help Manual", "Contact Support", "-",
                                     "Check For Updates"}));
    EXPECT_EQ(app->menubar().item("EditCopy")->shortcut(), QKeySequence::Copy);
    EXPECT_EQ(
        app->menuHandlerNames(),
        QStringList({"fClearListItem", "HelpMenuItem", "CheckforUpdatesItem", "ContactSupportItem",
                     "fLoadFilesItem", "fLoadFoldersItem", "AboutItem", "QuitMenu"}));
    EXPECT_FALSE(app->dispatchMenu("EditCopy")) << "editing belongs to the focused entry";
    // The main window shows the same menus.
    QMenuBar* bar = mainwindow()->menuBar();
    // Fatal on a mismatch, because the next line indexes the fourth action.
    ASSERT_EQ(bar->actions().size(), 4);
    EXPECT_EQ(bar->actions()[3]->menu(), app->menubar().menus()[3]);
    // No text entry has the focus: the editing items are off.
    mainwindow()->setFocus();
    // Emitting the signal by hand runs what is connected to it without popping the menu up.
    app->menubar().menus()[1]->aboutToShow();
    EXPECT_FALSE(app->menubar().item("EditPaste")->isEnabled());
}

TEST_F(AppTest, QuitAnsweredNoKeepsEverythingAndSavesTheSettings) {
    start();
    control<QCheckBox>("enablebackup")->setChecked(true);
    // Arranged before the dispatch, since the question is modal and is answered while
    // dispatchMenu() is still running.
    test::answerMessageBox("quitquestion", "No");
    // True means that a handler took the item, not that the application quits; bigquit() tells
    // that.
    EXPECT_TRUE(app->dispatchMenu("QuitMenu"));
    EXPECT_FALSE(app->bigquit());
    EXPECT_TRUE(mainwindow()->isVisible());
    EXPECT_EQ(preferences::readBool("enablebackup"), true);
    // A later close of the main window still asks.
    bool asked = false;
    test::onModalDialog("quitquestion", [&](QWidget* box) {
        asked = true;
        test::answerMessageBox("quitquestion", "No");
        Q_UNUSED(box);
    });
    mainwindow()->close();
    // The visible window alone would not prove that the question appeared; the flag does.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(mainwindow()->isVisible());
}

TEST_F(AppTest, QuitAnsweredYesEndsTheEventLoopWithStatusZero) {
    start();
    bool stepRan = false;
    app->addQuitStep([&] { stepRan = true; });
    // Ending the real event loop would end every later test's waits too.
    QList<int> ended;
    // Must be replaced before the dispatch. Collecting the statuses in a list shows both the value
    // 0 and that the loop was ended exactly once.
    app->endEventLoop = [&](int status) { ended << status; };
    test::answerMessageBox("quitquestion", "Yes");
    EXPECT_TRUE(app->dispatchMenu("QuitMenu"));
    EXPECT_EQ(ended, QList<int>{0});
    EXPECT_TRUE(app->bigquit());
    EXPECT_TRUE(stepRan);
    // The main window's closing asks nothing more.
    EXPECT_TRUE(mainwindow()->close());
}

TEST_F(AppTest, AboutWindowShowsTheVersionAndHidesOnABackgroundPress) {
    start();
    EXPECT_EQ(app->existingaboutwindow(), nullptr) << "the opening leaves no About window";
    app->dispatchMenu("AboutItem");
    About* about = app->existingaboutwindow();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->size(), QSize(296, 368));
    // Equal limits mean that the window cannot be resized.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_EQ(about->windowTitle(), "About Quillstamp");
    EXPECT_EQ(about->findChild<QLabel*>("version")->text(), "v 4.3.7");
    EXPECT_EQ(about->findChild<QLabel*>("Label1")->text(), "Quillstamp");
    EXPECT_FALSE(about->findChild<QLabel*>("ImageMBS1")->pixmap().isNull());
    EXPECT_EQ(about->findChild<QLabel*>("ImageMBS1")->pixmap().size(), QSize(180, 180));
    EXPECT_EQ(about->palette().color(QPalette::Window), QColor(0x31, 0x31, 0x31));

    UrlCatcher urls;
    QTest::mouseClick(about->findChild<QLabel*>("Label3"), Qt::LeftButton);
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl(websiteurl())});
    EXPECT_TRUE(about->isVisible());

    // A press on the icon, the name, the version or the copyright line leaves it open ...
    for (const char* name : {"ImageMBS1", "Label1", "version", "Label2"}) {
        QTest::mouseClick(about->findChild<QLabel*>(name), Qt::LeftButton);
        EXPECT_TRUE(about->isVisible()) << name;
    }
    // ... a press on the window's own surface hides it.
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(about->isVisible());
    app->dispatchMenu("AboutItem");
    EXPECT_EQ(app->existingaboutwindow(), about) << "the same window comes back";
    EXPECT_TRUE(about->isVisible());
}

TEST_F(AppTest, AboutWindowShowsAndOpensOnlyAnHttpsAddress) {
    start();
    // Set after the start-up check, which then stays on this machine.
    preferences::writeText(kWebsiteKey, "http://updates.example.org");
    // The opening makes no About window, so this first dispatch creates it with the http address
    // already stored. The label and the click must then both fall back to kDefaultWebsite.
    app->dispatchMenu("AboutItem");
    QLabel* site = app->existingaboutwindow()->findChild<QLabel*>("Label3");
    EXPECT_EQ(site->text(), kDefaultWebsite);
    UrlCatcher urls;
    QTest::mouseClick(site, Qt::LeftButton);
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl(kDefaultWebsite)});
}

TEST_F(AppTest, HelpManualAndSupportMail) {
    start();
    UrlCatcher urls;
    {
        // Lives only for this block: the handler still reports the item as handled but opens
        // nothing. The same dispatch after the block finds the manual.
        test::AppFolder empty; // no manual there
        EXPECT_TRUE(app->dispatchMenu("HelpMenuItem"));
        EXPECT_TRUE(urls.urls.isEmpty());
    }
    EXPECT_TRUE(app->dispatchMenu("HelpMenuItem"));
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0].toLocalFile(), places::resourcesFolder() + "/Quillstamp.pdf");
    EXPECT_TRUE(test::readAll(urls.urls[0].toLocalFile()).startsWith("%PDF"));

    app->dispatchMenu("ContactSupportItem");
    ASSERT_EQ(urls.urls.size(), 2);
    EXPECT_EQ(urls.urls[1].scheme(), "mailto");
    EXPECT_EQ(urls.urls[1].path(), "support@quillstamp.org");
    // Decoded in full, because the space in the subject may be percent-encoded in the address.
    EXPECT_EQ(urls.urls[1].query(QUrl::FullyDecoded), "subject=Quillstamp Help");
}

} // namespace
} // namespace qs

#include "app_test.moc"
