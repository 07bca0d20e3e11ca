#include "mediadates/exifwriter.h"

#include "mediadates/datetexts.h"
#include "mediadates/mediacheck.h"
#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/imagedestination.h"
#include "platform/jpegmetadata.h"
#include "platform/names.h"
#include "platform/pause.h"
#include "platform/places.h"
#include "platform/xmpfiles.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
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
// their own dates): "-time:all=" sets the track and media dates to zero there, so they are
// given the date as the video list gives it.
const QStringList kQuickTimePhotoListExtensions{QStringLiteral(".3GP"), QStringLiteral(".3GPP"),
                                                QStringLiteral(".3G2"), QStringLiteral(".3GP2"),
                                                QStringLiteral(".CR3")};

const QString kGone = QStringLiteral("There is no file at this path.");

// QuickTime stores its dates in UTC; exiftool converts from and to local time only when told,
// with the option and its value as two arguments.
const QStringList kQuickTimeUtc{QStringLiteral("-api"), QStringLiteral("QuickTimeUTC")};

// A QuickTime date is a 32-bit count of seconds from 1904-01-01 UTC, which ends at
// 2040-02-06 06:28:15 UTC. Readers disagree on counts before 1970 (ffprobe reads 1969-07-20 as
// 2035, exiftool without QuickTimeUTC takes such a count for one from 1970) and exiftool reads
// 1970-01-01 00:00:00 as no date, so only the moments in between are written.
constexpr std::time_t kFirstQuickTimeMoment = 1;
constexpr std::time_t kLastQuickTimeMoment = 2212122495;

QStringList photoArguments(const QString& path, const QString& date) {
    return {places::pathArgument(path), QStringLiteral("-time:all="),
            QStringLiteral("-alldates=") + date, QStringLiteral("-overwrite_original_in_place"),
            QStringLiteral("-m")};
}

// The photo list for a QuickTime-based file: the track and media dates after the others.
QStringList quickTimePhotoArguments(const QString& path, const QString& date) {
    QStringList arguments = photoArguments(path, date);
    const qsizetype tail = arguments.indexOf(QStringLiteral("-overwrite_original_in_place"));
    QStringList added;
    for (const char* tag : {"-quicktime:TrackCreateDate=", "-quicktime:TrackModifyDate=",
                            "-quicktime:MediaCreateDate=", "-quicktime:MediaModifyDate="})
        added << QString::fromLatin1(tag) + date;
    return arguments.mid(0, tail) + added + kQuickTimeUtc + arguments.mid(tail);
}

