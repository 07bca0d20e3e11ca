/*
 * Checks the table of file type records and what is built from it: the filters of two open
 * dialogs, their Qt name filter strings, and the test that decides which drops are taken. The
 * fixture fills the table before each test body, and the accessors then hand out pointers to its
 * records. The dialogs and the drop test accept different sets of extensions, so several names are
 * expected to pass in one place and fail in another.
 */
#include "medialist/dropacceptance.h"
#include "medialist/filetypes.h"
#include "medialist/openfilters.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qs;

namespace {

using Accessor = const FileType* (*)();

// The accessors in creation order.
const QList<Accessor>& accessors() {
    using T = FileTypes1;
    // Holds the functions and not their records, so the list can be built without the table being
    // filled. Its order is the one that All() is compared with.
    static const QList<Accessor> all{
        T::Jpeg,      T::VideoQuicktime, T::VideoMp4,  T::ImageXPng,  T::ImageXCr2, T::ImageNEF,
        T::VideoMpeg, T::VideoAvi,       T::Video3gpp, T::Video3gpp2, T::ImageORF,  T::VideoMTS,
        T::ImageSony, T::ImageXTiff,     T::ImageHEIC, T::ImageXCR3,  T::ImagePEF,  T::ImageMEF,
        T::ImageRAF,  T::ImageRW2,       T::ImageSRW,  T::ImageX3F,   T::ImageDNG,  T::ImageMRW,
        T::ImageNRW,  T::JPEG2000,       T::ImageAVIF, T::ImageJXL,   T::ImageGPR};
    return all;
}

class FileTypes : public ::testing::Test {
protected:
    // A new fixture is built for each test, so this runs several times in one process and has to
    // leave a usable table each time.
    FileTypes() { FileTypes1::Initialize(); }
};

// Whether any pattern of the Qt name filter matches the name, compared case-sensitively,
// so that only the patterns themselves can make the match independent of letter case.
bool offers(const QString& nameFilter, const QString& fileName) {
    // Takes the text after the last opening bracket and drops the closing one: "Photos (*.jpg
    // *.png)" gives "*.jpg *.png". The filter must end with the bracket, or a character of the
    // last pattern is lost.
    const QString patterns = nameFilter.section(u'(', -1).chopped(1);
    for (const QString& pattern : patterns.split(u' ', Qt::SkipEmptyParts)) {
        // The converted wildcard is anchored at both ends, so a pattern for .jpg does not match
        // k.jpg.zip.
        if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(fileName).hasMatch())
            return true;
    }
    return false;
}

} // namespace

TEST_F(FileTypes, AllNamesTheRecordsInCreationOrder) {
    const QString all = FileTypes1::All();
    // The length covers 29 names and the 28 semicolons between them, so a changed name of another
    // length shows here first.
    EXPECT_EQ(all.size(), 329);
    EXPECT_FALSE(all.startsWith(u';'));
    EXPECT_FALSE(all.endsWith(u';'));
    QStringList names;
    for (Accessor accessor : accessors()) {
        const FileType* type = accessor();
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(accessor(), type) << "one record per slot";
        EXPECT_TRUE(type->MIMEType.isEmpty());
        EXPECT_TRUE(type->Imported);
        EXPECT_NE(registeredfiletype(type->Name), nullptr) << type->Name.toStdString();
        names.append(type->Name);
    }
    // Comparing whole lists catches a missing, repeated or moved name in one step.
    EXPECT_EQ(all.split(u';'), names);
}

TEST_F(FileTypes, OddValuesAreKeptExactly) {
    // The trailing space belongs to the value and fills the code up to four characters. The one
    // for JXL below has three and is not padded.
    EXPECT_EQ(FileTypes1::VideoAvi()->MacType, QStringLiteral("VfW "));
    EXPECT_EQ(FileTypes1::JPEG2000()->MacType, QStringLiteral("jp2 "));
    EXPECT_EQ(FileTypes1::ImageJXL()->Extensions, QStringLiteral("jxl"));
    EXPECT_EQ(FileTypes1::ImageJXL()->MacType, QStringLiteral("jxl"));
    EXPECT_EQ(FileTypes1::ImageGPR()->Name, QStringLiteral("imaage/gpr"));
    EXPECT_EQ(FileTypes1::ImageAVIF()->Name, QStringLiteral("image/AVIF"));
    EXPECT_EQ(FileTypes1::Jpeg()->Extensions, QStringLiteral(".jfif;.jpe;.jpeg;.jpg"));
    EXPECT_EQ(FileTypes1::VideoQuicktime()->MacCreator, QStringLiteral("TVOD"));
    for (Accessor unset : {FileTypes1::ImageXTiff, FileTypes1::JPEG2000, FileTypes1::ImageJXL})
        EXPECT_TRUE(unset()->UTI.isEmpty()) << unset()->Name.toStdString();
    EXPECT_FALSE(FileTypes1::ImageSony()->UTI.isEmpty());

    // Each comparison adds 0 or 1. The four totals, 15 + 5 + 1 + 8, make 29, so every record falls
    // into one of these groups and no other parent occurs.
    int raw = 0, movie = 0, image = 0, none = 0;
    for (Accessor accessor : accessors()) {
        const QString& parent = accessor()->ConformsTo;
        raw += parent == QStringLiteral("public.camera-raw-image");
        movie += parent == QStringLiteral("public.movie");
        image += parent == QStringLiteral("public.image");
        none += parent.isEmpty();
    }
    EXPECT_EQ(raw, 15);
    EXPECT_EQ(movie, 5);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(none, 8);
}

