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
#include <cerrno>
#include <cstdio>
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

// One exiftool run, waited for to its end, then the fixed pause. The exit status only goes
// into the result: exiftool reports files it leaves unchanged as errors too.
int runTool(const QStringList& arguments) {
    const auto run = childprocess::runWriter(places::exiftoolPath(), arguments);
    if (!run.started)
        throw Error(QStringLiteral("exiftool could not be started."));
    pauseSeconds(kAfterToolPauseSeconds);
    return run.exitCode;
}

QString toolFailure(int exitCode) {
    return QStringLiteral("exiftool could not write the date (exit status %1).").arg(exitCode);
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
    const int exitCode = runTool(photoArguments(path, date));
    if (!hadOriginal && exists(original))
        removeFile(original);
    if (!QFileInfo(path).isFile()) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = why + u' ' + kGone;
    } else if (exitCode == 0) {
        result.outcome = WriteResult::Outcome::Written;
        result.detail = why + QStringLiteral(" exiftool wrote the date instead.");
    } else {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = why + u' ' + toolFailure(exitCode);
    }
    return result;
}

ExifWriteResult xmpRoute(const QString& path, const QString& date) {
    ExifWriteResult result;
    result.route = ExifRoute::Xmp;
    try {
        const auto lock = xmpfiles::exclusive();
        xmpfiles::File file(path);
        xmpfiles::Packet packet;
        const bool found = file.getXmp(packet);
        if (found) {
            const DateValue value = sqldatetodate(date);
            const xmpfiles::DateTime when{value.year(), value.month(),  value.day(),
                                          value.hour(), value.minute(), value.second()};
            packet.setDate(xmpfiles::Schema::Exif, "DateTimeOriginal", when);
            packet.setDate(xmpfiles::Schema::Exif, "DateTimeDigitized", when);
            packet.setDate(xmpfiles::Schema::Tiff, "DateTime", when);
            packet.setDate(xmpfiles::Schema::Photoshop, "DateCreated", when);
        }
        if (file.canPutXmp(packet)) {
            file.putXmp(packet);
            file.closeSafely();
        } else if (found) {
            result.outcome = WriteResult::Outcome::Failed;
            result.detail = QStringLiteral("The XMP toolkit cannot write into this file.");
            return result;
        }
        if (!found) {
            result.outcome = WriteResult::Outcome::Skipped;
            result.detail = QStringLiteral("The XMP toolkit found no metadata in this file.");
            return result;
        }
    } catch (const std::exception& error) {
        return fallbackRun(path, date, ExifRoute::Xmp, QString::fromStdString(error.what()));
    }
    result.outcome = WriteResult::Outcome::Written;
    return result;
}

ExifWriteResult imageCopyRoute(const QString& path, const QString& date, qint64 worker) {
    ExifWriteResult result;
    result.route = ExifRoute::ImageCopy;
    try {
        imagedestination::TemporaryCopy copy(path,
                                             QStringLiteral("ptemp") + QString::number(worker));
        using imagedestination::Property;
        const bool made = copy.write({{Property::TiffDateTime, date},
                                      {Property::IptcDateCreated, date},
                                      {Property::IptcDigitalCreationDate, date},
                                      {Property::ExifDateTimeDigitized, date},
                                      {Property::ExifDateTimeOriginal, date}});
        if (!made) {
            result.outcome = WriteResult::Outcome::Failed;
            result.detail = QStringLiteral("No copy with the new date could be made; the file was "
                                           "left as it was.");
            return result;
        }
        copy.replaceMediaFile();
    } catch (const std::exception& error) {
        return fallbackRun(path, date, ExifRoute::ImageCopy, QString::fromStdString(error.what()));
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
    const int exitCode = runTool(video ? videoArguments(path, date) : photoArguments(path, date));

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
    } catch (const std::exception&) {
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
    } else if (exitCode != 0) {
        result.outcome = WriteResult::Outcome::Failed;
        result.detail = toolFailure(exitCode);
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
        return xmpRoute(path, date);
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
