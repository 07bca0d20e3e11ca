/*
 * Fills the rescue window's list by each of its loaders, on real temporary files, and compares the
 * resulting rows. A test first sets the dialog answers in the fixture, then runs a window command,
 * then reads back rows(), the recorded dialogs, the writes to currentpath and the pauses. Repeated
 * window() calls work on the same list, which grows until clearlist() empties it, so tests that
 * compare two loads clear in between. The loaders differ in what they admit: the file dialog takes
 * any ending, while the drop and the folder scan each go by a list of their own.
 */
#include "daterescue/rescueextensions.h"
#include "medialist/medialist.h"
#include "medialist/openfilters.h"
#include "platform/places.h"
#include "tests/daterescue/rescuefixture.h"

#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QSet>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qs;
using namespace qs::test;

using LoadFiles = RescueTest;

TEST_F(LoadFiles, AppendsTheChosenFilesInDialogOrderWithoutAnyTest) {
    // touch() creates its file, while file() only builds a path, so gone.txt names nothing on disk
    // and must still be listed.
    const QStringList chosen{touch(QStringLiteral("c.jpg")), touch(QStringLiteral("a b.mov")),
                             file(QStringLiteral("gone.txt"))};
    dialogs->chosenFiles = chosen;
    currentpath = QStringLiteral("/somewhere");
    daterescuemodule* rescue = window();
    rescue->loadfiles();
    // The second run appends the same three paths again, which gives six rows.
    rescue->loadfiles();
    EXPECT_EQ(rows(), chosen + chosen) << "no duplicate check, no existence or extension test";
    ASSERT_EQ(dialogs->fileDialogs.size(), 2);
    EXPECT_EQ(dialogs->fileDialogs[0].prompt, QStringLiteral("Add Photos and Videos to List"));
    EXPECT_EQ(dialogs->fileDialogs[0].startFolder, QStringLiteral("/somewhere"));
    EXPECT_EQ(dialogs->fileDialogs[0].filters, daterescueopenfilters());
    // The value the test itself assigned above is not among these writes; they hold what the
    // window sets.
    EXPECT_EQ(currentpathWrites, QStringList()) << "Load Files leaves currentpath alone";
    EXPECT_EQ(pauses, (QList<double>{0.1, 0.1}));
    EXPECT_FALSE(rescue->ProgressWheel1()->isVisible());
}

TEST_F(LoadFiles, CancelledOrBlankStartBehaveAsTheUserExpects) {
    daterescuemodule* rescue = window();
    // A null text and one of spaces and tabs both count as blank and fall back to the pictures
    // folder.
    for (const QString& blank : {QString(), QStringLiteral("  \t")}) {
        currentpath = blank;
        // No chosenFiles were set, so the dialog returns an empty choice, as after a cancel.
        rescue->loadfiles();
    }
    ASSERT_EQ(dialogs->fileDialogs.size(), 2);
    EXPECT_EQ(dialogs->fileDialogs[0].startFolder, places::picturesFolder());
    EXPECT_EQ(dialogs->fileDialogs[1].startFolder, places::picturesFolder());
    EXPECT_EQ(rows(), QStringList());
    EXPECT_EQ(pauses, (QList<double>{0.1, 0.1})) << "the pause comes also after a cancel";
}

using LoadFolders = RescueTest;

