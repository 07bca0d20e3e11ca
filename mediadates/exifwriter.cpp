#include "mediadates/exifwriter.h"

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
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

const QString kGone = QStringLiteral("There is no file at this path.");

QStringList photoArguments(const QString& path, const QString& date) {
    return {places::pathArgument(path), QStringLiteral("-time:all="),
            QStringLiteral("-alldates=") + date, QStringLiteral("-overwrite_original_in_place"),
            QStringLiteral("-m")};
}

// The quote after each "=" is part of the argument, and "-api QuickTimeUTC" is one argument:
// the date reader reads video dates back as they are written with exactly this list.
QStringList videoArguments(const QString& path, const QString& date) {
    QStringList arguments{places::pathArgument(path), QStringLiteral("-time:all=")};
    for (const char* tag :
         {"-alldates='", "-quicktime:CreateDate='", "-quicktime:ModifyDate='",
          "-quicktime:TrackCreateDate='", "-mediaCreateDate='", "-mediamodifyDate='",
          "-CreateDate='", "-modifyDate='", "-quicktime:TrackModifyDate='",
          "-quicktime:MediaCreateDate='", "-quicktime:MediaModifyDate='", "-xmp:CreateDate='",
          "-xmp:ModifyDate='"})
        arguments << QString::fromLatin1(tag) + date;
    arguments << QStringLiteral("-api QuickTimeUTC")
              << QStringLiteral("-overwrite_original_in_place") << QStringLiteral("-m");
    return arguments;
}

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        throw PlatformError(
            QStringLiteral("\"%1\" could not be removed: %2").arg(path, systemMessage(error)));
    }
}

// Puts exiftool's copy of the file as it found it back in the file's place, in one step.
void restoreOriginal(const QString& original, const QString& path) {
    if (::rename(QFile::encodeName(original).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const int error = errno;
        throw PlatformError(
            QStringLiteral("\"%1\" could not be put back in the place of \"%2\": %3")
                .arg(original, path, systemMessage(error)));
    }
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

// exiftool's own report that it rewrote the one file it was given.
bool toolUpdated(const imagedestination::ToolReport& report) {
    return report.count("updated") == 1;
}

// The user may write the file: the system's own answer for the effective user.
QString unwritable(const QString& path) {
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0)
        return QString();
    const int error = errno;
    return QStringLiteral("The file cannot be written: %1").arg(systemMessage(error));
}

// exiftool never leaves a copy named "<path>_original" with the arguments used here, so one
// that is there before a run is the user's own file and is left alone.
QString originalOf(const QString& path) {
    return path + QStringLiteral("_original");
}

ExifWriteResult fallbackRun(const QString& path, const QString& date, ExifRoute route,
                            const QString& why) {
    ExifWriteResult result;
    result.route = route;
    result.fallbackRun = true;
    const QString original = originalOf(path);
    const bool hadOriginal = exists(original);
    const auto report = runToolOnce(photoArguments(path, date));
    if (!hadOriginal && exists(original))
        removeFile(original);
    if (!QFileInfo(path).isFile()) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = why + u' ' + kGone;
    } else if (toolUpdated(report)) {
        result.outcome = WriteResult::Outcome::Written;
        result.detail = why + QStringLiteral(" exiftool wrote the date instead.");
    } else {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = why + u' ' + toolFailure(report);
    }
    return result;
}

// Makes the copy with the changes and puts it in the file's place. False, with the reason in
// result, when exiftool made no complete copy; the file is then as it was.
bool writeCopy(const QString& target, qint64 worker, const QList<imagedestination::Change>& changes,
               ExifWriteResult& result) {
    imagedestination::TemporaryCopy copy(target, QStringLiteral("ptemp") + QString::number(worker));
    if (!copy.write(changes)) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = QStringLiteral("No copy with the new date could be made; the file was "
                                       "left as it was.");
        const QString messages = copy.report().messages();
        if (!messages.isEmpty())
            result.detail += u' ' + messages;
        return false;
    }
    copy.replaceMediaFile();
    return true;
}

