#include "mediadates/exifwriter.h"

#include "mediadates/datetags.h"
#include "mediadates/datetexts.h"
#include "mediadates/mediacheck.h"
#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/imagedestination.h"
#include "platform/names.h"
#include "platform/pause.h"
#include "platform/places.h"
#include "platform/xmpfiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {
const QStringList kXmpExtensions{QStringLiteral(".JPG"), QStringLiteral(".JPEG"),
                                 QStringLiteral(".DNG"), QStringLiteral(".JFIF"),
                                 QStringLiteral(".JPE")};
const QStringList kImageCopyExtensions{QStringLiteral(".HEIC"), QStringLiteral(".HEIF"),
                                       QStringLiteral(".HIF"), QStringLiteral(".AVIF")};
const QStringList kVideoListExtensions{QStringLiteral(".MOV"), QStringLiteral(".MOOV"),
                                       QStringLiteral(".M4V"), QStringLiteral(".MP4"),
                                       QStringLiteral(".QT"),  QStringLiteral(".MQV")};
// The videos among these (AVI and the 3GPP family) take the photo list too.
const QStringList kPhotoListExtensions{
    QStringLiteral(".CR2"),  QStringLiteral(".AVI"),  QStringLiteral(".3GP"),
    QStringLiteral(".3GPP"), QStringLiteral(".SR2"),  QStringLiteral(".ARW"),
    QStringLiteral(".CR3"),  QStringLiteral(".JP2"),  QStringLiteral(".JPX"),
    QStringLiteral(".PEF"),  QStringLiteral(".JXL"),  QStringLiteral(".PNG"),
    QStringLiteral(".TIFF"), QStringLiteral(".TIF"),  QStringLiteral(".MEF"),
    QStringLiteral(".RAF"),  QStringLiteral(".RW2"),  QStringLiteral(".SRW"),
    QStringLiteral(".GPR"),  QStringLiteral(".MRW"),  QStringLiteral(".NRW"),
    QStringLiteral(".3G2"),  QStringLiteral(".3GP2"), QStringLiteral(".ORF"),
    QStringLiteral(".NEF")};

// The files among these that are built as QuickTime files (movie header, tracks and media with
// their own dates in UTC): their dates go to exiftool with their offset, as the video list's.
const QStringList kQuickTimePhotoListExtensions{QStringLiteral(".3GP"), QStringLiteral(".3GPP"),
                                                QStringLiteral(".3G2"), QStringLiteral(".3GP2"),
                                                QStringLiteral(".CR3")};

const QString kGone = QStringLiteral("There is no file at this path.");

// The dates that the XMP route's own list sets: the four XMP dates and their counterparts in
// the Exif block.
const QStringList kXmpRouteDates{QStringLiteral("XMP-exif:DateTimeOriginal"),
                                 QStringLiteral("XMP-exif:DateTimeDigitized"),
                                 QStringLiteral("XMP-tiff:DateTime"),
                                 QStringLiteral("XMP-photoshop:DateCreated"),
                                 QStringLiteral("ExifIFD:DateTimeOriginal"),
                                 QStringLiteral("ExifIFD:CreateDate"),
                                 QStringLiteral("IFD0:ModifyDate")};
// The image-copy route's five dates. A HEIF file has no IPTC block: IPTC's Date Created goes to
// the IPTC Core schema's photoshop:DateCreated, Digital Creation Date to xmp:CreateDate.
const QStringList kImageCopyDates{
    QStringLiteral("IFD0:ModifyDate"), QStringLiteral("XMP-photoshop:DateCreated"),
    QStringLiteral("XMP-xmp:CreateDate"), QStringLiteral("ExifIFD:CreateDate"),
    QStringLiteral("ExifIFD:DateTimeOriginal")};

using imagedestination::kQuickTimeUtc;

// A QuickTime date is a 32-bit count of seconds from 1904-01-01 UTC, which ends at
// 2040-02-06 06:28:15 UTC. Readers disagree on counts before 1970 (ffprobe reads 1969-07-20 as
// 2035, exiftool without QuickTimeUTC takes such a count for one from 1970) and exiftool reads
// 1970-01-01 00:00:00 as no date, so only the moments in between are written.
constexpr std::time_t kFirstQuickTimeMoment = 1;
constexpr std::time_t kLastQuickTimeMoment = 2212122495;