TEST_F(LoadFolders, YesScansEveryDepthAndNoOnlyTheFolder) {
    const QString top = makeFolder(QStringLiteral("Top"));
    makeFolder(QStringLiteral("Top/sub/deeper"));
    // Folders ending in .app are skipped in any letter case, so inside.jpg must not appear,
    // whereas the .photoslibrary below is entered like a plain folder.
    makeFolder(QStringLiteral("Top/Tool.APP"));
    makeFolder(QStringLiteral("Top/Pictures.photoslibrary"));
    const QString a = touch(QStringLiteral("Top/a.JPG"));
    touch(QStringLiteral("Top/notes.txt"));
    const QString b = touch(QStringLiteral("Top/sub/b.mpg"));
    const QString c = touch(QStringLiteral("Top/sub/deeper/c.heic"));
    touch(QStringLiteral("Top/Tool.APP/inside.jpg"));
    const QString d = touch(QStringLiteral("Top/Pictures.photoslibrary/d.png"));
    dialogs->chosenFolder = top;

    dialogs->answerYes = false;
    window()->loadfolders();
    EXPECT_EQ(rows(), QStringList{a}) << "No: only the folder's own files";

    // Loading appends, so without this the row for a.JPG from the first scan would stay and a
    // would be counted twice.
    window()->clearlist();
    dialogs->answerYes = true;
    window()->loadfolders();
    const QStringList found = rows();
    // The order in which folders are visited is left open by comparing sets. A set hides
    // duplicates, so the row count is checked as well.
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), (QSet<QString>{a, b, c, d}));
    EXPECT_EQ(found.size(), 4);

    ASSERT_EQ(dialogs->questions.size(), 2);
    const Question& question = dialogs->questions[0];
    EXPECT_EQ(question.title, QStringLiteral("Load All Sub Folders"));
    EXPECT_EQ(question.message,
              QStringLiteral("Do You Want to Load All Images and Videos in All Sub Folders?"));
    EXPECT_EQ(question.explanation,
              QStringLiteral("By selecting 'Yes', All Images and Videos from the Sub Folders "
                             "would be included in the list."));
    EXPECT_EQ(question.action, QStringLiteral("Yes"));
    EXPECT_EQ(question.alternate, QStringLiteral("No"));
    EXPECT_EQ(dialogs->folderDialogs[0][0],
              QStringLiteral("Select the Folder which you want to import the Images from  ..."));
    EXPECT_EQ(currentpath, top);
    // Each recorded folder dialog holds its prompt at index 0 and its start folder at index 1.
    EXPECT_EQ(dialogs->folderDialogs[1][1], top) << "the next dialog starts where the last ended";
}

TEST_F(LoadFolders, ShowsTheBusyIndicatorOnlyWhileItScans) {
    dialogs->chosenFolder = makeFolder(QStringLiteral("F"));
    daterescuemodule* rescue = window();
    QList<bool> shown;
    // This takes the place of the fixture's pause, so the indicator can be looked at in the middle
    // of the command. F is empty, so the one entry comes from loadfolders itself and not from the
    // pause after a hundred items.
    rescue->setPause([&](double) { shown.append(rescue->ProgressWheel1()->isVisible()); });
    rescue->loadfolders();
    EXPECT_EQ(shown, QList<bool>{true});
    EXPECT_FALSE(rescue->ProgressWheel1()->isVisible());
}

TEST_F(LoadFolders, ACancelledDialogAsksNothingAndChangesNothing) {
    // No chosenFolder is set, which stands for a cancel: the command ends before the question, the
    // pause and any write to currentpath.
    currentpath = QStringLiteral("/before");
    window()->loadfolders();
    EXPECT_EQ(dialogs->folderDialogs.size(), 1);
    EXPECT_EQ(dialogs->questions.size(), 0);
    EXPECT_EQ(currentpathWrites, QStringList());
    EXPECT_EQ(pauses, QList<double>());
    EXPECT_FALSE(window()->ProgressWheel1()->isVisible());
}

TEST_F(LoadFolders, AnApplicationFolderAddsNothingButBecomesTheCurrentPath) {
    const QString app = makeFolder(QStringLiteral("Viewer.app"));
    touch(QStringLiteral("Viewer.app/icon.png"));
    dialogs->chosenFolder = app;
    dialogs->answerYes = true;
    window()->loadfolders();
    EXPECT_EQ(rows(), QStringList());
    // The path is stored although the scan refuses the folder, so the next dialog would start at
    // the application.
    EXPECT_EQ(currentpath, app);
}

using FolderScan = RescueTest;

TEST_F(FolderScan, EntersNoFolderTwiceSoLinkLoopsEnd) {
    const QString top = makeFolder(QStringLiteral("Top"));
    makeFolder(QStringLiteral("Top/sub"));
    const QString a = touch(QStringLiteral("Top/a.jpg"));
    const QString b = touch(QStringLiteral("Top/sub/b.jpg"));
    // Top/sub/up leads back to Top and would recurse without end; Top/again is a second way into
    // Top/sub and would list b.jpg twice.
    ASSERT_TRUE(QFile::link(top, file(QStringLiteral("Top/sub/up"))));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("Top/sub")), file(QStringLiteral("Top/again"))));
    ASSERT_TRUE(QFile::link(a, file(QStringLiteral("Top/sub/alias.JPG"))));
    // The target does not exist, so x.jpg must add no row despite its admitted ending.
    ASSERT_TRUE(
        QFile::link(file(QStringLiteral("nowhere.jpg")), file(QStringLiteral("Top/x.jpg"))));

    // Only folders are remembered as visited. Files are not, so a.jpg comes once by itself and
    // once through alias.JPG.
    window()->loadrecursive(top, true);
    QStringList found = rows();
    found.sort();
    // The link to a file counts as that file, under its own path.
    EXPECT_EQ(found, (QStringList{a, a, b}));
}

