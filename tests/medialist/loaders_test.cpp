/*
 * Runs the list's loaders from end to end on real and broken files: addmediarow for one file,
 * loadfiles and loadfolders behind their dialogs, and dropwalk on a list of URLs. The dialogs'
 * answers are put into the host before the call; callbacks look at the state while the load runs,
 * and the recorded events show the order of its steps. Whether a load finishes, is cancelled or
 * throws, the tests expect a settled end: the loading claim gone, the busy indicator off, the
 * counter at the number of rows and the status empty.
 */
#include "mediadates/datereader.h"
#include "mediadates/datetexts.h"
#include "medialist/extensionlists.h"
#include "platform/filetimes.h"
#include "platform/places.h"
#include "tests/medialist/listfixture.h"
#include "tests/support/appfolder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

// The result of make is used unchecked, so the numbers must form a real date.
DateValue at(int y, int mo, int d, int h, int mi, int s) {
    return *DateValue::make(y, mo, d, h, mi, s);
}

QString sql(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

using AddMediaRow = ListTest;

TEST_F(AddMediaRow, BuildsAllSeventeenCellsFromTheFilesOwnDates) {
    const QString photo = jpeg(QStringLiteral("IMG_1.JPG"));
    setModificationTime(photo, at(2020, 1, 2, 3, 4, 5).toTime());
    // Some file systems keep no creation time. Then just the relations between the cells are
    // checked, not the value itself.
    const auto birth = filetimes::creationTime(photo);
    host.thumbnails = true;
    // Stays -1 if the callback is never run.
    int rowsAtThumbnail = -1;
    host.onThumbnail = [&](const QString&) { rowsAtThumbnail = model.rows(); };

    ASSERT_TRUE(
        list.addmediarow(photo, QStringLiteral("IMG_1.JPG"), fileloaderlists(), RowCells::All));
    const DateValue modified = at(2020, 1, 2, 3, 4, 5);
    const DateValue exif = at(2019, 5, 6, 7, 8, 9);
    const MediaRow& row = model.row(0);
    EXPECT_EQ(row[iFilename], QStringLiteral("IMG_1.JPG"));
    if (birth) {
        EXPECT_EQ(row[sCreationDate], DateValue::fromTime(*birth).sqlText());
    }
    // The shown date is compared with the stored text, not with birth, so the check holds on file
    // systems without a creation time as well.
    EXPECT_EQ(row[iCreationDate], sqldatetodate(row[sCreationDate]).displayText());
    EXPECT_EQ(row[iModificationDate], modified.displayText());
    EXPECT_EQ(row[iExifDate], exif.displayText());
    EXPECT_EQ(row[iFullPath], photo);
    EXPECT_EQ(row[sModificationDate], sql("2020-01-02 03:04:05"));
    EXPECT_EQ(row[sExifDate], sql("2019-05-06 07:08:09"));
    // A new row starts with the o columns equal to the s columns.
    EXPECT_EQ(row[oCreationDate], row[sCreationDate]);
    EXPECT_EQ(row[oModificationDate], row[sModificationDate]);
    EXPECT_EQ(row[oExifDate], row[sExifDate]);
    EXPECT_EQ(row[oexifgood], QStringLiteral("good"));
    // Cells 12 and 13 start empty, and cell 14 holds the file name once more.
    EXPECT_EQ(row[12], QString());
    EXPECT_EQ(row[13], QString());
    EXPECT_EQ(row[14], QStringLiteral("IMG_1.JPG"));
    EXPECT_EQ(row[fulldate], QStringLiteral("Creation Date : ") + row[iCreationDate] +
                                 QStringLiteral("\nModification Date : ") + modified.displayText() +
                                 QStringLiteral("\nEXIF Date : ") + exif.displayText());
    // RowCells::All writes the text false here; the second call below, with WithoutThumbFlag,
    // leaves the cell empty.
    EXPECT_EQ(row[ithumb], QStringLiteral("false"));
    EXPECT_EQ(rowsAtThumbnail, 1) << "the thumbnail is built after the row is appended";

    host.thumbnails = false;
    ASSERT_TRUE(list.addmediarow(photo, QStringLiteral("IMG_1.JPG"), folderscanlists(),
                                 RowCells::WithoutThumbFlag));
    EXPECT_EQ(model.cell(1, ithumb), QString());
    // Still the one event of the first call: with thumbnails off, the second row asked for none.
    EXPECT_EQ(host.eventsOf(QStringLiteral("thumbnail:")), QStringList{photo});
}

TEST_F(AddMediaRow, ReadsEachKindOfMediaAndSkipsWhatIsNoPicture) {
    // A photo large enough that cutting it in half leaves its header whole.
    const QString cutInHalf = makeImage(media.path(), QStringLiteral("cut.jpg"), QSize(800, 600));
    writeTags(cutInHalf, {QStringLiteral("-ExifIFD:CreateDate=2019:05:06 07:08:09")});
    const QByteArray whole = readAll(cutInHalf);
    writeAll(cutInHalf, whole.left(whole.size() / 2));
    const QString headerOnly = file(QStringLiteral("header.jpg"));
    // Twenty bytes are too few for a complete JPEG header, unlike the half above.
    writeAll(headerOnly, whole.left(20));
    QString avif = file(QStringLiteral("photo.avif"));
    {
        // The PNG is only the encoder's input and is removed again. If heif-enc fails, the path is
        // emptied; the test then reports a failure further down but still runs the other cases.
        const QString source = makeImage(media.path(), QStringLiteral("avif-source.png"));
        int status = 0;
        run(QStringLiteral("heif-enc"), {QStringLiteral("-A"), QStringLiteral("-o"), avif, source},
            &status);
        QFile::remove(source);
        if (status != 0)
            avif.clear();
    }

    struct Case {
        QString path;
        bool added;
        // The expected text of the oexifgood cell, unused when the file is not added.
        const char* exiftest;
        const char* exifdate; // SQL text, or nullptr: the creation date stands in for it
    };
    QList<Case> cases{
        {jpeg(QStringLiteral("IMG_2.jpg")), true, "good", "2019-05-06 07:08:09"},
        {makeImage(media.path(), QStringLiteral("shot.png")), true, "bad", nullptr},
        {makeImage(media.path(), QStringLiteral("scan.tif")), true, "bad", nullptr},
        {makeHeic(media.path(), QStringLiteral("photo.HEIC")), true, "bad", nullptr},
        {makeVideo(media.path(), QStringLiteral("clip.mp4"),
                   QStringLiteral("2018-03-04T05:06:07Z")),
         true, "good", "2018-03-04 05:06:07"},
        {makeVideo(media.path(), QStringLiteral("clip.MOV"),
                   QStringLiteral("2017-02-03T04:05:06Z")),
         true, "good", "2017-02-03 04:05:06"},
        // A photo under a video name of no list is read without its embedded date.
        {jpeg(QStringLiteral("camera.MTS")), true, "bad", nullptr},
        // Only the header is proved, so a photo cut short after it is still listed.
        {cutInHalf, true, "good", "2019-05-06 07:08:09"},
        {headerOnly, false, nullptr, nullptr},
        {junk(QStringLiteral("notes.jpg")), false, nullptr, nullptr},
    };
    if (!avif.isEmpty())
        cases.append({avif, true, "bad", nullptr});
    else
        ADD_FAILURE() << "heif-enc cannot make an AVIF here";

    for (const Case& c : cases) {
        const int before = model.rows();
        const QString name = QFileInfo(c.path).fileName();
        EXPECT_EQ(list.addmediarow(c.path, name, fileloaderlists(), RowCells::All), c.added)
            << name.toStdString();
        // Must hold before going on, because the row at index before is read next.
        ASSERT_EQ(model.rows(), before + (c.added ? 1 : 0)) << name.toStdString();
        if (!c.added)
            continue;
        EXPECT_EQ(model.cell(before, iFullPath), c.path);
        EXPECT_EQ(model.cell(before, oexifgood), QString::fromLatin1(c.exiftest))
            << name.toStdString();
        // With no embedded date the row's own creation date is expected, as its value depends on
        // when the file was made.
        EXPECT_EQ(model.cell(before, sExifDate),
                  c.exifdate ? sql(c.exifdate) : model.cell(before, sCreationDate))
            << name.toStdString();
    }
}

using LoadFiles = ListTest;

TEST_F(LoadFiles, AddsTheChosenFilesInTheDialogsOrder) {
    const QString folder = makeFolder(QStringLiteral("chosen"));
    // Counts down, so the dialog's order is 25.jpg to 01.jpg and a sort by name would be noticed.
    for (int i = 25; i >= 1; --i)
        host.chosenFiles << jpeg(QStringLiteral("chosen/%1.jpg").arg(i, 2, 10, QChar(u'0')));
    host.currentpath = QStringLiteral("/somewhere/else");
    host.thumbnails = true;
    state.gotprog = true;
    bool loadingDuringAdds = true;
    // Goes to false for good if a single photo is added outside the claim.
    host.onThumbnail = [&](const QString&) { loadingDuringAdds &= state.isloadinglist(); };
    bool loadingDuringDialog = false;
    host.duringDialog = [&] { loadingDuringDialog = state.isloadinglist() && !state.gotprog; };

    list.loadfiles();

    ASSERT_EQ(host.fileDialogs.size(), 1);
    EXPECT_EQ(host.fileDialogs[0].prompt, QStringLiteral("Add Photos and Videos to List"));
    EXPECT_EQ(host.fileDialogs[0].startFolder, QStringLiteral("/somewhere/else"));
    EXPECT_EQ(host.fileDialogs[0].filters, mainwindowopenfilters());
    EXPECT_TRUE(loadingDuringDialog) << "held from the dialog on, gotprog cleared before it";
    EXPECT_EQ(column(iFullPath), host.chosenFiles);
    // The folder of the chosen files replaces the path that the dialog started from.
    EXPECT_EQ(host.currentpath, folder);
    EXPECT_TRUE(loadingDuringAdds);
    // 25 files give a refresh at 10 and at 20 and a last one at the end, each with its own pause.
    EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")),
              (QStringList{"10 Photos", "20 Photos", "25 Photos"}));
    EXPECT_EQ(host.eventsOf(QStringLiteral("pause:")), (QStringList{"0.1", "0.1", "0.1"}));
    EXPECT_EQ(host.eventsOf(QStringLiteral("status:")),
              (QStringList{"Status : Loading Photos && Videos to List", ""}));
    EXPECT_EQ(host.eventsOf(QStringLiteral("busy:")), (QStringList{"1", "0"}));
    EXPECT_FALSE(state.isloadinglist());
    EXPECT_FALSE(state.gotprog);
    EXPECT_TRUE(host.listEnabled);

    // Loading the same file again gives another row with the same cells.
    host.chosenFiles = QStringList{host.chosenFiles[3]};
    list.loadfiles();
    ASSERT_EQ(model.rows(), 26);
    // Names run 25, 24, 23, 22, so index 3 is 22.jpg. Its second row goes to the end, since
    // loadfiles neither sorts nor leaves out duplicates.
    EXPECT_EQ(model.row(25), model.row(3));
}

