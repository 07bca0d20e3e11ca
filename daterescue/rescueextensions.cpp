/*
 * Builds the two lists of admitted file endings, each once on its first call; callers get a
 * reference that stays valid while the program runs.
 */
#include "daterescue/rescueextensions.h"

namespace qs {

namespace {
// Adjacent literals are joined without a separator, so a line's closing blank keeps ".SR2" and
// ".ARW" apart. Skipping empty parts matters because an empty ending would match every name.
QStringList words(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}
} // namespace

const QStringList& rescuedropextensions() {
    static const QStringList list =
        words(".JPG .JPEG .JFIF .JPE .MOV .MP4 .MTS .M4V .MOOV .QT .MQV .AVI .3GP .3GPP .SR2 "
              ".ARW .HEIC .CR3 .TIF .TIFF .HIF .HEIF .PEF .MEF .RAF .RW2 .SRW .MRW .NRW .DNG "
              ".3G2 .3GP2 .PNG .CR2 .NEF .ORF");
    return list;
}

const QStringList& rescuescanextensions() {
    static const QStringList list =
        words(".JPG .JPEG .JFIF .JPE .M4V .MOV .MP4 .MOOV .QT .MQV .3GP .3GPP .TIF .TIFF .HEIC "
              ".CR3 .HIF .HEIF .PEF .MEF .RAF .RW2 .SRW .DNG .MRW .NRW .3G2 .AVI .3GP2 .MPEG "
              ".MPE .MTS .MPG .PNG .CR2 .ORF .NEF");
    return list;
}

} // namespace qs
