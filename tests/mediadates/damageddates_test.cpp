#include "mediadates/datereader.h"
#include "mediadates/mediacheck.h"
#include "platform/filetimes.h"
#include "tests/support/appfolder.h"
#include "tests/support/damaged.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;
using imagesource::Decode;

namespace {
QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}
} // namespace

// A file that cannot be read has its file-system dates and no embedded date; one whose
// metadata survived keeps its date. Whatever the damage, the reader answers.
TEST(DamagedDates, TheDateReaderFallsBackToTheFileDates) {
    AppFolder app;
    app.linkRealExiftool();
    const QStringList tagged{QStringLiteral("photo.jpg"),  QStringLiteral("scan.tif"),
                             QStringLiteral("phone.heic"), QStringLiteral("raw.dng"),
                             QStringLiteral("clip.mp4"),   QStringLiteral("clip.mov")};
    HangWatch watch;
    for (const QString& path : damagedCorpus()) {
        SCOPED_TRACE(nameOf(path).toStdString());
        watch.step(path);
        const filedates dates = getfiledate(path, mediaKind(path));
        EXPECT_EQ(dates.modificationdate, DateValue::fromTime(*filetimes::modificationTime(path)));
        if (dates.exiftest == QStringLiteral("bad")) {
            EXPECT_EQ(dates.exifdate, dates.creationdate);
        } else {
            EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
        }
        if (tagged.contains(nameOf(path))) {
            EXPECT_EQ(dates.exiftest, QStringLiteral("good"));
            EXPECT_EQ(dates.exifdate.sqlText(), QStringLiteral("2019-05-06 07:08:09"));
        }
        if (QFileInfo(path).size() == 0) {
            EXPECT_EQ(dates.exiftest, QStringLiteral("bad"));
        }
    }
}

// The check answers for every file without raising; content that no image decoder takes
// fails it whatever the name says, and a listed video passes by its name alone.
TEST(DamagedDates, TheMediaCheckAnswersForEveryFile) {
    const QStringList noPicture{
        QStringLiteral("clip as.jpg"),      QStringLiteral("clip as.heic"),
        QStringLiteral("clip as.dng"),      QStringLiteral("sound as.heic"),
        QStringLiteral("sound as.jpg"),     QStringLiteral("avi as.png"),
        QStringLiteral("matroska as.heic"), QStringLiteral("matroska as.jpg"),
        QStringLiteral("dated riff.heic"),  QStringLiteral("dated riff.jpg")};
    HangWatch watch;
    for (const QString& path : damagedCorpus()) {
        SCOPED_TRACE(nameOf(path).toStdString());
        watch.step(path);
        const bool header = ispicgood(path, Decode::Header);
        const bool full = ispicgood(path, Decode::Full);
        if (full) {
            EXPECT_TRUE(header) << "the whole image decodes, so its header does";
        }
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QStringLiteral("mov") || suffix == QStringLiteral("mp4") ||
            suffix == QStringLiteral("avi")) {
            EXPECT_TRUE(header && full);
        } else if (noPicture.contains(nameOf(path))) {
            EXPECT_FALSE(header || full);
        } else if (QFileInfo(path).size() <= 8) {
            // A bare JPEG XL codestream states its size in its first bytes.
            EXPECT_FALSE(full);
        }
    }
}
