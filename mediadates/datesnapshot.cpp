#include "mediadates/datesnapshot.h"

#include "mediadates/datereader.h"
#include "mediadates/exifwriter.h"
#include "mediadates/mediacheck.h"
#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/imagedestination.h"
#include "platform/keptexiftool.h"
#include "platform/places.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

namespace qs {

namespace {

// QuickTime stores its dates in UTC: read and written as local time with their offset, a
// video date means the same moment whatever the zone is when it is put back.
using imagedestination::kQuickTimeUtc;

// The groups that are not the file's metadata: the file system's dates (a revert sets those
// apart), exiftool's derived tags and its own messages.
const QStringList kNotMetadata{QStringLiteral("System"), QStringLiteral("File"),
                               QStringLiteral("Composite"), QStringLiteral("ExifTool")};

const QString kIptcBlock = QStringLiteral("IPTC:IPTC");
const QString kIptcDigest = QString::fromLatin1(imagedestination::kIptcDigest);
const QString kXmpToolkit = QString::fromLatin1(imagedestination::kXmpToolkit);

QString jsonText(const QJsonValue& value) {
    return value.toVariant().toString();
}

// A binary value of exiftool's JSON output: "base64:" and the bytes so encoded, or the bytes
// themselves when they are text.
QByteArray binaryValue(const QJsonValue& value) {
    const QString text = value.toString();
    if (text.startsWith(QStringLiteral("base64:")))
        return QByteArray::fromBase64(text.mid(7).toLatin1());
    return text.toUtf8();
}

// The snapshot of the file at path as it is now; none, with why, when exiftool cannot read it.
std::optional<DateSnapshot> readSnapshot(const QString& path, QString& why) {
    const QString tool = places::exiftoolPath();
    QStringList arguments{QStringLiteral("-j"),    QStringLiteral("-a"),
                          QStringLiteral("-G1"),   QStringLiteral("-n"),
                          QStringLiteral("-b"),    QStringLiteral("-time:all"),
                          QStringLiteral("-IPTC"), u'-' + kIptcDigest,
                          u'-' + kXmpToolkit,      QStringLiteral("-ExifTool:Error")};
    arguments << kQuickTimeUtc << places::pathArgument(path);
    const int timeout = int(kToolReadTimeout.count());
    QByteArray output;
    const keptexiftool::Reply kept = keptexiftool::execute(tool, arguments, timeout);
    if (kept.answered) {
        output = kept.output;
    } else {
        const childprocess::Result run = childprocess::runReader(tool, arguments, timeout);
        if (!run.started || run.timedOut) {
            why = run.started ? QStringLiteral("exiftool took too long to read the file.")
                              : QStringLiteral("exiftool could not be started.");
            return std::nullopt;
        }
        output = run.output;
    }
    const QJsonObject found = QJsonDocument::fromJson(output).array().at(0).toObject();
    const QString error = jsonText(found.value(QStringLiteral("ExifTool:Error")));
    if (found.isEmpty() || !error.isEmpty()) {
        why = error.isEmpty() ? QStringLiteral("exiftool could not read the file.")
                              : QStringLiteral("exiftool could not read the file: ") + error;
        return std::nullopt;
    }
    DateSnapshot snapshot;
    for (auto it = found.begin(); it != found.end(); ++it) {
        const QString key = it.key();
        if (key == kIptcBlock)
            snapshot.iptc = binaryValue(it.value());
        else if (key == kIptcDigest)
            snapshot.iptcDigest = jsonText(it.value());
        else if (key == kXmpToolkit)
            snapshot.xmpToolkit = jsonText(it.value());
        else if (key.contains(u':') && !kNotMetadata.contains(key.section(u':', 0, 0)))
            snapshot.tags.insert(key, it.value());
    }
    return snapshot;
}

// What exiftool said about a write that it did not make: its errors and warnings, or, when it
// named none of them as such ("Can't write RIFF files"), every line but its counts.
QString toolWords(const imagedestination::ToolReport& report) {
    const QString messages = report.messages();
    if (!messages.isEmpty())
        return messages;
    static const QRegularExpression count(QStringLiteral("^\\d+ (image files|directories) "));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(report.output).split(u'\n', Qt::SkipEmptyParts))
        if (!count.match(line.trimmed()).hasMatch())
            lines << line.trimmed();
    return lines.join(u' ');
}

// The datasets of an IPTC block (IIM) other than those that a date write changes: the date and
// time datasets of the envelope and application records, and the record versions that
// exiftool adds with a record. Nothing when the block does not parse.
std::optional<QList<QByteArray>> datasetsBesideDates(const QByteArray& block) {
    static const QSet<int> dated{0x100, 0x146, 0x150, 0x200, 0x21E, 0x223, 0x225,
                                 0x226, 0x22F, 0x237, 0x23C, 0x23E, 0x23F};
    const auto byte = [&](qsizetype at) { return quint8(block.at(at)); };
    QList<QByteArray> kept;
    qsizetype at = 0;
    // Whatever follows the last dataset is padding.
    while (at < block.size() && byte(at) == 0x1C) {
        if (block.size() - at < 5)
            return std::nullopt;
        qsizetype header = 5;
        quint64 length = quint64(byte(at + 3)) << 8 | byte(at + 4);
        if (length & 0x8000) {
            // An extended dataset: the low bits count the bytes of its length.
            const qsizetype count = qsizetype(length & 0x7FFF);
            if (count > 4 || block.size() - at - header < count)
                return std::nullopt;
            length = 0;
            for (qsizetype i = 0; i < count; ++i)
                length = length << 8 | byte(at + header + i);
            header += count;
        }
        if (length > quint64(block.size() - at - header))
            return std::nullopt;
        const qsizetype end = at + header + qsizetype(length);
        if (!dated.contains(byte(at + 1) << 8 | byte(at + 2)))
            kept << block.mid(at, end - at);
        at = end;
    }
    return kept;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// exiftool's arguments that turn the file, holding now, back into the snapshot, written as a
// copy to copy; the snapshot's tags and block go through files in carrier. The IPTC block goes
// back whole only with wholeIptc; otherwise its dates go back one by one with the other tags.
QStringList restoreArguments(const DateSnapshot& snapshot, const DateSnapshot& now, bool wholeIptc,
                             const QTemporaryDir& carrier, const QString& target,
                             const QString& copy) {
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("-n"),
                          QStringLiteral("-json=") +
                              carrier.filePath(QStringLiteral("dates.json"))};
    arguments << kQuickTimeUtc;
    for (auto it = now.tags.begin(); it != now.tags.end(); ++it)
        if (!snapshot.tags.contains(it.key()))
            arguments << u'-' + it.key() + u'=';
    if (wholeIptc) {
        if (!snapshot.iptc.isEmpty())
            arguments << QStringLiteral("-IPTC<=") + carrier.filePath(QStringLiteral("iptc.bin"));
        else if (!now.iptc.isEmpty())
            arguments << QStringLiteral("-IPTC:all=");
        if (!snapshot.iptcDigest.isEmpty() || !now.iptcDigest.isEmpty())
            arguments << u'-' + kIptcDigest + u'=' + snapshot.iptcDigest;
    }
    // Every write of the XMP packet stamps exiftool's own name in it.
    arguments << u'-' + kXmpToolkit + u'=' + snapshot.xmpToolkit;
    arguments << QStringLiteral("-o") << places::pathArgument(copy) << places::pathArgument(target);
    return arguments;
}

} // namespace

