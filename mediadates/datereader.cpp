#include "mediadates/datereader.h"

#include "mediadates/datetexts.h"
#include "platform/childprocess.h"
#include "platform/filetimes.h"
#include "platform/imagedestination.h"
#include "platform/imagesource.h"
#include "platform/keptexiftool.h"
#include "platform/places.h"

#include <QFileInfo>
#include <atomic>
#include <ctime>

namespace qs {

namespace {
std::atomic<long long> toolReadTimeoutMs{kToolReadTimeout.count()};
std::atomic<bool> keptReads{true};

// 1904-01-01 00:00:00 UTC, where QuickTime's dates count from.
constexpr std::time_t kQuickTimeZero = -2082844800;

const QString kGood = QStringLiteral("good");
const QString kBad = QStringLiteral("bad");

bool isGpr(const QString& path) {
    return path.endsWith(QStringLiteral(".GPR"), Qt::CaseInsensitive);
}

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

// The embedded date through the image-properties reader: the capture date, Exif
// DateTimeOriginal, and DateTimeDigitized when that holds no date. Phones are known to fill
// DateTimeDigitized with a fixed junk date beside a true DateTimeOriginal.
void readImageProperties(const QString& path, filedates& dates) {
    dates.exiftest = kBad;
    if (isGpr(path))
        return;
    const imagesource::ExifDateTexts texts = imagesource::exifDateTexts(path);
    for (const std::optional<QString>& text : {texts.original, texts.digitized}) {
        if (!text)
            continue;
        try {
            dates.exifdate = sqldatetodate(*text);
            dates.exiftest = kGood;
            return;
        } catch (const DateTextError&) {
            dates.exifdate = dates.creationdate;
        }
    }
}

// The embedded date through exiftool.
void readWithTool(const QString& path, const QString& kind, filedates& dates) {
    dates.exifdate = dates.creationdate;
    dates.exiftest = kBad;
    const QString tool = places::exiftoolPath();
    if (!QFileInfo(tool).isFile())
        return;
    const bool gpr = kind == QStringLiteral("pic") && isGpr(path);
    const QString tag = gpr ? QStringLiteral("DateTimeOriginal") : QStringLiteral("CreateDate");
    QStringList arguments{places::pathArgument(path), u'-' + tag, QStringLiteral("-a"),
                          QStringLiteral("-S")};
    // QuickTime stores its dates in UTC; exiftool shows them in local time only when told.
    if (kind == QStringLiteral("mov"))
        arguments << imagedestination::kQuickTimeUtc;
    QString text;
    // The thread's kept exiftool answers in milliseconds; one that cannot answer (it could not
    // start, died or hung) gives way to a run of its own, whose output is the same.
    const auto kept = keptReads.load()
                          ? keptexiftool::execute(tool, arguments, int(toolReadTimeoutMs.load()))
                          : keptexiftool::Reply{};
    if (kept.answered) {
        text = QString::fromUtf8(kept.output);
    } else {
        const auto run = childprocess::runReader(tool, arguments, int(toolReadTimeoutMs.load()));
        if (run.started && !run.timedOut)
            text = QString::fromUtf8(run.output);
    }
    const QString prefix = tag + QStringLiteral(": ");
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0)
        text.remove(at, prefix.size());
    if (kind == QStringLiteral("pic") && text.trimmed().isEmpty())
        return;
    if (!matchesexifpattern(text))
        return;
    try {
        const DateValue found = sqldatetodate(text);
        // A QuickTime date of 0 means none; read as UTC it is the format's first moment.
        if (kind == QStringLiteral("mov") && found == DateValue::fromTime(kQuickTimeZero))
            return;
        dates.exifdate = found;
        dates.exiftest = kGood;
    } catch (const DateTextError&) {
        dates.exifdate = dates.creationdate;
    }
}
} // namespace

void setkepttoolreads(bool kept) {
    keptReads = kept;
}

void settoolreadtimeout(std::chrono::milliseconds timeout) {
    toolReadTimeoutMs = timeout.count() > 0 ? timeout.count() : kToolReadTimeout.count();
}

filedates getfiledate(const QString& path, const QString& kind) {
    const DateValue start = DateValue::now();
    filedates dates;
    if (!exists(path)) {
        dates.exiftest = kBad;
        dates.creationdate = dates.modificationdate = dates.exifdate = start;
        return dates;
    }
    const auto created = filetimes::creationTime(path);
    dates.creationdate = created ? DateValue::fromTime(*created) : start;
    const auto modified = filetimes::modificationTime(path);
    dates.modificationdate = modified ? DateValue::fromTime(*modified) : dates.creationdate;
    dates.exifdate = dates.creationdate;
    dates.exiftest = kBad;
    // Only a regular file is read: exiftool and the image readers would wait for ever on a
    // named pipe.
    if (!imagesource::isRegularFile(path))
        return dates;
    if (kind == QStringLiteral("pic")) {
        readImageProperties(path, dates);
        if (dates.exiftest == kBad)
            readWithTool(path, kind, dates);
    } else if (kind == QStringLiteral("mov")) {
        readWithTool(path, kind, dates);
    }
    return dates;
}

} // namespace qs
