/*
 * Checks loadpicture on real files: which size comes back, with and without a viewer to fit into,
 * and what happens when nothing can be decoded. RAW and GPR files go through the outside programs
 * half_mt and gpr_tool, looked up in the test application's own folder, so a test changes the
 * outcome by linking, scripting or removing a program there. The tests also watch the photo's
 * folder, since a conversion must leave nothing in it.
 */
#include "preview/converters.h"
#include "preview/fitrules.h"
#include "preview/previewpicture.h"
#include "tests/preview/mediafiles.h"
#include "tests/support/appfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qs;
using namespace qs::test;

namespace {

class PreviewPicture : public ::testing::Test {
protected:
    // Links the real half_mt into the test application. gpr_tool is left out: a test that needs it
    // writes a script of that name, and without one the missing program is what gets tested.
    void SetUp() override {
        QFile::link(QStringLiteral(QS_TEST_APP_DIR "/Contents/MacOS/half_mt"),
                    app.executables() + QStringLiteral("/half_mt"));
    }
    // The limit is set through a free function and would outlast the test. Restoring it here works
    // even when a test stops halfway, so the 300 ms of one test never cut short the conversions of
    // another.
    void TearDown() override { setconverterlimit(kConverterLimit); }

    QString gprtool() const { return app.executables() + QStringLiteral("/gpr_tool"); }

    AppFolder app;
    QTemporaryDir media;
};

} // namespace

TEST_F(PreviewPicture, DecodesAsStoredWithTheQuarterReduction) {
    const struct {
        QSize stored;
        QSize loaded;
    } table[] = {
        {{4032, 3024}, {1008, 756}}, {{4000, 4000}, {4000, 4000}}, {{640, 480}, {640, 480}}};
    for (const auto& row : table) {
        const QString photo =
            makeJpeg(media.path(), QStringLiteral("p.jpg"), row.stored, QColor(40, 90, 220));
        EXPECT_EQ(loadpicture(photo).size(), row.loaded) << row.stored;
    }
    const QString heic = makeHeic(media.path(), QStringLiteral("p.HEIC"));
    EXPECT_EQ(loadpicture(heic).size(), QSize(128, 96));
    for (const char* name : {"p.jp2", "p.jxl"}) {
        const QString still = makeStill(media.path(), QString::fromLatin1(name), QSize(800, 600));
        EXPECT_EQ(loadpicture(still).size(), QSize(800, 600)) << name;
        // The height decides: 800 x 250/600 = 333.3, cut to 333.
        EXPECT_EQ(loadpicture(still, QSize(488, 250)).size(), QSize(333, 250)) << name;
    }
    // Fitted for the viewer straight away.
    const QString big =
        makeJpeg(media.path(), QStringLiteral("big.jpg"), QSize(6000, 4000), QColor(40, 90, 220));
    // First reduced to 1500 x 1000, then fitted by the height: 1500 x 250/1000 = 375.
    EXPECT_EQ(loadpicture(big, QSize(488, 250)).size(), QSize(375, 250));
}

TEST_F(PreviewPicture, ShowsThePixelsAsStoredWhateverTheOrientationTag) {
    const QString photo =
        makeJpeg(media.path(), QStringLiteral("turned.jpg"), QSize(640, 480), QColor(40, 90, 220));
    // Orientation 6 asks a viewer for a quarter turn, and -n lets exiftool take the bare number.
    // Had the tag been applied, the sizes would be 480 x 640 and, fitted, 187 x 250.
    writeTags(photo, {QStringLiteral("-n"), QStringLiteral("-IFD0:Orientation=6")});
    EXPECT_EQ(loadpicture(photo).size(), QSize(640, 480));
    EXPECT_EQ(loadpicture(photo, QSize(488, 250)).size(), QSize(333, 250));
}

TEST_F(PreviewPicture, NothingForFilesThatAreNoPicture) {
    EXPECT_TRUE(loadpicture(makeJunk(media.path(), QStringLiteral("letter.jpg"))).isNull());
    EXPECT_TRUE(loadpicture(media.filePath(QStringLiteral("gone.jpg"))).isNull());
    // A named pipe is never opened: nothing would ever be written into it.
    const QString pipe = media.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(loadpicture(pipe).isNull());
    // Asked again with a viewer, because that call must refuse the pipe as well.
    EXPECT_TRUE(loadpicture(pipe, QSize(488, 250)).isNull());
}