TEST_F(LoadFiles, CancelAddsNothingAndLeavesThePathAlone) {
    model.appendRow(QStringList{QStringLiteral("kept.jpg")});
    // A path of blanks counts as none: the dialog starts in the pictures folder, yet the text
    // itself stays when nothing is chosen.
    host.currentpath = QStringLiteral("   ");
    // Set so that the test can see it cleared, which happens even if the dialog is cancelled.
    state.gotprog = true;
    list.loadfiles();
    ASSERT_EQ(host.fileDialogs.size(), 1);
    EXPECT_EQ(host.fileDialogs[0].startFolder, places::picturesFolder());
    EXPECT_EQ(model.rows(), 1);
    EXPECT_EQ(host.currentpath, QStringLiteral("   "));
    EXPECT_EQ(host.eventsOf(QStringLiteral("currentpath:")), QStringList());
    EXPECT_FALSE(state.gotprog);
    EXPECT_FALSE(state.isloadinglist());
    EXPECT_EQ(host.counter, QStringLiteral("1 Photo"));
    EXPECT_EQ(host.status, QString());
    // No refresh took place during the load, so the one pause is that of the closing steps.
    EXPECT_EQ(host.eventsOf(QStringLiteral("pause:")), QStringList{"0.1"});
    EXPECT_FALSE(host.busy);
}

