/*
 * Checks the list without scanning a disk: counter texts, the model's cells, date summary and
 * sorting, the kind taken from a file name, the extensions behind each menu text, and the reset of
 * the list. Most tests use plain functions or a bare model; the last one needs the fixture,
 * because clearlist also changes the shared state and calls the host. Expected texts and lists are
 * exact, so a change of wording or of the order of extensions fails here. The reset test also
 * checks the order of steps, through hooks that look at the state while clearlist is running.
 */
#include "medialist/extensionlists.h"
#include "medialist/medialistmodel.h"
#include "medialist/mediarow.h"
#include "tests/medialist/listfixture.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {
// Texts fill the columns from the first one on. The list may stop early, since the model accepts
// rows shorter than its column count.
QStringList cells(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}
} // namespace

// The two texts differ here only for zero rows: "0 Photos" when finished and "0 Photo" while
// loading. The latter is what the folder scan tests expect in their counter events.
TEST(CounterText, CountsEveryRowAsAPhoto) {
    struct Case {
        qint64 rows;
        const char* final;
        const char* loading;
    };
    for (const Case& c : {Case{0, "0 Photos", "0 Photo"}, Case{1, "1 Photo", "1 Photo"},
                          Case{2, "2 Photos", "2 Photos"}, Case{10, "10 Photos", "10 Photos"},
                          Case{12345, "12345 Photos", "12345 Photos"}}) {
        EXPECT_EQ(countertext(c.rows), QString::fromLatin1(c.final)) << c.rows;
        EXPECT_EQ(loadingcountertext(c.rows), QString::fromLatin1(c.loading)) << c.rows;
    }
}

TEST(MediaListModel, CellsOutsideTheListRaiseAndWriteNothing) {
    MediaListModel model;
    model.appendRow(cells({"a.jpg", "c", "m", "e"}));
    // The row exists but was given four cells only. A cell left out reads as empty, whereas a row
    // or column outside the model raises.
    EXPECT_EQ(model.cell(0, ithumb), QString()) << "missing cells are empty";
    EXPECT_THROW(model.cell(1, 0), OutOfRangeError);
    EXPECT_THROW(model.cell(0, 17), OutOfRangeError);
    // findRowByPath returns -1 for an unknown path, so passing its result on unchecked ends in
    // this error and not in a wrong row.
    EXPECT_THROW(model.cell(-1, 0), OutOfRangeError);
    EXPECT_THROW(model.setCell(1, iFilename, QStringLiteral("x")), OutOfRangeError);
    EXPECT_THROW(model.updatefulldate(1), OutOfRangeError);
    EXPECT_THROW(model.appendRow(QStringList(18, QStringLiteral("x"))), OutOfRangeError);
    // A refused setCell or appendRow must leave no partial change behind.
    EXPECT_EQ(model.rows(), 1);
    EXPECT_EQ(model.cell(0, iFilename), QStringLiteral("a.jpg"));
}

// The summary is put together from the three date cells at the time of the call. Changing a date
// cell does not refresh it, so updatefulldate has to be called afterwards.
TEST(MediaListModel, UpdatefulldateRewritesOnlyTheSummary) {
    MediaListModel model;
    // All dates of this row are empty; the summary still shows its three labels with nothing after
    // them.
    model.appendRow(QStringList(16));
    model.appendRow(
        cells({"b.jpg", "1/2/20 3:04:05", "2/3/21 4:05:06", "3/4/22 5:06:07", "/x/b.jpg"}));
    // Created after the rows are appended, so that it records only the three calls below.
    QSignalSpy changed(&model, &MediaListModel::dataChanged);

    model.updatefulldate(0);
    EXPECT_EQ(model.cell(0, fulldate),
              QStringLiteral("Creation Date : \nModification Date : \nEXIF Date : "));

    model.setCell(1, iExifDate, QStringLiteral("9/9/99 9:09:09"));
    model.updatefulldate(1);
    EXPECT_EQ(model.cell(1, fulldate),
              QStringLiteral("Creation Date : 1/2/20 3:04:05\nModification Date : 2/3/21 4:05:06\n"
                             "EXIF Date : 9/9/99 9:09:09"));
    ASSERT_EQ(changed.size(), 3);
    // Signal 1 comes from setCell. Signals 0 and 2 come from the two updatefulldate calls, and
    // each must cover exactly one cell, in the summary column.
    for (int call : {0, 2}) {
        const auto from = changed[call][0].value<QModelIndex>();
        const auto to = changed[call][1].value<QModelIndex>();
        EXPECT_EQ(from, to);
        EXPECT_EQ(from.column(), fulldate);
    }
}

