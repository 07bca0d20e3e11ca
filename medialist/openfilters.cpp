/*
 * Builds the type filters of two open dialogs from the table of supported file types and writes
 * them as Qt name filters. Each dialog's function lists accessors; withunion() reads the types
 * through them and puts their union in front. namefilter() then turns the extensions of one filter
 * into patterns that match either letter case.
 */
#include "medialist/openfilters.h"

#include "platform/errors.h"

#include <initializer_list>

namespace qs {

namespace {

using Accessor = const FileType* (*)();

// Taking the accessor and not the type means that the slot is read at the time of the call, so the
// table has to be built before the filters are asked for.
OpenFilter filterof(Accessor accessor) {
    const FileType* type = accessor();
    if (type == nullptr)
        throw Error(QStringLiteral("The table of supported file types has not been built."));
    return OpenFilter{type->Name, type->Extensions, type->UTI};
}

QList<OpenFilter> withunion(std::initializer_list<Accessor> accessors) {
    QList<OpenFilter> singles;
    QStringList all;
    for (Accessor accessor : accessors) {
        singles.append(filterof(accessor));
        for (const QString& extension : dottedextensions(singles.last().Extension)) {
            // Types can share an extension. The first spelling and place are kept, so ".jpg"
            // followed by ".JPG" gives one entry in the union, while each single filter keeps its
            // own text.
            if (!all.contains(extension, Qt::CaseInsensitive))
                all.append(extension);
        }
    }
    // Joined with semicolons into one extensions text, which namefilter() splits with
    // dottedextensions() just as it does a single type's.
    singles.prepend(
        OpenFilter{QString::fromLatin1(kAllSupportedFilesFilter), all.join(u';'), QString()});
    return singles;
}

// mid(1) drops the leading dot, which the pattern already has. A character without two cases stays
// as it is: ".mp4" becomes "*.[mM][pP]4".
QString anycase(const QString& extension) {
    QString pattern = QStringLiteral("*.");
    for (const QChar c : extension.mid(1)) {
        if (c.toLower() != c.toUpper())
            pattern += u'[' + c.toLower() + c.toUpper() + u']';
        else
            pattern += c;
    }
    return pattern;
}

} // namespace

QList<OpenFilter> mainwindowopenfilters() {
    using T = FileTypes1;
    return withunion({T::ImageGPR,  T::ImageXPng,      T::JPEG2000,  T::ImageJXL,   T::Jpeg,
                      T::VideoMp4,  T::VideoQuicktime, T::ImageXCr2, T::ImageXCR3,  T::ImageNEF,
                      T::ImageSony, T::ImageORF,       T::Video3gpp, T::Video3gpp2, T::ImageXTiff,
                      T::ImageHEIC, T::ImageAVIF,      T::ImagePEF,  T::ImageMEF,   T::ImageRAF,
                      T::ImageRW2,  T::ImageDNG,       T::ImageSRW,  T::ImageMRW,   T::ImageNRW});
}

QList<OpenFilter> daterescueopenfilters() {
    using T = FileTypes1;
    // Differs from the main window's set: VideoMTS, VideoAvi and VideoMpeg are added, ImageGPR,
    // JPEG2000, ImageJXL and ImageAVIF are left out.
    return withunion({T::ImageXPng, T::Jpeg,       T::VideoMp4, T::VideoQuicktime, T::ImageXCr2,
                      T::ImageXCR3, T::ImageNEF,   T::VideoMTS, T::ImageSony,      T::ImageORF,
                      T::Video3gpp, T::Video3gpp2, T::VideoAvi, T::VideoMpeg,      T::ImageXTiff,
                      T::ImageHEIC, T::ImagePEF,   T::ImageMEF, T::ImageRAF,       T::ImageRW2,
                      T::ImageDNG,  T::ImageSRW,   T::ImageMRW, T::ImageNRW});
}

QString namefilter(const OpenFilter& filter) {
    QStringList patterns;
    for (const QString& extension : dottedextensions(filter.Extension))
        patterns.append(anycase(extension));
    return filter.Name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// Keeps the order, so a text's position is also that of its OpenFilter.
QStringList namefilters(const QList<OpenFilter>& filters) {
    QStringList texts;
    for (const OpenFilter& filter : filters)
        texts.append(namefilter(filter));
    return texts;
}

} // namespace qs
