// The application on a folder of real shapes and damaged files: Load Folders with thumbnails
// on, then every row selected, so that every decoder and the preview see every file.
#include "batch/runengine.h"
#include "mainwindow/mainmodule.h"

#include "mediadates/mediacheck.h"
#include "medialist/extensionlists.h"
#include "medialist/mediarow.h"
#include "preview/fitrules.h"
#include "preview/previewpane.h"
#include "preview/thumbnailcache.h"
#include "tests/mainwindow/dialogs.h"
#include "tests/mainwindow/testsession.h"
#include "tests/support/appfolder.h"
#include "tests/support/damaged.h"
#include "tests/support/fixtures.h"
#include "tests/support/shapes.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace qs {
namespace {

using namespace qs::test;

// Runs a folder of generated photos, generated videos and damaged files through the whole window,
// from Load Folders to the preview. The test first works out for itself which files should be
// accepted, then loads the folder through the real dialog and compares the two lists. After the
// background readers are idle it looks for a thumbnail of every listed file. Finally it selects
// the rows one by one, and then all together, to send each file through the preview while the
// window stays open.
TEST(OddMedia, LoadFoldersListsEveryReadableFileWithItsThumbnailAndThePreviewShowsEach) {
    AppFolder app;
    app.linkRealExiftool();
    QFile::link(QStringLiteral(QS_TEST_APP_DIR "/Contents/MacOS/half_mt"),
                app.executables() + QStringLiteral("/half_mt"));
    // Empties the cache first, so a thumbnail found later was made by this run and is not left
    // over from an earlier one.
    QDir(thumbnailcachefolder()).removeRecursively();
    QTemporaryDir media;
    for (const PhotoShape& shape : photoShapes())
        makePhoto(media.path(), shape);
    for (const VideoShape& shape : videoShapes())
        makeVideo(media.path(), shape);
    // The damaged files are copied into the same flat folder under their bare file names, next to
    // the generated ones.
    for (const QString& path : damagedCorpus())
        writeAll(media.filePath(QFileInfo(path).fileName()), readAll(path));

    // What the loader takes: the files of the default type filter that pass the media check.
    const QStringList filter = typefilterextensions(kIncludeAllSupportedFileTypes);
    QStringList readable;
    for (const QString& name : entries(media.path())) {
        const QString path = media.filePath(name);
        // Endings are compared without regard to case, so PHOTO.JPG passes for an ending in lower
        // case. The media check is then asked only about names that passed.
        const bool inFilter = std::any_of(filter.begin(), filter.end(), [&](const QString& end) {
            return name.endsWith(end, Qt::CaseInsensitive);
        });
        if (inFilter && ispicgood(path))
            readable << path;
    }
    // Guards the comparison further down: with few or no files accepted, two nearly empty lists
    // could agree and prove nothing.
    ASSERT_GE(readable.size(), 60);

    test::TestSession session;
    MainModule* window = session.window();
    auto* thumbnails = window->findChild<QCheckBox*>(QStringLiteral("loadpreviewcheck"));
    ASSERT_NE(thumbnails, nullptr);
    thumbnails->setChecked(true);
    window->choosetypefilter = [](const QStringList&) { return QString(); };
    onModalDialog(QStringLiteral("openfolder"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The folder is picked from its parent: for /tmp/abc the dialog goes to /tmp and chooses
        // abc.
        chooseInFileDialog(dialog, QFileInfo(media.path()).absolutePath(),
                           QFileInfo(media.path()).fileName());
    });
    answerMessageBox(QStringLiteral("question"), QStringLiteral("No"));
    HangWatch watch(std::chrono::seconds(900));
    // Each stretch of work is named before it starts, so the watch knows which step or file was
    // under way.
    watch.step(QStringLiteral("Load Folders"));
    window->toolbar()->findChild<QAction*>(QStringLiteral("loadfolders"))->trigger();

    const MediaListModel& model = window->model();
    QStringList listed;
    for (int row = 0; row < model.rows(); ++row)
        listed << model.cell(row, iFullPath);
    // Both lists are sorted because the order of loading is not at issue here; a missing, extra or
    // repeated file still makes them differ.
    listed.sort();
    readable.sort();
    EXPECT_EQ(listed, readable);
    // The thumbnails are built beside the load and come as they are ready.
    if (ReadAhead* readers = window->medialist().readAhead())
        readers->waitUntilIdle();
    for (const QString& path : listed) {
        // Reading gives a null image both when the file is missing and when it cannot be decoded,
        // so one check covers both.
        EXPECT_FALSE(QImageReader(thumbnailcachepath(path)).read().isNull())
            << "no thumbnail of " << path.toStdString();
    }

    auto* view = window->findChild<QTableView*>(QStringLiteral("filelisting"));
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("propertytab"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(tabs, nullptr);
    for (int row = 0; row < model.rows(); ++row) {
        const QString path = model.cell(row, iFullPath);
        watch.step(path);
        // The same row number is used for the view and the model, which holds only as long as the
        // view shows the rows in the model's order.
        const QModelIndex index = view->model()->index(row, 0);
        // Replaces the selection with this one whole row, so the preview deals with a single file
        // at a time.
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        view->scrollTo(index);
        // Lets the row paint its thumbnail and a video reach the player's first frames.
        QTest::qWait(20);
        const PreviewKind kind = previewkind(path);
        // Files of the Other kind are still selected and shown, but no tab label is expected for
        // them.
        if (kind != PreviewKind::Other) {
            EXPECT_EQ(
                tabs->tabText(1),
                QString::fromLatin1(kind == PreviewKind::Video ? kVideoTabLabel : kPhotoTabLabel))
                << path.toStdString();
        }
    }
    // Selecting everything at once comes last, after each file has been through the preview alone.
    // The window must still be open and no row may have dropped out.
    view->selectAll();
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(model.rows(), listed.size());
}

} // namespace
} // namespace qs
