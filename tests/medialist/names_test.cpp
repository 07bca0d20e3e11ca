// Names that are not valid UTF-8: their text (with U+FFFD for the bytes that are no UTF-8) may
// be another file's name, so every loader leaves them out and says so, and a row's path names
// exactly one file.
#include "medialist/folderitems.h"
#include "tests/medialist/listfixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qs;
using namespace qs::test;

namespace {

const QString kReplacement = QString(QChar(0xFFFD));

// A folder with bad\xff.jpg (EXIF date 2019-05-06) beside its twin bad\ufffd.jpg, whose name
// is valid UTF-8 and reads the same (EXIF date 2001-02-03), and a sub-folder named sub\xfe with
// a photo.
class Names : public ListTest {
protected:
    Names() {
        state.p = typefilterextensions(QStringLiteral("Include All Supported File Types"));
        state.loadfoldertype = QStringLiteral("Include All Supported File Types");
        root = makeFolder(QStringLiteral("root"));
        invalid = moveToNative(jpeg(QStringLiteral("a.jpg")), root, "bad\xff.jpg");
        twin = root + QStringLiteral("/bad") + kReplacement + QStringLiteral(".jpg");
        QFile::copy(jpeg(QStringLiteral("b.jpg")), twin);
        writeTags(twin, {QStringLiteral("-alldates=2001:02:03 04:05:06")});
        const QString sub = makeFolder(QStringLiteral("sub"));
        jpeg(QStringLiteral("sub/inside.jpg"));
        subfolder = moveToNative(sub, root, "sub\xfe");
    }

    QString root;
    QByteArray invalid; // native path
    QString twin;
    QByteArray subfolder;
};

} // namespace

TEST_F(Names, TheFolderScanListsTheTwinWithItsOwnDatesAndLeavesTheOthersOut) {
    host.chosenFolder = root;
    host.answerYes = true;
    list.loadfolders();
    ASSERT_EQ(model.rows(), 1);
    EXPECT_EQ(model.cell(0, iFullPath), twin);
    EXPECT_EQ(model.cell(0, sExifDate), QStringLiteral("2001-02-03 04:05:06"));
    EXPECT_EQ(host.status,
              QStringLiteral("Status : 2 files or folders were left out: their names are not "
                             "valid UTF-8."));

    // Without sub-folders only the file is left out, and a load that leaves out nothing
    // says nothing.
    host.answerYes = false;
    model.removeAllRows();
    list.loadfolders();
    EXPECT_EQ(host.status, QStringLiteral("Status : 1 file or folder was left out: its name is "
                                          "not valid UTF-8."));
    ::unlink(invalid.constData());
    list.loadfolders();
    EXPECT_EQ(host.status, QString());
}

TEST_F(Names, ADropTakesItemsByTheirOwnBytes) {
    list.dropwalk({nativeUrl(invalid), local(twin), nativeUrl(subfolder), local(root)});
    // The twin as a file and from its folder.
    EXPECT_EQ(column(iFullPath), (QStringList{twin, twin}));
    EXPECT_EQ(column(sExifDate), QStringList(2, QStringLiteral("2001-02-03 04:05:06")));
    EXPECT_EQ(host.status,
              QStringLiteral("Status : 4 files or folders were left out: their names are not "
                             "valid UTF-8."));
}

TEST_F(Names, AnOpenDialogsTextThatMayNameAnotherFileIsRefused) {
    // The dialog gives the same text for either file.
    host.chosenFiles = {twin};
    list.loadfiles();
    EXPECT_EQ(model.rows(), 0) << "either twin could have been chosen";
    EXPECT_EQ(host.status, QStringLiteral("Status : 1 file or folder was left out: its name is "
                                          "not valid UTF-8."));

    // With one name of that text, it is taken only when it is valid UTF-8.
    const QByteArray aside = moveToNative(twin, makeFolder(QStringLiteral("aside")), "twin.jpg");
    list.loadfiles();
    EXPECT_EQ(model.rows(), 0) << "with bad\\xff.jpg alone, the text is not its name";
    ::unlink(invalid.constData());
    QFile::rename(QFile::decodeName(aside), twin);
    list.loadfiles();
    EXPECT_EQ(column(iFullPath), QStringList{twin});
    EXPECT_EQ(host.status, QString());

    // A folder dialog's text the same way.
    const QString folder = root + QStringLiteral("/sub") + kReplacement;
    host.chosenFolder = folder;
    list.loadfolders();
    EXPECT_EQ(model.rows(), 1);
    EXPECT_EQ(host.status, QStringLiteral("Status : 1 file or folder was left out: its name is "
                                          "not valid UTF-8."));
}
