// Times writing the embedded date of one JPEG through the XMP route against a plain copy of
// the file and against one exiftool run that writes the same dates, round by round; then the
// same write in a folder of 5,000 files, once with the folder swept for leftovers once a round
// (as runs do) and once swept at every write.
#include "mediadates/datetags.h"
#include "mediadates/datetexts.h"
#include "mediadates/exifwriter.h"
#include "platform/imagedestination.h"
#include "platform/keptexiftool.h"
#include "platform/places.h"
#include "platform/xmpfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A copy through user space in 64 KB blocks, the way the XMP toolkit writes its new file.
void blockCopy(const QString& from, const QString& to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    std::vector<char> buffer(1 << 16);
    for (qint64 got; (got = in.read(buffer.data(), qint64(buffer.size()))) > 0;)
        out.write(buffer.data(), got);
}

double since(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO.jpg [ROUNDS]\n", argv[0]);
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const QString tool = qs::places::exiftoolPath();
    if (!QFile::exists(tool)) {
        std::fprintf(stderr, "no exiftool at %s (set QUILLSTAMP_APP_DIR)\n", qPrintable(tool));
        return 2;
    }
    // As a run's worker writes: the files that the writes replace are freed off their path.
    qs::imagedestination::DeferredRemoval removal;
    const qs::imagedestination::DeferredRemoval::Use use(removal);
    QTemporaryDir work;
    const QString xmpFile = work.filePath(QStringLiteral("xmp.jpg"));
    const QString toolFile = work.filePath(QStringLiteral("tool.jpg"));
    const QString copyFile = work.filePath(QStringLiteral("copy.jpg"));
    QFile::copy(photo, xmpFile);
    QFile::copy(photo, toolFile);

    // The dates that the route writes into this photo and reads back from its copy before the
    // copy takes the photo's place.
    const QStringList readBack{QStringLiteral("XMP-exif:DateTimeOriginal"),
                               QStringLiteral("XMP-exif:DateTimeDigitized"),
                               QStringLiteral("XMP-tiff:DateTime"),
                               QStringLiteral("XMP-photoshop:DateCreated"),
                               QStringLiteral("ExifIFD:DateTimeOriginal"),
                               QStringLiteral("ExifIFD:CreateDate"),
                               QStringLiteral("IFD0:ModifyDate")};
    std::vector<double> copy, blocks, xmp, back, exiftool;
    // The XMP route's steps one by one, on a file of their own: the toolkit's read of the
    // packet, exiftool's read of the date tags that the file holds, exiftool's copy, and the
    // flush and rename that put the copy in place.
    const QString stepsFile = work.filePath(QStringLiteral("steps.jpg"));
    QFile::copy(photo, stepsFile);
    std::vector<double> packetRead, datesRead, toolCopy, inProcessBack, replace;
    // A folder of 5,000 files beside its photo, and an empty one with its own.
    QTemporaryDir crowded;
    for (int i = 0; i < 5000; ++i)
        QFile(crowded.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QChar(u'0'))))
            .open(QIODevice::WriteOnly);
    const QString crowdedFile = crowded.filePath(QStringLiteral("photo.jpg"));
    QFile::copy(photo, crowdedFile);
    std::vector<double> crowdedOnce, crowdedEvery, alone;
    for (int round = 0; round < rounds; ++round) {
        const QString date = QStringLiteral("20%1:05:04 13:00:07").arg(10 + round % 80);

        QFile::remove(copyFile);
        QElapsedTimer timer;
        timer.start();
        std::filesystem::copy_file(photo.toStdString(), copyFile.toStdString());
        copy.push_back(since(timer));

        QFile::remove(copyFile);
        timer.restart();
        blockCopy(photo, copyFile);
        blocks.push_back(since(timer));

        // The XMP route has no fixed pause of its own; only exiftool runs are followed by one.
        timer.restart();
        const qs::ExifWriteResult result = qs::updateexiftooldatenonstore(xmpFile, date, 1);
        xmp.push_back(since(timer));
        if (!result.written() || result.route != qs::ExifRoute::Xmp || result.fallbackRun) {
            std::fprintf(stderr, "the XMP route did not write: %s\n", qPrintable(result.detail));
            return 1;
        }

        // The read-back on its own: one command of the same kept exiftool.
        timer.restart();
        const auto values = qs::imagedestination::shownValues(xmpFile, readBack);
        back.push_back(since(timer));
        if (values.value(QStringLiteral("ExifIFD:DateTimeOriginal")) != date) {
            std::fprintf(stderr, "the read-back did not find the date\n");
            return 1;
        }

        {
            using namespace qs::imagedestination;
            timer.restart();
            {
                const auto lock = qs::xmpfiles::exclusive();
                qs::xmpfiles::File file(stepsFile);
                qs::xmpfiles::Packet packet;
                file.getXmp(packet);
            }
            packetRead.push_back(since(timer));
            timer.restart();
            const qs::datetags::Held held = qs::datetags::read(stepsFile);
            datesRead.push_back(since(timer));
            const qs::ZonedDate zoned = qs::sqldatetodate(date).zoned();
            QList<Change> changes;
            for (const QString& tag : readBack)
                changes << Change{tag, date};
            changes = qs::datetags::merged(changes, qs::datetags::heldChanges(held, zoned)) +
                      qs::datetags::keptStamps(held);
            TemporaryCopy temporary(stepsFile, QStringLiteral("ptemp1"));
            timer.restart();
            temporary.write(changes);
            toolCopy.push_back(since(timer));
            QStringList dates;
            for (const Change& change : changes)
                if (isDate(change) && !change.value.isEmpty())
                    dates << change.tag;
            timer.restart();
            if (!shownJpegDates(temporary.path(), dates)) {
                std::fprintf(stderr, "the copy's dates cannot be read in process\n");
                return 1;
            }
            inProcessBack.push_back(since(timer));
            timer.restart();
            temporary.replaceMediaFile();
            replace.push_back(since(timer));
        }

        // The same write in the folder of 5,000 files, swept once (its first write did), and
        // swept at every write, as before; and alone in its folder.
        const auto timedWrite = [&](const QString& path) {
            QElapsedTimer write;
            write.start();
            if (!qs::updateexiftooldatenonstore(path, date, 1).written())
                std::fprintf(stderr, "a write failed\n");
            return since(write);
        };
        if (round == 0)
            timedWrite(crowdedFile); // the round's first write sweeps the folder
        crowdedOnce.push_back(timedWrite(crowdedFile));
        qs::imagedestination::startSweepRound();
        crowdedEvery.push_back(timedWrite(crowdedFile));
        alone.push_back(timedWrite(xmpFile));

        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        process.start(tool, {QStringLiteral("-alldates=") + date,
                             QStringLiteral("-overwrite_original_in_place"), toolFile});
        process.waitForFinished(-1);
        exiftool.push_back(since(timer));
        if (process.exitCode() != 0) {
            std::fprintf(stderr, "exiftool failed\n");
            return 1;
        }
    }

    removal.finish();
    qs::keptexiftool::endAll();
    const double copyMs = median(copy), blockMs = median(blocks), xmpMs = median(xmp),
                 backMs = median(back), toolMs = median(exiftool);
    std::printf("photo: %s, %lld bytes, %d rounds (medians)\n", qPrintable(photo),
                static_cast<long long>(QFile(photo).size()), rounds);
    std::printf("plain copy (std::filesystem::copy_file)   %8.2f ms\n", copyMs);
    std::printf("block copy (64 KB reads and writes)       %8.2f ms\n", blockMs);
    std::printf("XMP route (updateexiftooldatenonstore)    %8.2f ms  %.2f x the plain copy, "
                "%.2f x the block copy (goal: at most 2 x the copy)\n",
                xmpMs, xmpMs / copyMs, xmpMs / blockMs);
    std::printf("  its steps: the toolkit's packet read %.2f ms, exiftool's read of the date tags "
                "%.2f ms, exiftool's copy (its writeback started meanwhile) %.2f ms, the copy's "
                "dates read back in process %.2f ms, flush, exchange and folder flush %.2f ms "
                "(the old file freed on the removal's thread)\n",
                median(packetRead), median(datesRead), median(toolCopy), median(inProcessBack),
                median(replace));
    std::printf("  the same read-back by exiftool          %8.2f ms  (one kept exiftool command)\n",
                backMs);
    std::printf("write in a folder of 5,000 files, swept once a round %8.2f ms\n",
                median(crowdedOnce));
    std::printf("write in a folder of 5,000 files, swept at every write %8.2f ms\n",
                median(crowdedEvery));
    std::printf("write alone in its folder (the same round)   %8.2f ms  (swept once: %+.2f ms a "
                "write; at every write: %+.2f ms)\n",
                median(alone), median(crowdedOnce) - median(alone),
                median(crowdedEvery) - median(alone));
    std::printf("exiftool -alldates -overwrite_original_in_place  %8.2f ms  %.1f x the XMP route "
                "(goal: at least 10 x)\n",
                toolMs, toolMs / xmpMs);
    return 0;
}