// A refresh needs a position divisible by ten and a file that was added. In the first case the
// tenth file is good: 1 + 1 rows give 2 Photos there and again at the end. In the second the tenth
// is missing, so nothing is shown until the twentieth, with 19 rows, and the end brings 20.
TEST_F(LoadFiles, SkippedFilesCountTowardsTheRefreshButDoNotTriggerIt) {
    struct Case {
        const char* what;
        int rowsBefore;
        std::function<QString(int)> chosen; // the i-th chosen file, from 1
        int count;
        QStringList counters;
    };
    const QList<Case> cases{
        {"nine rejected, the tenth accepted",
         1,
         [&](int i) { return i < 10 ? junk(QStringLiteral("bad%1.jpg").arg(i)) : jpeg("ok.jpg"); },
         10,
         {"2 Photos", "2 Photos"}},
        {"the tenth missing",
         0,
         [&](int i) {
             return i == 10 ? file(QStringLiteral("gone.jpg"))
                            : jpeg(QStringLiteral("f%1.jpg").arg(i));
         },
         21,
         {"19 Photos", "20 Photos"}},
    };
    for (const Case& c : cases) {
        model.removeAllRows();
        host.events.clear();
        host.chosenFiles.clear();
        for (int i = 0; i < c.rowsBefore; ++i)
            model.appendRow(QStringList{QStringLiteral("before.jpg")});
        for (int i = 1; i <= c.count; ++i)
            host.chosenFiles << c.chosen(i);
        list.loadfiles();
        EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")), c.counters) << c.what;
    }
}