TEST_F(FolderScan, PausesAfterEveryHundredthItemOfAFolder) {
    const QString folder = makeFolder(QStringLiteral("Many"));
    for (int i = 0; i < 250; ++i)
        touch(QStringLiteral("Many/%1.txt").arg(i));
    window()->loadrecursive(folder, false);
    // Of 250 items the 100th and the 200th bring a pause, and the last 50 none. The .txt files
    // count towards the hundred although they are not admitted.
    EXPECT_EQ(pauses, (QList<double>{0.06, 0.06}));
    EXPECT_EQ(rows(), QStringList());
}

// Which endings the drop and the scan admit, on real folders and drops.
TEST_F(FolderScan, DropAndScanAdmitTheirOwnEndingsInAnyLetterCase) {
    const QString dropped = makeFolder(QStringLiteral("dropped"));
    const QString scanned = makeFolder(QStringLiteral("scanned"));
    // Joining both lists tries each ending on both loaders, so an ending that only one of them
    // admits shows up in the differences below.
    QStringList endings = rescuedropextensions() + rescuescanextensions();
    endings += {".AVIF", ".JXL", ".JP2", ".JPX", ".GPR", ".3FR", ".X3F", ".TXT"};
    // An ending found in both lists would otherwise get two files.
    endings.removeDuplicates();
    QStringList droppedFiles;
    for (qsizetype i = 0; i < endings.size(); ++i) {
        // Mixed letter case: "Clip.mQv", alternating per ending.
        QString ending = endings[i];
        // Index 0 is the dot, so the letters at 1, 3 and so on become small: .MOV turns into .mOv.
        for (qsizetype c = 1; c < ending.size(); c += 2)
            ending[c] = ending[c].toLower();
        const QString name = QStringLiteral("f%1").arg(i) + ending;
        droppedFiles.append(touch(QStringLiteral("dropped/") + name));
        touch(QStringLiteral("scanned/") + name);
    }
    // Only the last ending counts. If the scan took this file for its .mp4, .TXT would turn up in
    // byScan and fail the last loop.
    touch(QStringLiteral("scanned/clip.mp4.txt"));

    daterescuemodule* rescue = window();
    // The files are dropped one by one and not as their folder, because a dropped folder is
    // scanned and would be judged by the scan's list.
    rescue->filelisting_DropObject(urls(droppedFiles));
    const auto endingsOf = [&](const QStringList& paths) {
        QSet<QString> found;
        for (const QString& path : paths)
            found.insert(u'.' + QFileInfo(path).suffix().toUpper());
        return found;
    };
    const QSet<QString> byDrop = endingsOf(rows());
    rescue->clearlist();
    rescue->loadrecursive(scanned, false);
    const QSet<QString> byScan = endingsOf(rows());

    EXPECT_EQ(byDrop - byScan, (QSet<QString>{".SR2", ".ARW"}));
    EXPECT_EQ(byScan - byDrop, (QSet<QString>{".MPEG", ".MPE", ".MPG"}));
    // With the differences above, the drop admits 34 + 2 = 36 endings and the scan 34 + 3 = 37.
    EXPECT_EQ((byDrop & byScan).size(), 34);
    for (const char* neither : {".AVIF", ".JXL", ".JP2", ".JPX", ".GPR", ".3FR", ".X3F", ".TXT"}) {
        EXPECT_FALSE(byDrop.contains(QString::fromLatin1(neither))) << neither;
        EXPECT_FALSE(byScan.contains(QString::fromLatin1(neither))) << neither;
    }
}

using Drop = RescueTest;

TEST_F(Drop, HandlesFilesAndFoldersInDragOrder) {
    const QString a = touch(QStringLiteral("a.jpg"));
    const QString b = touch(QStringLiteral("b.arw"));
    const QString folder = makeFolder(QStringLiteral("F"));
    makeFolder(QStringLiteral("F/deep"));
    const QString inside = touch(QStringLiteral("F/deep/c.mov"));
    touch(QStringLiteral("F/deep/c.arw")); // a scan does not admit it
    // A dropped folder is scanned at every depth without the question that loadfolders asks. b.arw
    // is admitted as a dropped file, while c.arw inside the folder is not.
    window()->filelisting_DropObject(urls({a, b, folder}));
    EXPECT_EQ(rows(), (QStringList{a, b, inside}));
    EXPECT_EQ(currentpathWrites, (QStringList{a, b, folder}));
    // Three items bring a single pause, so it is not taken for each item.
    EXPECT_EQ(pauses, QList<double>{0.04});
}

