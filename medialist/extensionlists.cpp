/*
 * Keeps the dotted extension tables for loading files, scanning folders and taking drops, and the
 * table that ties each filter menu text to its extensions. Each is split from text on first use
 * into a constant that lives until the program ends, so a caller may hold on to the references. No
 * table is derived from another: a new extension has to be entered in each one that is to know it.
 * mediakind() sorts a name by whichever pair of lists its caller passes.
 */
#include "medialist/extensionlists.h"

#include "platform/names.h"

#include <utility>
#include <vector>

namespace qs {

namespace {

QStringList words(const char* text) {
    // Where a list runs over several string literals, the compiler joins them, so the space before
    // a closing quote matters: without it ".HIF " and ".PEF" would become the single entry
    // ".HIF.PEF".
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// text is both the menu text and the key that typefilterextensions() looks up, so rewording a row
// changes what callers must pass.
struct TypeFilter {
    QString text;
    QStringList extensions;
};

const std::vector<TypeFilter>& typefilters() {
    static const std::vector<TypeFilter> table = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"Include All Supported File Types",
             ".JPG .JPEG .JFIF .JPE .JP2 .JPX .TIF .TIFF .AVIF .JXL .CR2 .CR3 .NEF .HEIC .HEIF "
             ".HIF .GPR .PEF .3FR .MEF .RAF .RW2 .SRW .DNG .MRW .NRW .ORF .SR2 .ARW .MP4 .M4V "
             ".MOV .3GP .3G2 .MOOV .QT .MQV .3GPP .3GP2"},
            {"Include All Supported Photo Types",
             ".JPG .JPEG .JFIF .JPE .JP2 .JPX .TIF .TIFF .AVIF .JXL .GPR .CR2 .CR3 .NEF .HEIC "
             ".HEIF .HIF .PEF .3FR .MEF .RAF .RW2 .SRW .DNG .MRW .NRW .ORF .SR2 .ARW .PNG"},
            {"Include All Supported Video Types",
             ".MOV .MPG .MTS .AVI .3GP .3G2 .MP4 .MOOV .M4V .QT .MQV .3GPP .3GP2"},
            {"Include Only JPEG Images", ".JPG .JPEG .JFIF .JPE"},
            {"Include Only JPEG 2000 Images", ".JP2 .JPX"},
            {"Include Only JPEG XL Images", ".JXL"},
            {"Include Only HEIC/HEIF/HIF Images", ".HEIC .HEIF .HIF"},
            {"Include Only AVIF Images", ".AVIF"},
            {"Include Only GoPro Images", ".GPR"},
            {"Include Only DNG RAW Images", ".DNG"},
            {"Include Only Canon RAW CR2 and CR3", ".CR2 .CR3"},
            {"Include Only Fujifilm RAW RAF", ".RAF"},
            {"Include Only Hasselblad RAW 3FR", ".3FR"},
            {"Include Only Mamiya RAW MEF", ".MEF"},
            {"Include Only Minolta RAW MRW", ".MRW"},
            {"Include Only Nikon RAW NEF and NRW", ".NRW .NEF"},
            {"Include Only Olympus RAW ORF", ".ORF"},
            {"Include Only Panasonic RAW RW2", ".RW2"},
            {"Include Only Pentax RAW PEF", ".PEF"},
            {"Include Only Sony RAW SR2 and ARW", ".SR2 .ARW"},
            {"Include Only PNG Images", ".PNG"},
            {"Include Only TIFF Documents", ".TIF .TIFF"},
            {"Include Only MP4 Movies", ".MP4"},
            {"Include Only M4V Movies", ".M4V"},
            {"Include Only MOV Movies", ".MOOV .MOV .QT"},
            {"Include Only MPG Movies", ".MPG"},
            {"Include Only MQV Movies", ".MQV"},
            {"Include Only MTS Movies", ".MTS"},
            {"Include Only AVI Movies", ".AVI"},
            {"Include Only 3GP Movies", ".3GP .3GPP"},
            {"Include Only 3G2 Movies", ".3GP2 .3G2"},
        };
        std::vector<TypeFilter> filters;
        for (const auto& [text, extensions] : rows)
            filters.push_back({QString::fromLatin1(text), words(extensions)});
        return filters;
    }();
    return table;
}