// chosenFolder stays empty until a test sets it, which the loader takes as a cancelled dialog.
class LoadFolders : public ListTest {
protected:
    // Photos directly in the chosen folder, one and two levels below it, and a dot-folder.
    void makeTree() {
        root = makeFolder(QStringLiteral("root"));
        makeFolder(QStringLiteral("root/sub/deeper"));
        makeFolder(QStringLiteral("root/.hidden"));
        jpeg(QStringLiteral("root/c.jpg"));
        jpeg(QStringLiteral("root/sub/b.JPG"));
        jpeg(QStringLiteral("root/sub/deeper/a.jpeg"));
        jpeg(QStringLiteral("root/.hidden/d.jpg"));
        host.chosenFolder = root;
    }
    QString root;
};

TEST_F(LoadFolders, YesTakesEverySubFolderAndNoOnlyTheFolderItself) {
    makeTree();
    state.loadfoldertype = QStringLiteral("Include Only JPEG Images");
    // No comes first and adds c.jpg alone. The Yes run then adds all four photos to the same list,
    // which makes five rows with c.jpg twice.
    host.answerYes = false;
    list.loadfolders();
    EXPECT_EQ(names(), QStringList{"c.jpg"});
    ASSERT_EQ(host.questions.size(), 1);
    const Question& q = host.questions[0];
    EXPECT_EQ(q.title, QStringLiteral("Load All Sub Folders"));
    EXPECT_EQ(q.message,
              QStringLiteral("Do You Want to Load All Images and Videos in All Sub Folders?"));
    EXPECT_EQ(q.explanation,
              QStringLiteral("By selecting 'Yes', All Images and Videos from the Sub "
                             "Folders would be included in the list."));
    EXPECT_EQ(q.action, QStringLiteral("Yes"));
    EXPECT_EQ(q.alternate, QStringLiteral("No"));
    ASSERT_EQ(host.folderDialogs.size(), 1);
    // currentpath was still empty, so the dialog started in the pictures folder.
    EXPECT_EQ(host.folderDialogs[0],
              (QStringList{"Select the Folder which you want to import the Images from  ...",
                           places::picturesFolder()}));
    EXPECT_EQ(host.currentpath, root);
    EXPECT_EQ(host.eventsOf(QStringLiteral("status:")),
              (QStringList{"Status : Loading Photos to List",
                           "Status : Loading Photos && Videos to List", ""}));
    // The three children of root are too few for a refresh during the scan, which would pause for
    // 0.06; this is the closing pause.
    EXPECT_EQ(host.eventsOf(QStringLiteral("pause:")), QStringList{"0.1"});

    host.answerYes = true;
    host.events.clear();
    list.loadfolders();
    EXPECT_EQ(host.folderDialogs[1][1], root) << "the next dialog starts where the last load was";
    // The whole list is sorted, so the file loaded twice sits next to itself.
    EXPECT_EQ(names(), (QStringList{"a.jpeg", "b.JPG", "c.jpg", "c.jpg", "d.jpg"}));
    // Rows from a folder scan come without the thumbnail flag.
    EXPECT_EQ(column(ithumb), QStringList(5, QString()));
    EXPECT_EQ(host.counter, QStringLiteral("5 Photos"));
    EXPECT_EQ(host.eventsOf(QStringLiteral("busy:")), (QStringList{"1", "0"}));
    EXPECT_FALSE(state.isloadinglist());
    EXPECT_TRUE(host.listEnabled);
}