// The photo list; date is the EXIF date text, with its offset for a QuickTime-based file.
QStringList photoArguments(const QString& path, const QString& date) {
    return {places::pathArgument(path), QStringLiteral("-alldates=") + date,
            QStringLiteral("-overwrite_original_in_place"), QStringLiteral("-m")};
}

// The video list; date carries its offset. The quote after each "=" is part of the argument.
QStringList videoArguments(const QString& path, const QString& date) {
    QStringList arguments{places::pathArgument(path)};
    for (const char* tag :
         {"-alldates='", "-quicktime:CreateDate='", "-quicktime:ModifyDate='",
          "-quicktime:TrackCreateDate='", "-mediaCreateDate='", "-mediamodifyDate='",
          "-CreateDate='", "-modifyDate='", "-quicktime:TrackModifyDate='",
          "-quicktime:MediaCreateDate='", "-quicktime:MediaModifyDate='", "-xmp:CreateDate='",
          "-xmp:ModifyDate='"})
        arguments << QString::fromLatin1(tag) + date;
    arguments << kQuickTimeUtc << QStringLiteral("-overwrite_original_in_place")
              << QStringLiteral("-m");
    return arguments;
}

// A list with the changes of the file's own date tags after its own assignments, which they
// override where both name a tag; a QuickTime-based file's dates are read as UTC.
QStringList withChanges(QStringList arguments, const QList<imagedestination::Change>& changes,
                        bool quickTime) {
    QStringList added;
    for (const imagedestination::Change& change : changes)
        added << imagedestination::toolAssignment(change);
    if (quickTime && !arguments.contains(kQuickTimeUtc.at(1)))
        added << kQuickTimeUtc;
    const qsizetype tail = arguments.indexOf(QStringLiteral("-overwrite_original_in_place"));
    return arguments.mid(0, tail) + added + arguments.mid(tail);
}

// Why a date at the moment cannot go into the QuickTime file at path; empty when it can.
QString quickTimeRefusal(const QString& path, std::time_t moment) {
    if (moment >= kFirstQuickTimeMoment && moment <= kLastQuickTimeMoment)
        return QString();
    return QStringLiteral("%1 files hold dates only from 1970-01-01 to 2040-02-06 (UTC); the file "
                          "was left as it was.")
        .arg(QFileInfo(path).suffix().toUpper());
}

// One exiftool run of its own, waited for to its end, then the fixed pause.
imagedestination::ToolReport runToolOnce(const QStringList& arguments) {
    const auto run = childprocess::runWriterReporting(places::exiftoolPath(), arguments);
    if (!run.started)
        throw Error(QStringLiteral("exiftool could not be started."));
    pauseSeconds(kAfterToolPauseSeconds);
    imagedestination::ToolReport report;
    report.ran = true;
    report.output = run.output;
    return report;
}

// The type named when exiftool says that it cannot write files of a type at all ("Can't write
// RIFF files", without an "Error" in front); empty otherwise.
QString unwritableType(const imagedestination::ToolReport& report) {
    static const QRegularExpression cannot(QStringLiteral("^Can't write (\\S+) files$"));
    for (const QString& line : QString::fromUtf8(report.output).split(u'\n')) {
        const auto match = cannot.match(line.trimmed());
        if (match.hasMatch())
            return match.captured(1);
    }
    return QString();
}

// What exiftool said when it did not do what was asked.
QString toolFailure(const imagedestination::ToolReport& report) {
    QString text = QStringLiteral("exiftool could not write the date.");
    if (report.count("unchanged") > 0)
        text = QStringLiteral("exiftool left the file unchanged.");
    const QString messages = report.messages();
    return messages.isEmpty() ? text : text + u' ' + messages;
}

} // namespace

QString unwritable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    int error = 0;
    if (::stat(native.constData(), &info) != 0)
        error = errno;
    else if (::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0)
        error = errno;
    else if ((info.st_mode & 0222) == 0)
        error = EACCES;
    if (error != 0)
        return QStringLiteral("The file cannot be written: %1").arg(systemMessage(error));
    if (info.st_nlink > 1)
        return imagedestination::hardLinksReason(info.st_nlink);
    return QString();
}

