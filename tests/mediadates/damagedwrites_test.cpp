#include "mediadates/exifwriter.h"
#include "tests/support/appfolder.h"
#include "tests/support/damaged.h"
#include "tests/support/fixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace qs;
using namespace qs::test;

// The embedded date is written into copies of damaged files by four workers at once, as a
// run does: a file is either written whole or left byte for byte as it was, and no
// temporary file is left behind.
TEST(DamagedWrites, AFileIsWrittenWholeOrLeftAsItWas) {
    AppFolder app;
    app.linkRealExiftool();
    // Each way of damage of each route of the writer: XMP toolkit (JPEG, DNG), image copy
    // (HEIC), exiftool for photos (PNG, TIFF) and for videos (MP4).
    const QStringList goods{QStringLiteral("photo.jpg"),  QStringLiteral("raw.dng"),
                            QStringLiteral("phone.heic"), QStringLiteral("scan.png"),
                            QStringLiteral("scan.tif"),   QStringLiteral("clip.mp4")};
    const QStringList ways{QStringLiteral("empty"), QStringLiteral("cuthalf"),
                           QStringLiteral("header"), QStringLiteral("blocks"),
                           QStringLiteral("huge")};
    QStringList names{QStringLiteral("dated riff.jpg"), QStringLiteral("dated riff.heic"),
                      QStringLiteral("sound as.heic"), QStringLiteral("clip as.jpg")};
    for (const QString& good : goods) {
        const QFileInfo info(good);
        for (const QString& way : ways)
            names << info.completeBaseName() + u'-' + way + u'.' + info.suffix();
    }
    QTemporaryDir folder;
    QStringList files;
    for (const QString& path : damagedCorpus()) {
        if (!names.contains(QFileInfo(path).fileName()))
            continue;
        files << folder.filePath(QFileInfo(path).fileName());
        writeAll(files.last(), readAll(path));
    }
    ASSERT_EQ(files.size(), names.size());
    std::vector<QByteArray> before;
    for (const QString& file : files)
        before.push_back(readAll(file));

    const QString date = QStringLiteral("2021:05:04 13:00:07");
    std::vector<ExifWriteResult> results(files.size());
    HangWatch watch;
    watch.step(QStringLiteral("writing the embedded dates"));
    std::vector<std::thread> workers;
    for (int worker = 1; worker <= 4; ++worker)
        workers.emplace_back([&, worker] {
            for (qsizetype i = worker - 1; i < files.size(); i += 4)
                results[i] = updateexiftooldatenonstore(files[i], date, worker);
        });
    for (std::thread& worker : workers)
        worker.join();

    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(QFileInfo(files[i]).fileName().toStdString());
        if (results[i].written()) {
            // Where exiftool takes a damaged file for another format, the date goes where
            // that format keeps it.
            const QByteArray dates =
                exiftool({QStringLiteral("-a"), QStringLiteral("-s3"), QStringLiteral("-time:all"),
                          QStringLiteral("-api"), QStringLiteral("QuickTimeUTC"), files[i]});
            EXPECT_TRUE(dates.contains(date.toUtf8())) << dates.toStdString();
        } else {
            EXPECT_EQ(readAll(files[i]), before[i]) << results[i].detail.toStdString();
        }
    }
    names.sort();
    EXPECT_EQ(entries(folder.path()), names);
}