TEST_F(PreviewPicture, RawFallbackRunsHalfMtAwayFromThePhoto) {
    const QString orf = makeDng(media.path(), QStringLiteral("X.ORF"), QSize(96, 64));
    writeAll(orf + QStringLiteral(".tiff"), "an older file of the user");
    // Taken after the user's file was written, so the later comparison notices a file that was
    // added as well as one that was removed.
    const QStringList before = entries(media.path());
    const QImage picture = loadpicture(orf);
    EXPECT_EQ(picture.size(), QSize(96, 64)) << "half_mt's TIFF, not reduced";
    EXPECT_EQ(entries(media.path()), before);
    EXPECT_EQ(readAll(orf + QStringLiteral(".tiff")), QByteArray("an older file of the user"));

    // A name that begins with a dash and has a quote in it reaches half_mt unharmed.
    const QString odd = makeDng(media.path(), QStringLiteral("-it's a.dng"));
    EXPECT_EQ(loadpicture(odd).size(), QSize(96, 64));

    // A name as long as a name may be: with ".tiff" appended it would be too long.
    const QString longest = media.filePath(QString(251, u'L') + QStringLiteral(".ORF"));
    // Made under a short name and then renamed: 251 letters and the four characters of .ORF fill
    // the 255 that a name may have.
    ASSERT_TRUE(QFile::rename(makeDng(media.path(), QStringLiteral("short.dng")), longest));
    EXPECT_EQ(loadpicture(longest).size(), QSize(96, 64));

    // Removes the link in the test application, not the program it points to.
    QFile::remove(app.executables() + QStringLiteral("/half_mt"));
    EXPECT_TRUE(loadpicture(orf).isNull()) << "no half_mt, no picture";
}

TEST_F(PreviewPicture, GprConversionThroughGprTool) {
    const QString gpr = makeJunk(media.path(), QStringLiteral("GOPR0042.GPR"));
    EXPECT_TRUE(loadpicture(gpr).isNull()) << "gpr_tool missing";

    const QString jpeg =
        makeJpeg(media.path(), QStringLiteral("made.jpg"), QSize(4800, 3600), QColor(220, 30, 30));
    const QString log = media.filePath(QStringLiteral("gpr.log"));
    // The script notes its arguments one to a line, then copies the ready JPEG to the fourth, the
    // output path. The content of the GPR therefore doesn't matter, and 4800 x 3600 comes back
    // divided by four.
    writeScript(gprtool(),
                QStringLiteral("printf '%s\\n' \"$@\" > '%1'\ncp '%2' \"$4\"").arg(log, jpeg));
    EXPECT_EQ(loadpicture(gpr).size(), QSize(1200, 900)) << "reduced by a quarter";
    const QStringList arguments = QString::fromUtf8(readAll(log)).split(u'\n', Qt::SkipEmptyParts);
    // The lines below index into the list, so a wrong count must end the test.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], QStringLiteral("-i"));
    EXPECT_EQ(arguments[1], gpr);
    EXPECT_EQ(arguments[2], QStringLiteral("-o"));
    EXPECT_TRUE(arguments[3].endsWith(QStringLiteral("/GOPR0042.jpg")));
    EXPECT_FALSE(QFileInfo::exists(arguments[3])) << "the converted JPEG goes with its folder";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(arguments[3]).path()));

    // A conversion that writes nothing never shows the picture of an earlier one.
    writeScript(gprtool(), QStringLiteral("exit 0"));
    EXPECT_TRUE(loadpicture(gpr).isNull());
}

TEST_F(PreviewPicture, AConverterThatHangsIsKilled) {
    setconverterlimit(std::chrono::milliseconds(300));
    // With exec the sleep takes the place of the shell, so killing the started process ends the
    // sleep too.
    writeScript(gprtool(), QStringLiteral("exec sleep 30"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(loadpicture(makeJunk(media.path(), QStringLiteral("G.GPR"))).isNull());
    // Far more than the 300 ms limit, to allow for a slow machine, yet less than the 30 seconds of
    // sleep: waiting for the script to end by itself would fail.
    EXPECT_LT(timer.elapsed(), 20000) << "the wait is bounded";
}