namespace {

// The system's argument lists rewrite the file in place, which a kill can leave half
// written: here exiftool writes a complete copy instead, which one rename puts in place.
QStringList writingACopy(QStringList arguments, const QString& copy) {
    const qsizetype at = arguments.indexOf(QStringLiteral("-overwrite_original_in_place"));
    arguments[at] = QStringLiteral("-o");
    arguments.insert(at + 1, places::pathArgument(copy));
    return arguments;
}

// One exiftool run of an argument list (made for the file at target) writing a copy, then
// the media check of the copy, which replaces the file only when it decodes. The result
// says what happened; the file is otherwise as it was.
WriteResult writeWithTool(const QString& target, qint64 worker,
                          const std::function<QStringList(const QString&)>& arguments) {
    try {
        imagedestination::TemporaryCopy copy(target,
                                             QStringLiteral("ptemp") + QString::number(worker));
        auto report = runToolOnce(writingACopy(arguments(target), copy.path()));
        if (!QFileInfo(target).isFile())
            return WriteResult::failed(kGone);
        if (const QString type = unwritableType(report); !type.isEmpty())
            return WriteResult::skipped(
                QStringLiteral("exiftool cannot write %1 files (\"Can't write %2 files\"), so "
                               "their embedded date is not written.")
                    .arg(QFileInfo(target).suffix().toUpper(), type));
        if (report.count("created") != 1 || !QFileInfo(copy.path()).isFile()) {
            // exiftool does not name the system's reason when the disk is full.
            if (copy.diskFull())
                report.output += "Error: " + systemMessage(ENOSPC).toUtf8() + '\n';
            return WriteResult::failed(toolFailure(report));
        }
        bool good = false;
        try {
            good = ispicgood(copy.path(), imagesource::Decode::Full);
        } catch (const Error&) {
        }
        if (!good)
            return WriteResult::failed(QStringLiteral(
                "exiftool made a copy that does not decode; the file was left as it was."));
        copy.replaceMediaFile();
    } catch (const Error& error) {
        return WriteResult::failed(error.message() +
                                   QStringLiteral(" The file was left as it was."));
    }
    return WriteResult::wrote();
}

// exiftool's photo list instead of a route that failed, with the changes of the file's own
// date tags (held, when the route read them already).
ExifWriteResult fallbackRun(const QString& path, const ZonedDate& date, qint64 worker,
                            ExifRoute route, const QString& why,
                            std::optional<datetags::Held> held = std::nullopt) {
    ExifWriteResult result;
    result.route = route;
    result.fallbackRun = true;
    const QString target = imagedestination::writeTarget(path);
    if (!held)
        held = datetags::read(target);
    const QList<imagedestination::Change> changes =
        datetags::heldChanges(*held, date) + datetags::keptStamps(*held);
    const WriteResult written = writeWithTool(target, worker, [&](const QString& file) {
        return withChanges(photoArguments(file, datetags::exifText(date)), changes, false);
    });
    result.outcome = written.outcome;
    result.detail =
        why + u' ' +
        (written.written() ? QStringLiteral("exiftool wrote the date instead.") : written.detail);
    return result;
}

// How a copy with the changes went.
enum class CopyOutcome {
    Replaced,   // the copy holds every change and has taken the file's place
    NotMade,    // exiftool made no complete copy
    Incomplete, // the copy lacks some of the changed dates and was not put in place
};

// The dates among the changes that the copy does not hold as they were given, by exiftool's
// tag names: one read of the copy, so that a copy that exiftool made while it skipped part of
// the file (over a warning, say) never replaces the photo. A tag taken out is not looked for.
// A JPEG's dates are read in this process, as exiftool shows them, where exiv2 reads them from
// the same blocks; any other copy is read by exiftool.
QStringList missingDates(const QString& copy, const QList<imagedestination::Change>& changes) {
    QStringList tags;
    for (const imagedestination::Change& change : changes)
        if (imagedestination::isDate(change) && !change.value.isEmpty() &&
            !tags.contains(change.tag))
            tags << change.tag;
    std::optional<QMap<QString, QString>> read = imagedestination::shownJpegDates(copy, tags);
    const QMap<QString, QString> values =
        read ? *std::move(read) : imagedestination::shownValues(copy, tags);
    QStringList missing;
    for (const imagedestination::Change& change : changes) {
        if (imagedestination::isDate(change) && !change.value.isEmpty() &&
            !missing.contains(change.tag) && values.value(change.tag) != change.value)
            missing << change.tag;
    }
    return missing;
}

// Makes the copy with the changes and puts it in the file's place when it holds every changed
// date. Otherwise result says why and the file is as it was.
CopyOutcome writeCopy(const QString& target, qint64 worker,
                      const QList<imagedestination::Change>& changes, ExifWriteResult& result) {
    imagedestination::TemporaryCopy copy(target, QStringLiteral("ptemp") + QString::number(worker));
    const auto messages = [&] {
        const QString text = copy.report().messages();
        return text.isEmpty() ? text : u' ' + text;
    };
    if (!copy.write(changes)) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = QStringLiteral("No copy with the new date could be made; the file was "
                                       "left as it was.") +
                        messages();
        return CopyOutcome::NotMade;
    }
    const QStringList missing = missingDates(copy.path(), changes);
    if (!missing.isEmpty()) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = QStringLiteral("exiftool could not write %1; the file was left as it was.")
                            .arg(missing.join(QStringLiteral(", "))) +
                        messages();
        return CopyOutcome::Incomplete;
    }
    copy.replaceMediaFile();
    result.outcome = WriteResult::Outcome::Written;
    return CopyOutcome::Replaced;
}

