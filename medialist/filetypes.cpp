/*
 * Turns a constant table of photo and video types into two run-time stores: an array of records
 * indexed by slot, and a map from a type's name to a shorter copy of its record. Initialize()
 * walks the table once and fills both stores in the same pass. The named accessors read the array
 * through slot(), while registeredfiletype() searches the map, so both give nullptr until
 * Initialize() has run. All() and dottedextensions() use neither store and work at any time.
 */
#include "medialist/filetypes.h"

#include <array>
#include <map>
#include <optional>

namespace qs {

namespace {

// Slots in creation order.
enum Slot {
    // The values index the record array directly, so they must start at 0 and have no gaps.
    kJpeg,
    kVideoQuicktime,
    kVideoMp4,
    kImageXPng,
    kImageXCr2,
    kImageNEF,
    kVideoMpeg,
    kVideoAvi,
    kVideo3gpp,
    kVideo3gpp2,
    kImageORF,
    kVideoMTS,
    kImageSony,
    kImageXTiff,
    kImageHEIC,
    kImageXCR3,
    kImagePEF,
    kImageMEF,
    kImageRAF,
    kImageRW2,
    kImageSRW,
    kImageX3F,
    kImageDNG,
    kImageMRW,
    kImageNRW,
    kJPEG2000,
    kImageAVIF,
    kImageJXL,
    kImageGPR,
    // Must stay last: it sizes both the record array and kRows. A new slot also needs its own row,
    // since a missing one would be zero-filled, read as slot 0 and overwrite the JPEG record with
    // empty texts.
    kSlotCount
};

// An empty optional means that the slot has not been built. The array is created on first use and
// its elements never move, so pointers to built records stay good while the program runs.
std::array<std::optional<FileType>, kSlotCount>& typeslots() {
    static std::array<std::optional<FileType>, kSlotCount> table;
    return table;
}

std::map<QString, RegisteredFileType>& registry() {
    static std::map<QString, RegisteredFileType> types;
    return types;
}

// The range is not checked, so kSlotCount itself must not be passed.
const FileType* slot(Slot which) {
    const auto& record = typeslots()[which];
    return record ? &*record : nullptr;
}

// One line of the constant table. The texts are plain literals, which Initialize() converts to
// QString when it fills the slot.
struct Row {
    Slot slot;
    const char* name;
    const char* extensions;
    const char* macType;
    const char* macCreator;
    const char* conformsTo;
    const char* uti; // nullptr: left at its empty default
};

const char* const kRaw = "public.camera-raw-image";
const char* const kMovie = "public.movie";

// Sony's own identifier for its raw photos is the ARW one; SR2 files are raw photos of
// the same cameras and share the row.
const Row kRows[kSlotCount] = {
    {kJpeg, "image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", "public.image", "public.jpeg"},
    {kVideoQuicktime, "video/quicktime", ".mov;.moov;.qt;.mqv", "MooV", "TVOD", "",
     "com.apple.quicktime-movie"},
    {kVideoMp4, "video/mp4", ".mp4;.m4v", "mpg4", "TVOD", "", "public.mpeg-4"},
    {kImageXPng, "image/x-png", ".png", "PNGf", "ogle", "", "public.png"},
    {kImageXCr2, "image/cr2", ".cr2", "", "", kRaw, "com.canon.cr2-raw-image"},
    {kImageNEF, "image/nef", ".nef", "", "", kRaw, "com.nikon.raw-image"},
    {kVideoMpeg, "video/mpeg", ".mpe;.mpeg;.mpg", "MPEG", "TVOD", kMovie, "public.mpeg"},
    {kVideoAvi, "video/avi", ".avi", "VfW ", "TVOD", kMovie, "public.avi"},
    {kVideo3gpp, "video/3gpp", ".3gp;.3gpp", "3gpp", "TVOD", kMovie, "public.3gpp"},
    {kVideo3gpp2, "video/3gpp2", ".3g2;.3gp2", "3gp2", "TVOD", kMovie, "public.3gpp2"},
    {kImageORF, "image/orf", ".orf", "", "", kRaw, "com.olympus.raw-image"},
    {kVideoMTS, "video/mts", ".mts", "", "", kMovie, "public.mts"},
    {kImageSony, "image/sr2", ".sr2;.arw", "", "", kRaw, "com.sony.arw-raw-image"},
    {kImageXTiff, "image/x-tiff", ".tif;.tiff", "TIFF", "ogle", "", nullptr},
    {kImageHEIC, "image/heic", ".heic;.heif;.hif", "", "", "", "public.heic"},
    {kImageXCR3, "image/cr3", ".cr3", "", "", kRaw, "com.canon.cr3-raw-image"},
    {kImagePEF, "image/pef", ".pef", "", "", kRaw, "com.pentax.pef-raw-image"},
    {kImageMEF, "image/mef", ".mef", "", "", kRaw, "com.mamiya.mef-raw-image"},
    {kImageRAF, "image/raf", ".raf", "", "", kRaw, "com.fujifilm.raf-raw-image"},
    {kImageRW2, "image/rw2", ".rw2", "", "", kRaw, "com.panasonic.rw2-raw-image"},
    {kImageSRW, "image/srw", ".srw", "", "", kRaw, "com.samsung.srw-raw-image"},
    {kImageX3F, "image/x3f", ".x3f", "", "", kRaw, "com.sigma.x3f-raw-image"},
    {kImageDNG, "image/dng", ".dng", "", "", kRaw, "com.adobe.dng-raw-image"},
    {kImageMRW, "image/mrw", ".mrw", "", "", kRaw, "com.minolta.mrw-raw-image"},
    {kImageNRW, "image/nrw", ".nrw", "", "", kRaw, "com.nikon.nrw-raw-image"},
    {kJPEG2000, "image/x-jpeg2000-image", ".jp2", "jp2 ", "", "", nullptr},
    {kImageAVIF, "image/AVIF", ".avif", "", "", "", "public.avif"},
    {kImageJXL, "image/x-jxl-image", "jxl", "jxl", "", "", nullptr},
    {kImageGPR, "imaage/gpr", ".gpr", "", "", kRaw, "com.gopro.gpr-raw-image"},
};

// Copies five of the record's fields; ConformsTo, MIMEType and Imported stay in the array only.
// The initialiser goes by position and gives the creator before the type: both are QStrings, so
// swapping them would still compile. A name that is already registered has its entry replaced.
void registerfiletype(const FileType& type) {
    registry()[type.Name] =
        RegisteredFileType{type.Name, type.MacCreator, type.MacType, type.Extensions, type.UTI};
}

} // namespace

void FileTypes1::Initialize() {
    // JPEG is the first row to be filled, so its slot tells whether the table has been built.
    if (typeslots()[kJpeg])
        return;
    for (const Row& row : kRows) {
        auto& record = typeslots()[row.slot];
        // Creates the record with default fields; the optional must hold a value before the
        // assignments below may reach through it.
        record.emplace();
        record->Name = QString::fromLatin1(row.name);
        record->Extensions = QString::fromLatin1(row.extensions);
        record->MacType = QString::fromLatin1(row.macType);
        record->MacCreator = QString::fromLatin1(row.macCreator);
        record->MIMEType = QString();
        record->Imported = true;
        record->ConformsTo = QString::fromLatin1(row.conformsTo);
        // The TIFF, JPEG 2000 and JXL rows carry no identifier and keep the default.
        if (row.uti != nullptr)
            record->UTI = QString::fromLatin1(row.uti);
        registerfiletype(*record);
    }
}

// Written out by hand, not joined from kRows, so a type added to the table needs its name added
// here as well.
QString FileTypes1::All() {
    return QStringLiteral(
        "image/jpeg;video/quicktime;video/mp4;image/x-png;image/cr2;image/nef;video/mpeg;"
        "video/avi;video/3gpp;video/3gpp2;image/orf;video/mts;image/sr2;image/x-tiff;"
        "image/heic;image/cr3;image/pef;image/mef;image/raf;image/rw2;image/srw;image/x3f;"
        "image/dng;image/mrw;image/nrw;image/x-jpeg2000-image;image/AVIF;image/x-jxl-image;"
        "imaage/gpr");
}

const FileType* FileTypes1::Jpeg() {
    return slot(kJpeg);
}
const FileType* FileTypes1::VideoQuicktime() {
    return slot(kVideoQuicktime);
}
const FileType* FileTypes1::VideoMp4() {
    return slot(kVideoMp4);
}
const FileType* FileTypes1::ImageXPng() {
    return slot(kImageXPng);
}
const FileType* FileTypes1::ImageXCr2() {
    return slot(kImageXCr2);
}
const FileType* FileTypes1::ImageNEF() {
    return slot(kImageNEF);
}
const FileType* FileTypes1::VideoMpeg() {
    return slot(kVideoMpeg);
}
const FileType* FileTypes1::VideoAvi() {
    return slot(kVideoAvi);
}
const FileType* FileTypes1::Video3gpp() {
    return slot(kVideo3gpp);
}
const FileType* FileTypes1::Video3gpp2() {
    return slot(kVideo3gpp2);
}
const FileType* FileTypes1::ImageORF() {
    return slot(kImageORF);
}
const FileType* FileTypes1::VideoMTS() {
    return slot(kVideoMTS);
}
const FileType* FileTypes1::ImageSony() {
    return slot(kImageSony);
}
const FileType* FileTypes1::ImageXTiff() {
    return slot(kImageXTiff);
}
const FileType* FileTypes1::ImageHEIC() {
    return slot(kImageHEIC);
}
const FileType* FileTypes1::ImageXCR3() {
    return slot(kImageXCR3);
}
const FileType* FileTypes1::ImagePEF() {
    return slot(kImagePEF);
}
const FileType* FileTypes1::ImageMEF() {
    return slot(kImageMEF);
}
const FileType* FileTypes1::ImageRAF() {
    return slot(kImageRAF);
}
const FileType* FileTypes1::ImageRW2() {
    return slot(kImageRW2);
}
const FileType* FileTypes1::ImageSRW() {
    return slot(kImageSRW);
}
const FileType* FileTypes1::ImageX3F() {
    return slot(kImageX3F);
}
const FileType* FileTypes1::ImageDNG() {
    return slot(kImageDNG);
}
const FileType* FileTypes1::ImageMRW() {
    return slot(kImageMRW);
}
const FileType* FileTypes1::ImageNRW() {
    return slot(kImageNRW);
}
const FileType* FileTypes1::JPEG2000() {
    return slot(kJPEG2000);
}
const FileType* FileTypes1::ImageAVIF() {
    return slot(kImageAVIF);
}
const FileType* FileTypes1::ImageJXL() {
    return slot(kImageJXL);
}
const FileType* FileTypes1::ImageGPR() {
    return slot(kImageGPR);
}

// Uses find() because operator[] would insert an empty entry for an unknown name. Letter case
// counts: "image/avif" does not find "image/AVIF". The pointer leads into the map's own entry,
// which stays in place when other names are added.
const RegisteredFileType* registeredfiletype(const QString& name) {
    const auto found = registry().find(name);
    return found == registry().end() ? nullptr : &found->second;
}

// For example, ".sr2;.arw" gives ".sr2" and ".arw", and "jxl" gives ".jxl". Letter case is left as
// it is, and an empty text gives an empty list.
QStringList dottedextensions(const QString& extensions) {
    QStringList dotted;
    for (const QString& entry : extensions.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = entry.trimmed();
        // SkipEmptyParts drops only entries of no length; one made of spaces becomes empty after
        // trimming and is dropped here, or it would end up as a lone dot.
        if (!trimmed.isEmpty())
            dotted.append(trimmed.startsWith(u'.') ? trimmed : u'.' + trimmed);
    }
    return dotted;
}

} // namespace qs