TEST_F(Drop, StopsAtTheFirstItemWithoutAFileAndPassesOverApplications) {
    const QString a = touch(QStringLiteral("a.jpg"));
    const QString app = makeFolder(QStringLiteral("Tool.APP"));
    touch(QStringLiteral("Tool.APP/inside.jpg"));
    const QString b = touch(QStringLiteral("b.jpg"));
    // The web address has no local file and ends the drop, so b.jpg after it is never reached. The
    // application before it is merely passed over, but still becomes the current path.
    window()->filelisting_DropObject({QUrl::fromLocalFile(a), QUrl::fromLocalFile(app),
                                      QUrl(QStringLiteral("https://example.org/c.jpg")),
                                      QUrl::fromLocalFile(b)});
    EXPECT_EQ(rows(), QStringList{a});
    EXPECT_EQ(currentpathWrites, (QStringList{a, app}));
}

using ClearList = RescueTest;

TEST_F(ClearList, EmptiesTheListAndKeepsTheSettings) {
    daterescuemodule* rescue = window();
    // Clearing a list that is already empty must do no harm.
    rescue->clearlist();
    EXPECT_EQ(rows(), QStringList());
    rescue->rows().append(touch(QStringLiteral("a.jpg")));
    rescue->rows().append(touch(QStringLiteral("a.jpg")));
    rescue->datetype()->setCurrentIndex(2);
    currentpath = QStringLiteral("/kept");
    rescue->clearlist();
    EXPECT_EQ(rows(), QStringList());
    EXPECT_EQ(rescue->datetype()->currentText(), QStringLiteral("Preset Date"));
    EXPECT_EQ(currentpath, QStringLiteral("/kept"));
}

// Names that are not valid UTF-8 have no text of their own: bad\xff.jpg reads as the name of its
// twin bad\ufffd.jpg, whose dates the fix would set in its place. Every loader passes such
// items over, and a link that leads to one.
class Names : public RescueTest {
protected:
    Names() {
        root = makeFolder(QStringLiteral("root"));
        // The byte 0xff cannot be carried by a QString, so the file is made under a plain name and
        // then renamed through its native bytes.
        invalid = moveToNative(touch(QStringLiteral("a.jpg")), root, "bad\xff.jpg");
        // U+FFFD is what decoding puts in place of the invalid byte, so this valid name has the
        // same text as the one above.
        twin = root + QStringLiteral("/bad") + QChar(0xFFFD) + QStringLiteral(".jpg");
        writeAll(twin, {});
        good = touch(QStringLiteral("root/good.jpg"));
        makeFolder(QStringLiteral("sub"));
        touch(QStringLiteral("sub/inside.jpg"));
        subfolder = moveToNative(file(QStringLiteral("sub")), root, "sub\xfe");
        // QFile::link takes text and could not name the invalid target. The link's own name is
        // valid, so it can only be refused for where it leads.
        EXPECT_EQ(::symlink(invalid.constData(), QFile::encodeName(root + "/link.jpg")), 0);
    }

    QString root, twin, good;
    QByteArray invalid, subfolder; // native paths
};

TEST_F(Names, TheScanListsEachFileWithAFaithfulNameOnce) {
    dialogs->chosenFolder = root;
    dialogs->answerYes = true;
    window()->loadfolders();
    QStringList found = rows();
    found.sort();
    // The twin stays, as its bytes match its text; link.jpg and inside.jpg are missing because of
    // the target's and the folder's names.
    EXPECT_EQ(found, (QStringList{twin, good}));
}

TEST_F(Names, ADropOrADialogLeavesOutWhatItsTextDoesNotName) {
    // These addresses keep the native bytes, so the drop can tell the two files apart and accepts
    // the twin, which the dialog below has to refuse.
    window()->filelisting_DropObject(
        {nativeUrl(invalid), QUrl::fromLocalFile(twin), nativeUrl(subfolder)});
    EXPECT_EQ(rows(), QStringList{twin});
    EXPECT_EQ(currentpathWrites.size(), 3) << "the current path is set before any test";

    // A dialog gives text: the text of bad\xff.jpg is that of two names, and sub\xfe's names
    // no folder of its own.
    window()->clearlist();
    dialogs->chosenFiles = {twin, good};
    window()->loadfiles();
    EXPECT_EQ(rows(), QStringList{good});
    window()->clearlist();
    dialogs->chosenFolder = QFile::decodeName(subfolder);
    dialogs->answerYes = true;
    window()->loadfolders();
    EXPECT_EQ(rows(), QStringList());
    EXPECT_FALSE(window()->ProgressWheel1()->isVisible());
}
