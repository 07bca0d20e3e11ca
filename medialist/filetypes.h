#pragma once

#include <QString>
#include <QStringList>

namespace qs {

// One supported photo or video type. The fields are kept exactly as the types were
// first registered, odd values included ("VfW ", the extension "jxl" without a dot, the
// name "imaage/gpr"): drop acceptance finds a type by its name, so the names must match
// FileTypes1::All() to the letter.
struct FileType {
    QString Name;       // MIME-like; the registry key
    QString Extensions; // ".mp4;.m4v"
    QString MacType;    // four-character classic type code, or empty
    QString MacCreator; // four-character creator code, or empty
    QString MIMEType;   // always empty
    bool Imported = false;
    QString ConformsTo; // parent type identifier, or empty
    QString UTI;        // uniform type identifier, or empty
};

// The table of the 29 supported types. Start-up builds it once with Initialize(); from
// then on it is only read. Each accessor hands out the one record of its slot, the same
// on every call, or nullptr while the table has not been built.
class FileTypes1 {
public:
    FileTypes1() = delete;

    // Builds the 29 records in table order and registers each under its name. A second
    // call changes nothing.
    static void Initialize();

    // The 29 names in creation order joined by ";": the types that both file lists accept
    // as drops. A constant, the same before and after Initialize().
    static QString All();

    static const FileType* Jpeg();
    static const FileType* VideoQuicktime();
    static const FileType* VideoMp4();
    static const FileType* ImageXPng();
    static const FileType* ImageXCr2();
    static const FileType* ImageNEF();
    static const FileType* VideoMpeg();
    static const FileType* VideoAvi();
    static const FileType* Video3gpp();
    static const FileType* Video3gpp2();
    static const FileType* ImageORF();
    static const FileType* VideoMTS();
    static const FileType* ImageSony();
    static const FileType* ImageXTiff();
    static const FileType* ImageHEIC();
    static const FileType* ImageXCR3();
    static const FileType* ImagePEF();
    static const FileType* ImageMEF();
    static const FileType* ImageRAF();
    static const FileType* ImageRW2();
    static const FileType* ImageSRW();
    static const FileType* ImageX3F();
    static const FileType* ImageDNG();
    static const FileType* ImageMRW();
    static const FileType* ImageNRW();
    static const FileType* JPEG2000();
    static const FileType* ImageAVIF();
    static const FileType* ImageJXL();
    static const FileType* ImageGPR();
};

// The file-type registry: what Initialize() registered, looked up by the exact name.
// nullptr for a name that was never registered.
struct RegisteredFileType {
    QString name;
    QString creator;
    QString type;
    QString extensions;
    QString uti;
};
const RegisteredFileType* registeredfiletype(const QString& name);

// The extensions of a type's Extensions text, each with a leading dot (an entry written
// without one, as "jxl", gets it), in their order.
QStringList dottedextensions(const QString& extensions);

} // namespace qs
