/*
 * Builds real folder trees in a temporary folder, runs the recursive scan over them and checks
 * which files become rows, which dates the rows carry and when the counter is refreshed. The
 * fixture's constructor fills the type filter in state.p before a test body runs, so a test that
 * needs another filter changes it before it scans. Results are read from two places: the model
 * holds the rows, and the recording host holds the counter, pause and thumbnail events in order. A
 * test that scans more than once empties the model in between, so that its expectations concern
 * one scan.
 */
#include "medialist/extensionlists.h"
#include "platform/imagedestination.h"
#include "tests/medialist/listfixture.h"

#include "tests/support/damaged.h"
#include "tests/support/shapes.h"
#include "tests/support/unprivileged.h"
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <functional>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace qs;
using namespace qs::test;

namespace {

// symlink stores the target text as given and does not check that it exists, so dangling links can
// be made, and a relative target is resolved from the folder that holds the link. A failed ASSERT
// leaves only this helper; the calling test records the failure and goes on.
void link(const QString& target, const QString& at) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()),
              0)
        << at.toStdString();
}

// Creates an empty file, or leaves an existing one with its content, since O_TRUNC is not given.
// The ASSERT returns before close when open fails, so close does not get a negative descriptor.
void touch(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}

} // namespace

class FolderScan : public ListTest {
protected:
    // This menu entry stands for 39 extensions, among them .JPG and .MP4 but neither .PNG nor
    // .MTS.
    FolderScan() {
        state.p = typefilterextensions(QString::fromLatin1(kIncludeAllSupportedFileTypes));
    }

    void scan(const QString& folder, bool recurse = true) {
        list.loadrecursive(folder, recurse, folder);
    }
    // The default sort is case-sensitive, so capitals come before small letters in an expected
    // list.
    QStringList sortedNames() const {
        QStringList all = names();
        all.sort();
        return all;
    }
};

// One tree mixes folders and files to take with ones to skip. A name missing from the result means
// that something was wrongly skipped; an extra or doubled name means that something was wrongly
// entered or entered twice.
TEST_F(FolderScan, EntersDotFoldersButNoApplicationBundleOrFolderSeenBefore) {
    const QString root = makeFolder(QStringLiteral("root"));
    jpeg(QStringLiteral("root/top.jpg"));
    makeFolder(QStringLiteral("root/.hidden"));
    jpeg(QStringLiteral("root/.hidden/dot.jpg"));
    makeFolder(QStringLiteral("root/Tool.app/Contents"));
    // The photo in each skipped folder has a name of its own, so a folder entered by mistake can
    // be told from the failure text.
    jpeg(QStringLiteral("root/Tool.app/in-app.jpg"));
    // This one has no Contents folder and its suffix is in capitals: the name alone keeps it out,
    // in either letter case.
    makeFolder(QStringLiteral("root/OLD.APP"));
    jpeg(QStringLiteral("root/OLD.APP/in-old-app.jpg"));
    makeFolder(QStringLiteral("root/Photos Library.photoslibrary"));
    jpeg(QStringLiteral("root/Photos Library.photoslibrary/in-library.jpg"));
    makeFolder(QStringLiteral("root/Package/Contents"));
    // The folder name has no suffix here; Contents/Info.plist inside it is what sets it apart from
    // a plain folder.
    writeAll(file(QStringLiteral("root/Package/Contents/Info.plist")), "<plist/>");
    jpeg(QStringLiteral("root/Package/in-package.jpg"));
    // The private folder of a write that was killed holds a complete copy of a photo; a
    // user's folder that only has a name like it is entered.
    makeFolder(QStringLiteral("root/.qs-ptemp2.Ab12Cd"));
    jpeg(QStringLiteral("root/.qs-ptemp2.Ab12Cd/ptemp2.jpg"));
    // The marker file, with the heading first and the photo's name after it, is written here but
    // not in .qs-photos.summer below, which is why keep.jpg is expected and ptemp2.jpg is not.
    writeAll(file(QStringLiteral("root/.qs-ptemp2.Ab12Cd/")) +
                 QString::fromLatin1(imagedestination::kTemporaryFolderMarker),
             QByteArray(imagedestination::kTemporaryFolderMarkerHeading) + "\nptemp2.jpg\n");
    makeFolder(QStringLiteral("root/.qs-photos.summer"));
    jpeg(QStringLiteral("root/.qs-photos.summer/keep.jpg"));
    // Judged by the last extension only; no extension is never admitted.
    jpeg(QStringLiteral("root/two.png.jpg"));
    // This file and the next hold real JPEG data, so their absence from the list shows that the
    // name decides and not the content.
    jpeg(QStringLiteral("root/photo.jpg.txt"));
    jpeg(QStringLiteral("root/noextension"));
    // Links: to a photo elsewhere, to nothing, back to the root and to an enclosing folder.
    makeFolder(QStringLiteral("elsewhere"));
    const QString target = jpeg(QStringLiteral("elsewhere/target.jpg"));
    // The folder elsewhere lies outside root, so target.jpg can only be reached through this link.
    link(target, file(QStringLiteral("root/linked.jpg")));
    link(file(QStringLiteral("nowhere.jpg")), file(QStringLiteral("root/dangling.jpg")));
    makeFolder(QStringLiteral("root/sub"));
    jpeg(QStringLiteral("root/sub/sub.jpg"));
    // Both this link and the relative one below lead to root, which is already being scanned.
    // Without a record of visited folders the scan would go round and list top.jpg again.
    link(root, file(QStringLiteral("root/sub/back-to-root")));
    link(QStringLiteral(".."), file(QStringLiteral("root/sub/parent")));

    scan(root);
    EXPECT_EQ(sortedNames(), (QStringList{"dot.jpg", "keep.jpg", "sub.jpg", "target.jpg", "top.jpg",
                                          "two.png.jpg"}));
    // A link stands for the item that it points to.
    EXPECT_EQ(model.cell(model.findRowByPath(target), iFilename), QStringLiteral("target.jpg"));
    EXPECT_TRUE(host.listEnabled);

    // An application handed to the scan itself adds nothing and leaves the list enabled.
    model.removeAllRows();
    // The list is already enabled after the first scan, so it is turned off here. Only then does
    // the last check show that the scan itself enables it, even when it adds nothing.
    host.setListEnabled(false);
    scan(file(QStringLiteral("root/OLD.APP")));
    EXPECT_EQ(model.rows(), 0);
    EXPECT_TRUE(host.listEnabled);
}