// Names are compared without regard to letter case, and equal names keep their earlier order:
// b.jpg from row 0 stays before B.jpg from row 3, and the a.jpg of row 2 before that of row 4.
TEST(MediaListModel, SortsByNameAndKeepsSelectionsOnTheirRows) {
    MediaListModel model;
    for (const char* name : {"b.jpg", "C.jpg", "a.jpg", "B.jpg", "a.jpg"}) {
        const QString n = QString::fromLatin1(name);
        // Each row's identity names its place before the sort.
        RowIdentity identity;
        identity.known = true;
        // The row count is read before the append, so it is the index that the new row is about to
        // get. The same number goes into the path: C.jpg gets inode 1 and the path /1/C.jpg.
        identity.inode = ino_t(model.rows());
        model.appendRow(QStringList{n, {}, {}, {}, QStringLiteral("/%1/").arg(model.rows()) + n},
                        identity);
    }
    // A persistent index follows its row only if the model updates it during the sort. This one
    // must move from row 1 to row 4 and keep its column; otherwise a selection would end up on
    // another file.
    const QPersistentModelIndex current = model.index(1, 14); // "C.jpg"
    model.sortByFilename();
    QStringList order;
    for (int row = 0; row < model.rows(); ++row)
        order << model.cell(row, iFullPath);
    EXPECT_EQ(order, (QStringList{"/2/a.jpg", "/4/a.jpg", "/0/b.jpg", "/3/B.jpg", "/1/C.jpg"}));
    // The character after the first slash is the old row number, so "/2/a.jpg" must still have
    // inode 2. An identity that stayed in place while the cells moved would describe a different
    // file.
    for (int row = 0; row < model.rows(); ++row)
        EXPECT_EQ(QString::number(model.identity(row).inode), model.cell(row, iFullPath).mid(1, 1));
    EXPECT_EQ(current.row(), 4);
    EXPECT_EQ(current.column(), 14);
    EXPECT_EQ(model.findRowByPath(QStringLiteral("/3/B.jpg")), 3);
    EXPECT_EQ(model.findRowByPath(QStringLiteral("/9/none.jpg")), -1);
}

TEST(MediaKind, ComesFromTheEndOfTheNameAndTheLoadersLists) {
    struct Case {
        const char* name;
        const LoaderLists& lists;
        const char* kind;
    };
    // The cases hold references to these lists, so the lists have to outlive the table.
    const LoaderLists& files = fileloaderlists();
    const LoaderLists& scan = folderscanlists();
    const LoaderLists& drop = droplists();
    for (const Case& c : {
             // Only the first entry spells out its type; the element type is deduced from it, and
             // the bare braces after it are converted.
             Case{"IMG_1.JPG", files, "pic"}, {"IMG_1.jpg", files, "pic"},
             {"IMG_1.Jpg", scan, "pic"},      {"IMG_1.jPeG", drop, "pic"},
             {"trip.jpg.mov", files, "mov"},  {"trip.mov.jpg", scan, "pic"},
             {"clip.MTS", files, "no"},       {"clip.mts", scan, "no"},
             {"x.3gpp", files, "mov"},        {"x.3GP2", drop, "mov"},
             {"x.qt", scan, "mov"},           {"x.avi", files, "mov"},
             {"x.avi", scan, "mov"},          {"h.pef", drop, "pic"},
             {"i.mef", drop, "pic"},          {"j.mqv", drop, "mov"},
             {"k.3fr", scan, "pic"},          {"k.3fr", files, "pic"},
             {"l.jxl", files, "pic"},         {"m.avif", drop, "pic"},
             {"n.mpg", scan, "pic"},          {"o.heif", files, "pic"},
         })
        EXPECT_EQ(mediakind(QString::fromLatin1(c.name), c.lists), QString::fromLatin1(c.kind))
            << c.name;
}