TEST_F(LoadFolders, TheTypeFilterDecidesWhichFilesAreAdded) {
    AppFolder app; // a stand-in exiftool that finds nothing keeps the video reads quick
    app.installStandInExiftool(QString());
    root = makeFolder(QStringLiteral("mixed"));
    // These files are JPEG data under every name, so the content passes the media check and the
    // type filter alone decides.
    for (const char* name : {"a.jpg", "b.jpeg", "c.JFIF", "d.jpe", "e.png", "f.tif", "g.heic"})
        jpeg(QStringLiteral("mixed/") + QString::fromLatin1(name));
    // Videos of the media check's list pass it by their name alone; MPG and MTS files
    // must be decodable pictures, which these are not.
    for (const char* name : {"h.mov", "i.MOOV", "j.qt", "k.mp4", "l.avi", "m.3gp", "n.3gpp",
                             "o.3g2", "p.3GP2", "q.mpg", "r.mts", "s.x3f", "t.txt"})
        junk(QStringLiteral("mixed/") + QString::fromLatin1(name));
    host.chosenFolder = root;
    struct Case {
        const char* filter;
        QStringList names;
    };
    // e.png and l.avi are missing from the first list, since the filter for all file types names
    // neither; the empty text gives the default list, which has .PNG but no .MP4. Names in .mpg
    // and .mts pass their filters and then fail the media check.
    const QList<Case> cases{
        {"Include All Supported File Types",
         {"a.jpg", "b.jpeg", "c.JFIF", "d.jpe", "f.tif", "g.heic", "h.mov", "i.MOOV", "j.qt",
          "k.mp4", "m.3gp", "n.3gpp", "o.3g2", "p.3GP2"}},
        {"include all supported photo types",
         {"a.jpg", "b.jpeg", "c.JFIF", "d.jpe", "e.png", "f.tif", "g.heic"}},
        {"Include All Supported Video Types",
         {"h.mov", "i.MOOV", "j.qt", "k.mp4", "l.avi", "m.3gp", "n.3gpp", "o.3g2", "p.3GP2"}},
        {"Include Only MOV Movies", {"h.mov", "i.MOOV", "j.qt"}},
        {"Include Only 3GP Movies", {"m.3gp", "n.3gpp"}},
        {"Include Only 3G2 Movies", {"o.3g2", "p.3GP2"}},
        {"INCLUDE ONLY JPEG IMAGES", {"a.jpg", "b.jpeg", "c.JFIF", "d.jpe"}},
        {"Include Only MPG Movies", {}},
        {"Include Only MTS Movies", {}},
        {"",
         {"a.jpg", "b.jpeg", "c.JFIF", "d.jpe", "e.png", "f.tif", "g.heic", "h.mov", "i.MOOV",
          "j.qt", "m.3gp", "n.3gpp", "o.3g2", "p.3GP2"}},
    };
    for (const Case& c : cases) {
        model.removeAllRows();
        state.loadfoldertype = QString::fromLatin1(c.filter);
        list.loadfolders();
        // loadfolders sorts, and the first letters of the names put the result in the order
        // written above.
        EXPECT_EQ(names(), c.names) << c.filter;
    }
}