// The route's own dates in Exif form, then every other date tag that the file holds, each in
// its own form, and the stamps kept.
QList<imagedestination::Change> routeChanges(const QStringList& own, const datetags::Held& held,
                                             const ZonedDate& date,
                                             QList<imagedestination::Change> more = {}) {
    QList<imagedestination::Change> changes;
    for (const QString& tag : own)
        changes << imagedestination::Change{tag, datetags::exifText(date)};
    return datetags::merged(changes + more, datetags::heldChanges(held, date)) +
           datetags::keptStamps(held);
}

// The XMP route's dates, and the IPTC block's date and time when the file has that block.
QList<imagedestination::Change> xmpChanges(const datetags::Held& held, const ZonedDate& date) {
    QList<imagedestination::Change> iptc;
    if (held.iptc)
        iptc << datetags::iptcDate(QStringLiteral("IPTC:DateCreated"), date)
             << datetags::iptcTime(QStringLiteral("IPTC:TimeCreated"), date);
    return routeChanges(kXmpRouteDates, held, date, iptc);
}

ExifWriteResult xmpRoute(const QString& path, const ZonedDate& date, qint64 worker) {
    ExifWriteResult result;
    result.route = ExifRoute::Xmp;
    const QString target = imagedestination::writeTarget(path);
    result.detail = unwritable(target);
    if (!result.detail.isEmpty()) {
        result.outcome = WriteResult::Outcome::Failed;
        return result;
    }
    // The toolkit decides whether the file has a packet (it counts the Exif and IPTC blocks
    // that it imports on reading); exiftool writes the dates, since the toolkit's own writing
    // would change other tags as well: it reconciles the packet with the file's other blocks
    // and adds properties that the packet never had.
    bool found = false;
    try {
        const auto lock = xmpfiles::exclusive();
        xmpfiles::File file(target);
        xmpfiles::Packet packet;
        found = file.getXmp(packet);
    } catch (const Error& error) {
        return fallbackRun(path, date, worker, ExifRoute::Xmp, error.message());
    }
    if (!found) {
        result.outcome = WriteResult::Outcome::Skipped;
        result.detail = QStringLiteral(
            "The XMP toolkit finds no metadata in some photos, so their embedded date is not "
            "written.");
        return result;
    }
    const datetags::Held held = datetags::read(target);
    try {
        // A copy that exiftool cannot make is the toolkit's failing write: exiftool's own
        // list rewrites the dates instead.
        if (writeCopy(target, worker, xmpChanges(held, date), result) == CopyOutcome::NotMade)
            return fallbackRun(path, date, worker, ExifRoute::Xmp, result.detail, held);
    } catch (const Error& error) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = error.message() + QStringLiteral(" The file was left as it was.");
    }
    return result;
}

ExifWriteResult imageCopyRoute(const QString& path, const ZonedDate& date, qint64 worker) {
    ExifWriteResult result;
    result.route = ExifRoute::ImageCopy;
    const QString target = imagedestination::writeTarget(path);
    result.detail = unwritable(target);
    if (!result.detail.isEmpty()) {
        result.outcome = WriteResult::Outcome::Failed;
        return result;
    }
    const datetags::Held held = datetags::read(target);
    try {
        writeCopy(target, worker, routeChanges(kImageCopyDates, held, date), result);
    } catch (const Error& error) {
        return fallbackRun(path, date, worker, ExifRoute::ImageCopy, error.message(), held);
    }
    return result;
}