TEST(TypeFilters, EachMenuTextGivesItsExtensionsInAnyLetterCase) {
    // The result for a text that is no menu entry. It has .PNG but neither .JXL nor .MP4, while
    // the entry for all supported file types has those two and no .PNG. The last three table rows
    // show that the whole text must match: a shortened entry or a leading space already leads
    // here.
    const char* const kDefault =
        ".JPG .JPEG .JFIF .JPE .JP2 .JPX .TIF .TIFF .AVIF .CR2 .CR3 .NEF .HEIC .HEIF .HIF .PEF "
        ".3FR .MEF .GPR .RAF .RW2 .SRW .DNG .MRW .NRW .ORF .SR2 .ARW .PNG .MOV .3GP .3G2 .MOOV "
        ".M4V .QT .MQV .3GPP .3GP2";
    const std::pair<const char*, const char*> table[] = {
        {"Include All Supported File Types",
         ".JPG .JPEG .JFIF .JPE .JP2 .JPX .TIF .TIFF .AVIF .JXL .CR2 .CR3 .NEF .HEIC .HEIF .HIF "
         ".GPR .PEF .3FR .MEF .RAF .RW2 .SRW .DNG .MRW .NRW .ORF .SR2 .ARW .MP4 .M4V .MOV .3GP "
         ".3G2 .MOOV .QT .MQV .3GPP .3GP2"},
        {"Include All Supported Photo Types",
         ".JPG .JPEG .JFIF .JPE .JP2 .JPX .TIF .TIFF .AVIF .JXL .GPR .CR2 .CR3 .NEF .HEIC .HEIF "
         ".HIF .PEF .3FR .MEF .RAF .RW2 .SRW .DNG .MRW .NRW .ORF .SR2 .ARW .PNG"},
        {"Include All Supported Video Types",
         ".MOV .MPG .MTS .AVI .3GP .3G2 .MP4 .MOOV .M4V .QT .MQV .3GPP .3GP2"},
        {"Include Only JPEG Images", ".JPG .JPEG .JFIF .JPE"},
        {"Include Only JPEG 2000 Images", ".JP2 .JPX"},
        {"Include Only JPEG XL Images", ".JXL"},
        {"Include Only HEIC/HEIF/HIF Images", ".HEIC .HEIF .HIF"},
        {"Include Only AVIF Images", ".AVIF"},
        {"Include Only GoPro Images", ".GPR"},
        {"Include Only DNG RAW Images", ".DNG"},
        {"Include Only Canon RAW CR2 and CR3", ".CR2 .CR3"},
        {"Include Only Fujifilm RAW RAF", ".RAF"},
        {"Include Only Hasselblad RAW 3FR", ".3FR"},
        {"Include Only Mamiya RAW MEF", ".MEF"},
        {"Include Only Minolta RAW MRW", ".MRW"},
        {"Include Only Nikon RAW NEF and NRW", ".NRW .NEF"},
        {"Include Only Olympus RAW ORF", ".ORF"},
        {"Include Only Panasonic RAW RW2", ".RW2"},
        {"Include Only Pentax RAW PEF", ".PEF"},
        {"Include Only Sony RAW SR2 and ARW", ".SR2 .ARW"},
        {"Include Only PNG Images", ".PNG"},
        {"Include Only TIFF Documents", ".TIF .TIFF"},
        {"Include Only MP4 Movies", ".MP4"},
        {"Include Only M4V Movies", ".M4V"},
        {"Include Only MOV Movies", ".MOOV .MOV .QT"},
        {"Include Only MPG Movies", ".MPG"},
        {"Include Only MQV Movies", ".MQV"},
        {"Include Only MTS Movies", ".MTS"},
        {"Include Only AVI Movies", ".AVI"},
        {"Include Only 3GP Movies", ".3GP .3GPP"},
        {"Include Only 3G2 Movies", ".3GP2 .3G2"},
        {"", kDefault},
        {"Include Only JPEG", kDefault},
        {" Include Only PNG Images", kDefault},
    };
    QStringList menu;
    for (const auto& [text, extensions] : table) {
        const QString key = QString::fromLatin1(text);
        const QStringList expected = QString::fromLatin1(extensions).split(u' ');
        EXPECT_EQ(typefilterextensions(key), expected) << text;
        EXPECT_EQ(typefilterextensions(key.toUpper()), expected) << text;
        EXPECT_EQ(typefilterextensions(key.toLower()), expected) << text;
        // The first 31 table rows are the menu in its order; the three fallback texts after them
        // must stay out. A new menu entry needs a row before those three and a higher number here.
        if (menu.size() < 31)
            menu.append(key);
    }
    EXPECT_EQ(typefiltermenutexts(), menu);
    // A null text gives the default extensions and not an empty filter, with which a folder scan
    // would add nothing.
    EXPECT_EQ(typefilterextensions(QString()).size(), 38);
    EXPECT_EQ(typefilterextensions(QString::fromLatin1(kIncludeAllSupportedFileTypes)).size(), 39);
}