TEST_F(FileTypes, EachDialogOffersItsTypesAfterTheirUnion) {
    struct Case {
        QList<OpenFilter> filters;
        qsizetype singles;
        const FileType* first;
    };
    for (const Case& c : {Case{mainwindowopenfilters(), 25, FileTypes1::ImageGPR()},
                          Case{daterescueopenfilters(), 24, FileTypes1::ImageXPng()}}) {
        // The extra entry is the union at index 0, so the main window has 26 filters and the date
        // rescue 25.
        ASSERT_EQ(c.filters.size(), c.singles + 1);
        EXPECT_EQ(c.filters[0].Name, QString::fromLatin1(kAllSupportedFilesFilter));
        EXPECT_EQ(c.filters[1], (OpenFilter{c.first->Name, c.first->Extensions, c.first->UTI}));
        EXPECT_EQ(c.filters.last().Name, FileTypes1::ImageNRW()->Name);
        QStringList singles;
        // Starts at 1 to leave the union out of the list it is compared with.
        for (qsizetype i = 1; i < c.filters.size(); ++i)
            singles += dottedextensions(c.filters[i].Extension);
        QStringList all = dottedextensions(c.filters[0].Extension);
        all.sort();
        singles.sort();
        // Only the single filters may share an extension. The union is not thinned out, so an
        // extension listed twice in it would fail the comparison.
        singles.removeDuplicates();
        EXPECT_EQ(all, singles) << "the first filter is the union of the others";
        EXPECT_FALSE(all.contains(QStringLiteral(".x3f"))) << "X3F is offered by no dialog";
    }

    const QList<OpenFilter> main = mainwindowopenfilters();
    for (const OpenFilter& filter : main) {
        if (filter.Name == FileTypes1::ImageJXL()->Name) {
            // The extension goes into the filter as the record holds it, without a leading dot.
            EXPECT_EQ(filter.Extension, QStringLiteral("jxl"));
            EXPECT_TRUE(filter.Type.isEmpty());
        }
    }
}

TEST_F(FileTypes, NameFiltersMatchExtensionsInAnyLetterCase) {
    const QStringList main = namefilters(mainwindowopenfilters());
    const QStringList rescue = namefilters(daterescueopenfilters());
    EXPECT_TRUE(main[0].startsWith(QStringLiteral("All Supported Files (")));
    // The mixed letter case matters because offers() compares case-sensitively: a name such as
    // a.JpG passes only if the pattern itself allows both cases of each letter.
    for (const char* name : {"a.JpG", "b.HEIC", "c.heic", "d.3Gp", "e.jxl", "f.MOV", "g.Jp2"})
        EXPECT_TRUE(offers(main[0], QString::fromLatin1(name))) << name;
    for (const char* name : {"g.x3f", "h.AVI", "i.mts", "j.mpg", "k.jpg.zip", "noext"})
        EXPECT_FALSE(offers(main[0], QString::fromLatin1(name))) << name;
    // h.AVI is refused by the main window above and offered here, while JXL, AVIF and GPR go the
    // other way.
    for (const char* name : {"h.AVI", "i.Mts", "j.MPEG", "a.jpg"})
        EXPECT_TRUE(offers(rescue[0], QString::fromLatin1(name))) << name;
    for (const char* name : {"e.jxl", "l.avif", "m.gpr"})
        EXPECT_FALSE(offers(rescue[0], QString::fromLatin1(name))) << name;

    // The search compares whole filters, so it succeeds only if name, extension and empty type all
    // agree. The position found is then used in main, which relies on namefilters() giving one
    // string per filter in the same order.
    const qsizetype jxl = mainwindowopenfilters().indexOf(
        OpenFilter{FileTypes1::ImageJXL()->Name, QStringLiteral("jxl"), QString()});
    // A result of -1 would mean that no filter matched, and 0 is the union, which would not test
    // the single filter.
    ASSERT_GT(jxl, 0);
    EXPECT_TRUE(offers(main[jxl], QStringLiteral("photo.JXL")));
}

TEST_F(FileTypes, DropsTakeFoldersAndTheNamedTypes) {
    QTemporaryDir dir;
    // Only this folder is created. The file names below do not exist on disk, so they are judged
    // by name alone.
    QDir(dir.path()).mkdir(QStringLiteral("Holiday.app"));
    const DropAcceptance acceptance(FileTypes1::All());
    struct Case {
        const char* name;
        bool accepted;
    };
    // Acceptance is wider than what a walk adds: .app folders and .avi, .mpg, .mts and .x3f files
    // are taken here, yet dropping them gives no rows.
    for (const Case& c : {Case{"Holiday.app", true},
                          {"a.JpG", true},
                          {"b.heic", true},
                          {"d.avi", true},
                          {"e.MPG", true},
                          {"f.mts", true},
                          {"g.X3F", true},
                          {"h.jxl", true},
                          {"i.gpr", true},
                          {"j.avif", true},
                          {"notes.txt", false},
                          {"k.jpg.zip", false},
                          {"noext", false}})
        EXPECT_EQ(acceptance.acceptsItem(dir.filePath(QString::fromLatin1(c.name))), c.accepted)
            << c.name;

    const QUrl web(QStringLiteral("https://example.com/photo.jpg"));
    const QUrl photo = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.jpg")));
    const QUrl text = QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")));
    // The web address ends in .jpg but is not a local file, so it does not count. One acceptable
    // item is enough for the whole drop, whatever comes before it.
    EXPECT_FALSE(acceptance.acceptsDrop({web}));
    EXPECT_FALSE(acceptance.acceptsDrop({text}));
    EXPECT_TRUE(acceptance.acceptsDrop({web, photo}));
    EXPECT_TRUE(acceptance.acceptsDrop({text, photo}));

    // A type name that is not in the table brings no extensions with it, so even a .jpg file is
    // refused.
    EXPECT_FALSE(DropAcceptance(QStringLiteral("image/unknown")).acceptsItem(photo.toLocalFile()));
}