// The list of a caller that leaves the filter text at something other than a menu text.
const QStringList& defaulttypefilter() {
    // Equals no row of the table: it has .PNG together with .MOV, for example.
    static const QStringList list =
        words(".JPG .JPEG .JFIF .JPE .JP2 .JPX .TIF .TIFF .AVIF .CR2 .CR3 .NEF .HEIC .HEIF .HIF "
              ".PEF .3FR .MEF .GPR .RAF .RW2 .SRW .DNG .MRW .NRW .ORF .SR2 .ARW .PNG .MOV .3GP "
              ".3G2 .MOOV .M4V .QT .MQV .3GPP .3GP2");
    return list;
}

} // namespace

const LoaderLists& fileloaderlists() {
    static const LoaderLists lists{
        words(".JPG .JPEG .JFIF .JPE .CR2 .CR3 .ORF .NEF .HIF .HEIF .HEIC .PEF .AVIF .JXL .JP2 "
              ".JPX .MEF .RAF .RW2 .SRW .DNG .GPR .PNG .MRW .NRW .TIF .TIFF .SR2 .ARW"),
        words(".AVI .3GP .3GPP .MP4 .MOV .M4V .MOOV .QT .MQV .3G2 .3GP2")};
    return lists;
}

// Compared with fileloaderlists(), the photos also include .3FR; the videos are the same set in
// another order.
const LoaderLists& folderscanlists() {
    static const LoaderLists lists{
        words(".JPG .JPEG .SR2 .ARW .HIF .HEIF .HEIC .CR3 .PEF .MEF .RAF .MRW .NRW .RW2 .SRW "
              ".DNG .JP2 .JPX .PNG .GPR .JFIF .CR2 .ORF .TIF .TIFF .NEF .JPE .AVIF .JXL .3FR"),
        words(".3GP .3GPP .MOV .MOOV .M4V .AVI .MP4 .QT .MQV .3G2 .3GP2")};
    return lists;
}

// Same photos as fileloaderlists() in another order, but the videos leave out .AVI.
const LoaderLists& droplists() {
    static const LoaderLists lists{
        words(".JPG .JPEG .JFIF .JPE .CR2 .PNG .JXL .GPR .AVIF .JP2 .JPX .TIF .TIFF .SRW .RAF "
              ".HIF .HEIF .HEIC .RW2 .CR3 .MRW .NRW .SR2 .ARW .DNG .ORF .NEF .PEF .MEF"),
        words(".3GP .3GPP .MOV .MP4 .M4V .MOOV .QT .MQV .3G2 .3GP2")};
    return lists;
}

// The 29 photo and 10 video extensions of droplists() in one list of 39; changing one alone makes
// the two disagree.
const QStringList& dropaccepted() {
    static const QStringList list =
        words(".JPG .JPEG .JFIF .JPE .MOV .MP4 .M4V .MOOV .QT .MQV .AVIF .JXL .PNG .GPR .3GP "
              ".3GPP .SR2 .ARW .HEIC .CR3 .TIF .TIFF .HIF .HEIF .PEF .MEF .RAF .RW2 .SRW .MRW "
              ".NRW .DNG .JP2 .JPX .3G2 .3GP2 .CR2 .NEF .ORF");
    return list;
}

QString mediakind(const QString& name, const LoaderLists& lists) {
    if (endsWithAny(name, lists.photos))
        return QStringLiteral("pic");
    if (endsWithAny(name, lists.videos))
        return QStringLiteral("mov");
    // Reached only when neither list has the ending, so a list that held .MTS would win over this
    // test. Other unlisted names fall through to "pic", as "A.3FR" does with fileloaderlists().
    if (name.endsWith(QStringLiteral(".MTS"), Qt::CaseInsensitive))
        return QStringLiteral("no");
    return QStringLiteral("pic");
}

const QStringList& typefiltermenutexts() {
    static const QStringList texts = [] {
        // Keeps the row order of the table, so moving a row moves its text here too.
        QStringList list;
        for (const TypeFilter& filter : typefilters())
            list.append(filter.text);
        return list;
    }();
    return texts;
}

QStringList typefilterextensions(const QString& text) {
    for (const TypeFilter& filter : typefilters()) {
        // The whole text must match, in any letter case: "include only png images" gives .PNG,
        // while "PNG" alone finds no row and gets the default list.
        if (filter.text.compare(text, Qt::CaseInsensitive) == 0)
            return filter.extensions;
    }
    return defaulttypefilter();
}

} // namespace qs