using ClearList = ListTest;

TEST_F(ClearList, ResetsTheRowsAndTheStateAroundThem) {
    for (int i = 0; i < 3; ++i)
        model.appendRow(QStringList{QStringLiteral("a.jpg")});
    state.gotprog = state.reacttochange = state.isdirty = true;
    // Holds the loading claim until the test ends. clearlist has to work during a load and must
    // not end it, which the isloadinglist check at the bottom confirms.
    const BusyClaim loading(busy, Busy::Loading);
    host.currentpath = QStringLiteral("/photos");
    host.status = QStringLiteral("Status : Loading Photos to List");
    // Starts as true so that the check fails if the hook is not called. The flag must already be
    // off while the date entries are being reset, not just after clearlist returns.
    bool reactedWhileDatesWereSet = true;
    host.onResetDates = [&](const DateValue& moment) {
        reactedWhileDatesWereSet = state.reacttochange;
        // The entries are reset to the current time; five seconds allow for the gap between the
        // two clock readings.
        EXPECT_LE(std::abs(DateValue::now().secondsSince(moment)), 5);
    };

    // currentrow becomes -1 between the window's two panel steps.
    int rowAtPanel = 0;
    // Both values start at 0, which is neither the 2 nor the -1 expected below, so a hook that
    // does not run fails the first pass.
    int rowAtTab = 0;
    host.onResetPanel = [&] { rowAtPanel = state.currentrow; };
    host.onResetTab = [&](bool) { rowAtTab = state.currentrow; };

    for (bool isstart : {true, false}) {
        state.isstart = isstart;
        // Set again for each pass, because clearlist leaves it at -1 and the panel hook has to see
        // the old row.
        state.currentrow = 2;
        host.events.clear();
        list.clearlist();
        EXPECT_EQ(model.rows(), 0);
        EXPECT_EQ(state.currentrow, -1);
        EXPECT_FALSE(state.gotprog);
        EXPECT_FALSE(state.reacttochange);
        EXPECT_FALSE(state.isdirty);
        EXPECT_FALSE(reactedWhileDatesWereSet);
        EXPECT_EQ(host.counter, QStringLiteral("0 Photos"));
        EXPECT_EQ(host.status, QString());
        // The host starts with four empty status texts and a progress of -1 for each worker, so in
        // the first pass these values can only come from clearlist.
        EXPECT_EQ(host.workerStatus, QStringList(4, QStringLiteral("Status : OK")));
        EXPECT_EQ(host.workerProgress, (QList<int>{0, 0, 0, 0}));
        EXPECT_EQ(host.page, 0);
        // The video is left alone while the window is still opening.
        EXPECT_EQ(host.eventsOf(QStringLiteral("resettab:")),
                  QStringList{isstart ? QStringLiteral("0") : QStringLiteral("1")});
        EXPECT_EQ(rowAtPanel, 2);
        EXPECT_EQ(rowAtTab, -1);
        EXPECT_LT(host.events.indexOf(QStringLiteral("resetpanel")),
                  host.events.indexOf(QStringLiteral("resettab:%1").arg(int(!isstart))));
        EXPECT_LT(host.events.indexOf(QStringLiteral("resetdates")),
                  host.events.indexOf(QStringLiteral("page:0")));
        // Left as they were.
        EXPECT_TRUE(state.isloadinglist());
        EXPECT_EQ(host.currentpath, QStringLiteral("/photos"));
    }
}