SnapshotResult takedatesnapshot(const QString& path) {
    SnapshotResult result;
    if (!QFileInfo(places::exiftoolPath()).isFile()) {
        result.why = QStringLiteral("exiftool is missing.");
        return result;
    }
    result.snapshot = readSnapshot(path, result.why);
    return result;
}

QStringList snapshotdifferences(const DateSnapshot& wanted, const DateSnapshot& found) {
    QSet<QString> keys;
    for (const QJsonObject* tags : {&wanted.tags, &found.tags})
        for (auto it = tags->begin(); it != tags->end(); ++it)
            keys.insert(it.key());
    QStringList differ;
    for (const QString& key : std::as_const(keys))
        if (wanted.tags.value(key) != found.tags.value(key))
            differ << key;
    if (wanted.iptc != found.iptc)
        differ << QStringLiteral("IPTC");
    if (wanted.iptcDigest != found.iptcDigest)
        differ << kIptcDigest;
    if (wanted.xmpToolkit != found.xmpToolkit)
        differ << kXmpToolkit;
    differ.sort();
    return differ;
}

RestoreResult restoredatesnapshot(const QString& path, const DateSnapshot& snapshot,
                                  qint64 worker) {
    RestoreResult result;
    const auto fail = [&](const QString& why) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = why;
        return result;
    };
    if (!QFileInfo(places::exiftoolPath()).isFile()) {
        result.outcome = WriteResult::Outcome::Skipped;
        result.detail = QStringLiteral("exiftool is missing, so no embedded date is put back.");
        return result;
    }
    const QString target = imagedestination::writeTarget(path);
    if (!QFileInfo(target).isFile())
        return fail(QStringLiteral("There is no file at this path."));
    if (const QString why = unwritable(target); !why.isEmpty())
        return fail(why);
    QString why;
    const std::optional<DateSnapshot> now = readSnapshot(target, why);
    if (!now)
        return fail(why + QStringLiteral(" The file was left as it was."));
    if (*now == snapshot) {
        result.outcome = WriteResult::Outcome::Written;
        return result;
    }
    const auto leftAsItWas = [&](const QString& what) {
        result.notPutBack = snapshotdifferences(snapshot, *now);
        return fail(what + QStringLiteral(" The file was left as it was."));
    };
    // The IPTC block goes back whole (a time without a zone has no other way back) unless
    // another program has changed more than its dates since (a caption, say): that edit stays,
    // and only the dates go back.
    const auto besideThen = datasetsBesideDates(snapshot.iptc);
    const auto besideNow = datasetsBesideDates(now->iptc);
    const bool wholeIptc = !besideThen || !besideNow || *besideThen == *besideNow;
    try {
        const QTemporaryDir carrier;
        QJsonObject tags = snapshot.tags;
        // One entry that applies to whichever file exiftool writes.
        tags.insert(QStringLiteral("SourceFile"), QStringLiteral("*"));
        if (!carrier.isValid() ||
            !writeFile(carrier.filePath(QStringLiteral("dates.json")),
                       QJsonDocument(QJsonArray{tags}).toJson()) ||
            (wholeIptc && !snapshot.iptc.isEmpty() &&
             !writeFile(carrier.filePath(QStringLiteral("iptc.bin")), snapshot.iptc)))
            return leftAsItWas(QStringLiteral("No temporary file could be written for exiftool."));

        imagedestination::TemporaryCopy copy(target,
                                             QStringLiteral("ptemp") + QString::number(worker));
        const imagedestination::ToolReport report = imagedestination::runTool(
            restoreArguments(snapshot, *now, wholeIptc, carrier, target, copy.path()));
        if (!report.ran)
            return leftAsItWas(QStringLiteral("exiftool could not be started."));
        if (report.count("created") != 1 || !QFileInfo(copy.path()).isFile()) {
            const QString words = toolWords(report);
            return leftAsItWas(QStringLiteral("exiftool could not write the file.") +
                               (words.isEmpty() ? QString() : u' ' + words));
        }
        // A copy that does not decode never replaces a file that does.
        if (!ispicgood(copy.path(), imagesource::Decode::Full) &&
            ispicgood(target, imagesource::Decode::Full))
            return leftAsItWas(QStringLiteral("exiftool made a copy that does not decode."));
        const std::optional<DateSnapshot> after = readSnapshot(copy.path(), why);
        if (!after)
            return leftAsItWas(QStringLiteral("The copy could not be read back: ") + why);
        copy.replaceMediaFile();
        result.outcome = WriteResult::Outcome::Written;
        DateSnapshot wanted = snapshot;
        if (!wholeIptc) {
            // The block keeps the other program's edit, and with it exiftool's new digest.
            wanted.iptc = after->iptc;
            wanted.iptcDigest = after->iptcDigest;
        }
        result.notPutBack = snapshotdifferences(wanted, *after);
    } catch (const Error& error) {
        return leftAsItWas(error.message());
    }
    return result;
}

} // namespace qs