ExifWriteResult toolRoute(const QString& path, std::time_t moment, const ZonedDate& date,
                          qint64 worker) {
    ExifWriteResult result;
    const bool video = endsWithAny(path, kVideoListExtensions);
    result.route = video ? ExifRoute::ToolVideo : ExifRoute::ToolPhoto;
    const QString target = imagedestination::writeTarget(path);
    result.detail = unwritable(target);
    if (!result.detail.isEmpty()) {
        result.outcome = WriteResult::Outcome::Failed;
        return result;
    }
    const bool quickTime = video || endsWithAny(path, kQuickTimePhotoListExtensions);
    if (quickTime) {
        result.detail = quickTimeRefusal(path, moment);
        if (!result.detail.isEmpty()) {
            result.outcome = WriteResult::Outcome::Failed;
            return result;
        }
    }
    const datetags::Held held = datetags::read(target);
    const QList<imagedestination::Change> changes =
        datetags::heldChanges(held, date) + datetags::keptStamps(held);
    // QuickTime dates are UTC: they go with their offset, so that exiftool converts nothing
    // itself (its own conversion moves a time in a gap by the gap's length and gets zones
    // with half an hour of summer time wrong).
    const QString listDate = quickTime ? datetags::zonedText(date) : datetags::exifText(date);
    const WriteResult written = writeWithTool(target, worker, [&](const QString& file) {
        return withChanges(video ? videoArguments(file, listDate) : photoArguments(file, listDate),
                           changes, quickTime);
    });
    result.outcome = written.outcome;
    result.detail = written.detail;
    return result;
}

// The route that writes the file at path, chosen by the end of its name; None, with the
// reason in why, when nothing is written. The support folder is made first.
ExifRoute routeFor(const QString& path, QString& why) {
    places::supportFolder();
    if (!QFileInfo(places::exiftoolPath()).isFile()) {
        why = QStringLiteral("exiftool is missing, so no embedded date is written.");
        return ExifRoute::None;
    }
    // A folder is not a media file: exiftool would rewrite every file inside it.
    if (!QFileInfo(path).isFile()) {
        why = kGone;
        return ExifRoute::None;
    }
    if (endsWithAny(path, kXmpExtensions))
        return ExifRoute::Xmp;
    if (endsWithAny(path, kImageCopyExtensions))
        return ExifRoute::ImageCopy;
    if (endsWithAny(path, kVideoListExtensions))
        return ExifRoute::ToolVideo;
    if (endsWithAny(path, kPhotoListExtensions))
        return ExifRoute::ToolPhoto;
    const QString type = QFileInfo(path).suffix().toUpper();
    why = type.isEmpty()
              ? QStringLiteral("The embedded date of files without an extension is not written.")
              : QStringLiteral("The embedded date of %1 files is not written.").arg(type);
    return ExifRoute::None;
}
} // namespace

ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date,
                                           qint64 worker) {
    ExifWriteResult result;
    const ExifRoute route = routeFor(path, result.detail);
    if (route == ExifRoute::None)
        return result;
    // Every tag gets the moment of the date: a time in a gap of the local clock is the first
    // moment after it, in the tags as in the file dates.
    DateValue value;
    try {
        value = sqldatetodate(date);
    } catch (const DateTextError&) {
        result.route = route;
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = QStringLiteral("\"%1\" is no date; the file was left as it was.").arg(date);
        return result;
    }
    const ZonedDate zoned = value.zoned();
    switch (route) {
    case ExifRoute::Xmp:
        return xmpRoute(path, zoned, worker);
    case ExifRoute::ImageCopy:
        return imageCopyRoute(path, zoned, worker);
    case ExifRoute::ToolPhoto:
    case ExifRoute::ToolVideo:
        return toolRoute(path, value.toTime(), zoned, worker);
    case ExifRoute::None:
        break;
    }
    return result;
}

void startengine() {
    places::supportFolder();
    const QString tool = places::exiftoolPath();
    if (!QFileInfo(tool).isFile())
        return;
    if (!childprocess::startDetached(tool, {QStringLiteral("-fast2"), QStringLiteral("-ver")}))
        throw Error(QStringLiteral("exiftool could not be started."));
}

} // namespace qs
