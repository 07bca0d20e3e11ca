#include "platform/imagedestination.h"

#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/places.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::imagedestination {

namespace {
const char* toolTag(Property property) {
    switch (property) {
    case Property::TiffDateTime:
        return "IFD0:ModifyDate";
    case Property::IptcDateCreated:
        return "XMP-photoshop:DateCreated";
    case Property::IptcDigitalCreationDate:
        return "XMP-xmp:CreateDate";
    case Property::ExifDateTimeDigitized:
        return "ExifIFD:CreateDate";
    case Property::ExifDateTimeOriginal:
        return "ExifIFD:DateTimeOriginal";
    }
    return "";
}
} // namespace

QString toolAssignment(const Change& change) {
    return u'-' + QString::fromLatin1(toolTag(change.property)) + u'=' + change.value;
}

TemporaryCopy::TemporaryCopy(const QString& mediaPath, const QString& prefix) : media_(mediaPath) {
    const QFileInfo media(mediaPath);
    QByteArray pattern =
        QFile::encodeName(media.path() + u'/' + prefix + QStringLiteral(".XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        throw PlatformError(QStringLiteral("No temporary copy can be made beside \"%1\": %2")
                                .arg(mediaPath, systemMessage(error)));
    }
    folder_ = QFile::decodeName(pattern);
    path_ = folder_ + u'/' + prefix + u'.' + media.suffix();
}

TemporaryCopy::~TemporaryCopy() {
    ::unlink(QFile::encodeName(path_).constData());
    ::rmdir(QFile::encodeName(folder_).constData());
}

bool TemporaryCopy::write(const QList<Change>& changes) {
    QStringList arguments{QStringLiteral("-o"), places::pathArgument(path_)};
    for (const Change& change : changes)
        arguments << toolAssignment(change);
    arguments << places::pathArgument(media_);
    const auto run = childprocess::runWriter(places::exiftoolPath(), arguments);
    if (!run.started)
        throw PlatformError(QStringLiteral("exiftool could not be started."));
    const QFileInfo copy(path_);
    if (run.exitCode == 0 && copy.isFile() && copy.size() > 0)
        return true;
    ::unlink(QFile::encodeName(path_).constData());
    return false;
}

void TemporaryCopy::replaceMediaFile() {
    const QByteArray copy = QFile::encodeName(path_);
    const QByteArray media = QFile::encodeName(media_);
    struct stat info {};
    if (::stat(media.constData(), &info) != 0) {
        const int error = errno;
        throw PlatformError(
            QStringLiteral("\"%1\" cannot be replaced: %2").arg(media_, systemMessage(error)));
    }
    ::chmod(copy.constData(), info.st_mode & 07777);
    if (::rename(copy.constData(), media.constData()) != 0) {
        const int error = errno;
        throw PlatformError(QStringLiteral("The copy of \"%1\" could not take its place: %2")
                                .arg(media_, systemMessage(error)));
    }
}

} // namespace qs::imagedestination