// The four XMP dates, their counterparts in the Exif block, the IPTC block's date and time
// when the file has that block, and the XMP basic schema's dates that the file already has;
// the XMP toolkit tag stays as the file has it.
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
    const QString toolkit = QStringLiteral("XMP-x:XMPToolkit");
    const QString created = QStringLiteral("XMP-xmp:CreateDate");
    const QString modified = QStringLiteral("XMP-xmp:ModifyDate");
    const auto values = imagedestination::tagValues(
        target, {QStringLiteral("IPTC:all"), created, modified, toolkit});
    const bool iptc = std::any_of(values.keyBegin(), values.keyEnd(), [](const QString& key) {
        return key.startsWith(QStringLiteral("IPTC:"));
    });
    if (iptc)
        changes << Change{Property::IimDateCreated, date} << Change{Property::IimTimeCreated, date};
    if (values.contains(created))
        changes << Change{Property::XmpCreateDate, date};
    if (values.contains(modified))
        changes << Change{Property::XmpModifyDate, date};
    changes << Change{Property::XmpToolkit, values.value(toolkit)};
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
        return fallbackRun(path, date, ExifRoute::Xmp, error.message());
    }
    if (!found) {
        result.outcome = WriteResult::Outcome::Skipped;
        result.detail = QStringLiteral("The XMP toolkit found no metadata in this file.");
        return result;
    }
    try {
        if (!writeCopy(target, worker, xmpChanges(target, date), result))
            return result;
    } catch (const Error& error) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = error.message() + QStringLiteral(" The file was left as it was.");
        return result;
    }
    result.outcome = WriteResult::Outcome::Written;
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
        if (!writeCopy(target, worker,
                       {{Property::TiffDateTime, date},
                        {Property::IptcDateCreated, date},
                        {Property::IptcDigitalCreationDate, date},
                        {Property::ExifDateTimeDigitized, date},
                        {Property::ExifDateTimeOriginal, date}},
                       result))
            return result;
    } catch (const Error& error) {
        return fallbackRun(path, date, ExifRoute::ImageCopy, error.message());
    }
    result.outcome = WriteResult::Outcome::Written;
    return result;
}

ExifWriteResult toolRoute(const QString& path, const QString& date) {
    ExifWriteResult result;
    const bool video = endsWithAny(path, kVideoListExtensions);
    result.route = video ? ExifRoute::ToolVideo : ExifRoute::ToolPhoto;
    const QString original = originalOf(path);
    const bool hadOriginal = exists(original);
    const auto report =
        runToolOnce(video ? videoArguments(path, date) : photoArguments(path, date));

    // A photo that no longer decodes gets back the copy that exiftool made of it, if any.
    const bool appeared = !hadOriginal && exists(original);
    bool good = true;
    bool restored = false;
    try {
        good = ispicgood(path, imagesource::Decode::Full);
        if (appeared && !good) {
            restoreOriginal(original, path);
            restored = true;
        } else if (appeared) {
            removeFile(original);
        }
    } catch (const Error&) {
        if (appeared && exists(original)) {
            restoreOriginal(original, path);
            restored = true;
        }
    }

    if (!QFileInfo(path).isFile()) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = kGone;
    } else if (restored) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = QStringLiteral("exiftool left a file that does not decode; the file was "
                                       "put back as it was.");
    } else if (!toolUpdated(report)) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = toolFailure(report);
    } else {
        result.outcome = WriteResult::Outcome::Written;
        if (!good)
            result.detail = QStringLiteral("The file does not decode as an image after the write.");
    }
    return result;
}
} // namespace

ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date,
                                           qint64 worker) {
    places::supportFolder();
    ExifWriteResult result;
    if (!QFileInfo(places::exiftoolPath()).isFile()) {
        result.detail = QStringLiteral("exiftool is missing.");
        return result;
    }
    // A folder is not a media file: exiftool would rewrite every file inside it.
    if (!QFileInfo(path).isFile()) {
        result.detail = kGone;
        return result;
    }
    if (endsWithAny(path, kXmpExtensions))
        return xmpRoute(path, date, worker);
    if (endsWithAny(path, kImageCopyExtensions))
        return imageCopyRoute(path, date, worker);
    if (endsWithAny(path, kVideoListExtensions) || endsWithAny(path, kPhotoListExtensions))
        return toolRoute(path, date);
    result.detail = QStringLiteral("The embedded date of this type of file is not written.");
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
