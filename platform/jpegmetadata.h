#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// What a JPEG's own metadata blocks say about the tags that a date write must keep in step:
// read in process from the file's segments (the IPTC block through exiv2, the XMP packet
// through exempi), in a fraction of a millisecond, instead of asking exiftool.
namespace qs::jpegmetadata {

struct Facts {
    bool iptc = false;          // the IPTC block holds at least one entry (exiftool's IPTC:all)
    bool xmpCreateDate = false; // XMP-xmp:CreateDate is there
    bool xmpModifyDate = false; // XMP-xmp:ModifyDate is there
    QString xmpToolkit;         // XMP-x:XMPToolkit; empty when the packet names none
    QString iptcDigest;         // Photoshop:IPTCDigest in hex; empty when there is none
    QString currentIptcDigest;  // the MD5 of the IPTC block in hex (File:CurrentIPTCDigest)

    bool operator==(const Facts&) const = default;
};

// The facts of the JPEG at path. None when the file is no JPEG or holds what only exiftool
// reads as exiftool does: an XMP packet that exempi cannot parse or that is not UTF-8, an
// extended XMP packet, more than one packet or IPTC block, XMP kept in the Photoshop block,
// a damaged block. The caller then asks exiftool (toolTags(), fromToolValues()).
std::optional<Facts> read(const QString& path);

// The tags, by exiftool's names, that give the same facts through exiftool's JSON output
// (-j -G1 -n), and the facts in that output.
QStringList toolTags();
Facts fromToolValues(const QMap<QString, QString>& values);

} // namespace qs::jpegmetadata