// The quote after each "=" is part of the argument.
QStringList videoArguments(const QString& path, const QString& date) {
    QStringList arguments{places::pathArgument(path), QStringLiteral("-time:all=")};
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

// Why the date cannot go into the QuickTime file at path; empty when it can.
QString quickTimeRefusal(const QString& path, const QString& date) {
    std::time_t moment = 0;
    try {
        moment = sqldatetodate(date).toTime();
    } catch (const DateTextError&) {
        return QStringLiteral("\"%1\" is no date.").arg(date);
    }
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

ExifWriteResult fallbackRun(const QString& path, const QString& date, qint64 worker,
                            ExifRoute route, const QString& why) {
    ExifWriteResult result;
    result.route = route;
    result.fallbackRun = true;
    const WriteResult written =
        writeWithTool(imagedestination::writeTarget(path), worker,
                      [&](const QString& target) { return photoArguments(target, date); });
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

// The dates among the changes that the copy does not hold, by exiftool's tag names: one read
// of the copy, so that a copy that exiftool made while it skipped part of the file (over a
// warning, say) never replaces the photo.
QStringList missingDates(const QString& copy, const QList<imagedestination::Change>& changes) {
    using namespace imagedestination;
    QStringList tags;
    for (const Change& change : changes)
        if (isDate(change.property) && !tags.contains(tagName(change.property)))
            tags << tagName(change.property);
    const QMap<QString, QString> values = tagValues(copy, tags, Scan::Whole);
    QStringList missing;
    for (const Change& change : changes) {
        const QString tag = tagName(change.property);
        if (isDate(change.property) && !missing.contains(tag) &&
            !values.value(tag).startsWith(assignedValue(change)))
            missing << tag;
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
    // The disk writes the copy while exiftool reads it back.
    copy.startWriteback();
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

// The four XMP dates, their counterparts in the Exif block, the IPTC block's date and time
// when the file has that block, and the XMP basic schema's dates that the file already has;
// the XMP toolkit tag stays as the file has it, and the Photoshop digest of the IPTC block
// stays current when it was.
QList<imagedestination::Change> xmpChanges(const QString& target, const QString& date) {
    using imagedestination::Change;
    using imagedestination::Property;
    QList<Change> changes{{Property::XmpExifDateTimeOriginal, date},
                          {Property::XmpExifDateTimeDigitized, date},
                          {Property::XmpTiffDateTime, date},
                          {Property::XmpPhotoshopDateCreated, date},
                          {Property::ExifDateTimeOriginal, date},
                          {Property::ExifDateTimeDigitized, date},
                          {Property::TiffDateTime, date}};
    // The facts from the file's own blocks; exiftool reads those that they cannot give.
    auto read = jpegmetadata::read(target);
    const jpegmetadata::Facts facts =
        read ? *read
             : jpegmetadata::fromToolValues(
                   imagedestination::tagValues(target, jpegmetadata::toolTags()));
    if (facts.iptc) {
        changes << Change{Property::IimDateCreated, date} << Change{Property::IimTimeCreated, date};
        if (!facts.iptcDigest.isEmpty() && facts.iptcDigest == facts.currentIptcDigest)
            changes << Change{Property::IptcDigest, QStringLiteral("new")};
    }
    if (facts.xmpCreateDate)
        changes << Change{Property::XmpCreateDate, date};
    if (facts.xmpModifyDate)
        changes << Change{Property::XmpModifyDate, date};
    changes << Change{Property::XmpToolkit, facts.xmpToolkit};
    return changes;
}

ExifWriteResult xmpRoute(const QString& path, const QString& date, qint64 worker) {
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
    // would change other tags as well.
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
    try {
        // A copy that exiftool cannot make is the toolkit's failing write: exiftool's own
        // list rewrites the dates instead.
        if (writeCopy(target, worker, xmpChanges(target, date), result) == CopyOutcome::NotMade)
            return fallbackRun(path, date, worker, ExifRoute::Xmp, result.detail);
    } catch (const Error& error) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = error.message() + QStringLiteral(" The file was left as it was.");
    }
    return result;
}

ExifWriteResult imageCopyRoute(const QString& path, const QString& date, qint64 worker) {
    ExifWriteResult result;
    result.route = ExifRoute::ImageCopy;
    const QString target = imagedestination::writeTarget(path);
    result.detail = unwritable(target);
    if (!result.detail.isEmpty()) {
        result.outcome = WriteResult::Outcome::Failed;
        return result;
    }
    try {
        using imagedestination::Property;
        writeCopy(target, worker,
                  {{Property::TiffDateTime, date},
                   {Property::IptcDateCreated, date},
                   {Property::IptcDigitalCreationDate, date},
                   {Property::ExifDateTimeDigitized, date},
                   {Property::ExifDateTimeOriginal, date}},
                  result);
    } catch (const Error& error) {
        return fallbackRun(path, date, worker, ExifRoute::ImageCopy, error.message());
    }
    return result;
}

ExifWriteResult toolRoute(const QString& path, const QString& date, qint64 worker) {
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
        result.detail = quickTimeRefusal(path, date);
        if (!result.detail.isEmpty()) {
            result.outcome = WriteResult::Outcome::Failed;
            return result;
        }
    }
    const WriteResult written = writeWithTool(target, worker, [&](const QString& file) {
        if (video)
            return videoArguments(file, date);
        return quickTime ? quickTimePhotoArguments(file, date) : photoArguments(file, date);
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
    switch (routeFor(path, result.detail)) {
    case ExifRoute::Xmp:
        return xmpRoute(path, date, worker);
    case ExifRoute::ImageCopy:
        return imageCopyRoute(path, date, worker);
    case ExifRoute::ToolPhoto:
    case ExifRoute::ToolVideo:
        return toolRoute(path, date, worker);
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