TEST_F(LoadFolders, CancelStillSortsTheListAndKeepsTheChosenFilter) {
    for (const char* name : {"b.jpg", "a.jpg"})
        model.appendRow(QStringList{QString::fromLatin1(name)});
    state.loadfoldertype = QStringLiteral("Include Only PNG Images");
    state.gotprog = true;
    host.currentpath = QStringLiteral("/where/it/was");
    bool loadingDuringDialog = false;
    host.duringDialog = [&] { loadingDuringDialog = state.isloadinglist() && !state.gotprog; };
    list.loadfolders();
    EXPECT_TRUE(loadingDuringDialog);
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg"}));
    // The filter is taken over into state.p although no folder is chosen.
    EXPECT_EQ(state.p, QStringList{".PNG"});
    EXPECT_FALSE(state.gotprog);
    EXPECT_FALSE(state.isloadinglist());
    // The question about sub-folders comes after the folder is chosen, so a cancel leaves it
    // unasked.
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_EQ(host.currentpath, QStringLiteral("/where/it/was"));
    EXPECT_EQ(host.counter, QStringLiteral("2 Photos"));
    EXPECT_EQ(host.status, QString());
    // The indicator was never switched on; the closing steps switch it off all the same.
    EXPECT_EQ(host.eventsOf(QStringLiteral("busy:")), QStringList{"0"});
    EXPECT_TRUE(host.listEnabled);
}

// A step that raises in the middle of a load: the rows added so far stay, the closing
// steps run, and the error reaches the caller.
TEST_F(ListTest, ALoaderWhoseStepRaisesStillEndsInItsClosingState) {
    const QString folder = makeFolder(QStringLiteral("two"));
    const QStringList photos{jpeg(QStringLiteral("two/1.jpg")), jpeg(QStringLiteral("two/2.jpg"))};
    host.thumbnails = true;
    int thumbnails = 0;
    host.onThumbnail = [&](const QString&) {
        // The throw comes at the second of two photos. Since a row is appended before its
        // thumbnail is made, both rows stay.
        if (++thumbnails == 2)
            throw Error(QStringLiteral("the thumbnail cache is full"));
    };
    host.chosenFiles = photos;
    host.chosenFolder = folder;
    state.loadfoldertype = QString::fromLatin1(kIncludeAllSupportedFileTypes);
    const std::pair<const char*, std::function<void()>> loaders[] = {
        {"loadfiles", [&] { list.loadfiles(); }},
        {"loadfolders", [&] { list.loadfolders(); }},
        {"dropwalk",
         [&] {
             list.dropwalk({local(photos[0]), local(photos[1])});
         }},
    };
    for (const auto& [name, load] : loaders) {
        model.removeAllRows();
        host.events.clear();
        // Counted anew for each loader, or the second and third would never reach the throw.
        thumbnails = 0;
        // An old text, so the empty status at the end has to come from this load.
        host.status = QStringLiteral("stale");
        EXPECT_THROW(load(), Error) << name;
        EXPECT_EQ(model.rows(), 2) << name;
        EXPECT_FALSE(state.isloadinglist()) << name;
        EXPECT_TRUE(host.listEnabled) << name;
        EXPECT_FALSE(host.busy) << name;
        EXPECT_EQ(host.counter, QStringLiteral("2 Photos")) << name;
        EXPECT_EQ(host.status, QString()) << name;
    }
}