// A child counts whether or not it gives a row: files outside the filter and folders not entered
// count, while applications, bundles and dangling links do not. Nine children give no refresh, and
// 25 give two, at the 10th and the 20th.
TEST_F(FolderScan, RefreshesTheCounterAtEveryTenthChildThatIsThere) {
    struct Case {
        const char* children;
        std::function<void(const QString& at)> make;
        int count;
        bool recurse;
        // Expected counter texts in order. The length is also the expected number of pauses, as
        // each refresh goes with one pause.
        QStringList counters;
    };
    // The last case has 20 children in all, ten folders and a photo in each. One count across
    // folders would give two refreshes; the single "10 Photos" shows that each folder counts its
    // own children.
    const QList<Case> cases{
        {"9 files outside the filter", [](const QString& at) { touch(at + ".txt"); }, 9, true, {}},
        {"10 files outside the filter",
         [](const QString& at) { touch(at + ".txt"); },
         10,
         true,
         {"0 Photo"}},
        {"25 files outside the filter",
         [](const QString& at) { touch(at + ".txt"); },
         25,
         true,
         {"0 Photo", "0 Photo"}},
        {"10 folders not entered",
         [](const QString& at) { QDir().mkdir(at); },
         10,
         false,
         {"0 Photo"}},
        {"10 applications", [](const QString& at) { QDir().mkdir(at + ".app"); }, 10, true, {}},
        {"10 bundles", [](const QString& at) { QDir().mkdir(at + ".bundle"); }, 10, true, {}},
        {"10 links to nothing", [](const QString& at) { link(at + "-gone", at); }, 10, true, {}},
        // The refresh for a folder child comes after that folder's scan.
        {"10 folders of one photo each",
         [this](const QString& at) {
             QDir().mkdir(at);
             // jpeg joins its name to the media folder, so the full path is made relative to that
             // folder first.
             jpeg(QDir(media.path()).relativeFilePath(at) + "/p.jpg");
         },
         10,
         true,
         {"10 Photos"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = makeFolder(QStringLiteral("case%1").arg(++n));
        for (int i = 0; i < c.count; ++i)
            c.make(folder + QStringLiteral("/child%1").arg(i));
        model.removeAllRows();
        // The host keeps its events from one case to the next, and the counter texts of an earlier
        // case would be compared again without this.
        host.events.clear();
        scan(folder, c.recurse);
        EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")), c.counters) << c.children;
        EXPECT_EQ(host.eventsOf(QStringLiteral("pause:")),
                  QStringList(c.counters.size(), QStringLiteral("0.06")))
            << c.children;
    }
}

// Root has a single child, so a tenth child can only be met inside sub. The one counter event
// therefore proves that the subfolder was read although no row was added.
TEST_F(FolderScan, WithoutATypeFilterAddsNothingButStillWalks) {
    const QString root = makeFolder(QStringLiteral("root"));
    makeFolder(QStringLiteral("root/sub"));
    for (int i = 0; i < 10; ++i)
        jpeg(QStringLiteral("root/sub/%1.jpg").arg(i));
    state.p.clear();
    scan(root);
    EXPECT_EQ(model.rows(), 0);
    EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")), QStringList{"0 Photo"});
}

TEST_F(FolderScan, KindAndDatesFollowTheScansOwnLists) {
    const QString root = makeFolder(QStringLiteral("root"));
    // Both are copies of the same dated JPEG, so the different results for a.3fr and d.mts come
    // from the extension alone.
    for (const char* name : {"a.3fr", "d.mts"})
        jpeg(QStringLiteral("root/") + QString::fromLatin1(name));
    // Real JPEG 2000 and JPEG XL pictures, which Qt cannot read.
    for (const char* name : {"b.jpx", "c.JXL"})
        writeTags(
            makeStill(root, QString::fromLatin1(name)),
            {QStringLiteral("-m"), QStringLiteral("-ExifIFD:CreateDate=2019:05:06 07:08:09")});
    // The filter only lets a name in; the kind is decided separately. With folderscanlists() the
    // MediaKind test expects "no" for clip.mts, so d.mts gets a row here but its embedded date is
    // not used.
    state.p = {QStringLiteral(".3FR"), QStringLiteral(".JPX"), QStringLiteral(".JXL"),
               QStringLiteral(".MTS")};
    scan(root);
    // Sorting pins a.3fr to row 0 and d.mts to row 3 for the checks by row number below.
    model.sortByFilename();
    EXPECT_EQ(names(), (QStringList{"a.3fr", "b.jpx", "c.JXL", "d.mts"}));
    // Read as photos, each with its embedded date; the .MTS name is read without one.
    EXPECT_EQ(column(oexifgood), (QStringList{"good", "good", "good", "bad"}));
    EXPECT_EQ(model.cell(0, sExifDate), QStringLiteral("2019-05-06 07:08:09"));
    // A row without a usable embedded date shows its creation date in the EXIF date column.
    EXPECT_EQ(model.cell(3, sExifDate), model.cell(3, sCreationDate));
}

// A folder of a phone's pictures and a music player's songs: every HEIF photo is listed with
// its embedded date, whatever brands its file-type box names, and a song under a video's name
// is listed as a video without one.
TEST_F(FolderScan, ListsHeifPhotosOfEveryBrandAndSongsUnderVideoNames) {
    const QString root = makeFolder(QStringLiteral("root"));
    QStringList photos;
    for (const HeifBrands& shape : heifBrands()) {
        makeHeif(root, shape);
        // Every shape is written to disk, but one without the picture flag must give no row.
        if (shape.picture)
            photos << QString::fromUtf8(shape.name);
    }
    QStringList songs;
    for (const QString& song : makeMisnamedSongs(root)) {
        const QString name = QFileInfo(song).fileName();
        // The expectation repeats the filter's own rule, a suffix compared without regard to
        // letter case, so that songs with an extension outside state.p are not expected.
        if (std::any_of(state.p.begin(), state.p.end(), [&](const QString& end) {
                return name.endsWith(end, Qt::CaseInsensitive);
            }))
            songs << name;
    }
    host.thumbnails = true;
    scan(root);
    QStringList expected = photos + songs;
    expected.sort();
    EXPECT_EQ(sortedNames(), expected);
    for (int row = 0; row < model.rows(); ++row) {
        const QString name = model.cell(row, iFilename);
        SCOPED_TRACE(name.toStdString());
        if (photos.contains(name)) {
            EXPECT_EQ(model.cell(row, oexifgood), QStringLiteral("good"));
            EXPECT_EQ(model.cell(row, sExifDate), QStringLiteral("2019-05-06 07:08:09"));
        } else {
            EXPECT_EQ(model.cell(row, oexifgood), QStringLiteral("bad"));
            EXPECT_EQ(model.cell(row, sExifDate), model.cell(row, sCreationDate));
        }
    }
    // Songs count here as well: a row marked "bad" still gets its thumbnail request.
    EXPECT_EQ(host.eventsOf(QStringLiteral("thumbnail:")).size(), expected.size());
}

// A leading dash can be taken for an option, and quotes, double spaces and letters outside ASCII
// can be split or changed on the way to another program.
TEST_F(FolderScan, NamesThatAreHardOnCommandLinesKeepTheirOwnDates) {
    const QString root = makeFolder(QStringLiteral("root"));
    const QStringList photos{QStringLiteral("-dash.jpg"), QStringLiteral("it's \"quoted\".jpg"),
                             QStringLiteral("with  spaces .JPG"), QStringLiteral("Ünïcødé ß.jpg")};
    for (const QString& name : photos)
        jpeg(QStringLiteral("root/") + name);
    // Videos are read by exiftool, which gets the path as an argument.
    const QString video = QStringLiteral("-clip 'ü' \"x\".mp4");
    // The video's date differs from that of the photos, so a date given to the wrong file would
    // show. The clock time 05:06:07 is expected back unchanged.
    makeVideo(root, video, QStringLiteral("2018-03-04T05:06:07Z"));
    scan(root);
    // Four photos and one video. With an empty model the loop below would pass without a single
    // check.
    ASSERT_EQ(model.rows(), 5);
    for (int row = 0; row < model.rows(); ++row) {
        const QString name = model.cell(row, iFilename);
        EXPECT_EQ(model.cell(row, iFullPath), root + u'/' + name);
        EXPECT_EQ(model.cell(row, oexifgood), QStringLiteral("good")) << name.toStdString();
        EXPECT_EQ(model.cell(row, sExifDate), name == video ? QStringLiteral("2018-03-04 05:06:07")
                                                            : QStringLiteral("2019-05-06 07:08:09"))
            << name.toStdString();
    }
}

TEST_F(FolderScan, FilesThatVanishDuringTheScanArePassedOver) {
    const QString root = makeFolder(QStringLiteral("root"));
    // If files that have gone still counted, 20 children would give two counter refreshes.
    for (int i = 0; i < 20; ++i)
        jpeg(QStringLiteral("root/%1.jpg").arg(i));
    host.thumbnails = true;
    // Runs inside the scan. At the first added row it removes every other file, whichever one came
    // first, so the scan is left with 19 names that no longer exist.
    host.onThumbnail = [&](const QString& added) {
        for (const QString& name : QDir(root).entryList(QDir::Files)) {
            if (root + u'/' + name != added)
                QFile::remove(root + u'/' + name);
        }
    };
    scan(root);
    EXPECT_EQ(model.rows(), 1);
    // Items that have gone are passed over before the counter refresh.
    EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")), QStringList());
}

TEST_F(FolderScan, UnreadableFoldersAndFilesArePassedOver) {
    // Permission bits do not hold back a privileged user such as root, so the checks make sense
    // only in a process without those rights.
    if (!continueUnprivileged())
        return;
    const QString root = makeFolder(QStringLiteral("root"));
    jpeg(QStringLiteral("root/readable.jpg"));
    const QString locked = makeFolder(QStringLiteral("root/locked"));
    jpeg(QStringLiteral("root/locked/inside.jpg"));
    const QString closed = jpeg(QStringLiteral("root/closed.jpg"));
    // Permissions are taken away only after the files are written; inside.jpg could not be created
    // in a folder that is already locked.
    QFile::setPermissions(closed, QFileDevice::Permissions());
    QFile::setPermissions(locked, QFileDevice::Permissions());
    scan(root);
    // Access is given back before the checks, because the temporary folder cannot be removed at
    // the end while locked cannot be entered. closed.jpg needs no such step, since deleting a file
    // depends on its folder.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(names(), QStringList{"readable.jpg"});
    EXPECT_TRUE(host.listEnabled);
}

TEST_F(FolderScan, CopesWithAHugeFolderAndADeepTree) {
    const QString huge = makeFolder(QStringLiteral("huge"));
    for (int i = 0; i < 20000; ++i)
        touch(huge + QStringLiteral("/entry%1.dat").arg(i));
    for (int i = 0; i < 3; ++i)
        jpeg(QStringLiteral("huge/photo%1.jpg").arg(i));
    scan(huge);
    EXPECT_EQ(model.rows(), 3);
    // The 20003 children contain 2000 full tens, so the three photos at most shift when a refresh
    // comes, not how many there are.
    EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")).size(), 2000);

    // Nesting close to the longest path that the system takes: each level one more open
    // folder, and the photo at the bottom is still found.
    model.removeAllRows();
    QString deep = makeFolder(QStringLiteral("deep"));
    const QString top = deep;
    // Each level adds the two bytes of "/d". A base path of 40 bytes gives (4000 - 40) / 2 - 20 =
    // 1960 levels and a folder path of 3960 bytes, and "/bottom.jpg" brings it to 3971. The
    // encoded name is measured because path limits count bytes, not characters.
    const int levels = (4000 - int(QFile::encodeName(deep).size())) / 2 - 20;
    for (int i = 0; i < levels; ++i)
        deep += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(deep));
    jpeg(QDir(media.path()).relativeFilePath(deep) + QStringLiteral("/bottom.jpg"));
    scan(top);
    // The checks below read row 0, which raises an error when the list is empty.
    ASSERT_EQ(model.rows(), 1);
    EXPECT_EQ(model.cell(0, iFullPath), deep + QStringLiteral("/bottom.jpg"));
    EXPECT_EQ(model.cell(0, oexifgood), QStringLiteral("good"));
}
