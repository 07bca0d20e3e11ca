#pragma once

#include <QString>
#include <QStringList>

// Media files that hold many date tags, the way phones, cameras and editors leave them: what a
// date write must set (every capture, creation, digitization and modification date), keep
// (GPS stamps, sub-seconds, metadata dates, the XMP toolkit's stamp, the IPTC digest) and never
// take away. Made in the test with Qt, ffmpeg, heif-enc and exiftool; their own dates lie in
// January 2001 (10:11:12, +01:00 where a tag has a zone).
namespace qs::test {

// A camera JPEG, 568 x 190: Exif dates with OffsetTime* and SubSecTime*, GPS date and time
// stamps, IPTC dates and times (with a current IPTC digest), XMP dates of several namespaces
// with and without offset and fraction, MetadataDate, a history entry, a toolkit's stamp.
QString makeCameraJpeg(const QString& folder, const QString& name);

// A JPEG whose XMP packet an old toolkit wrote: x:xapmeta with an x:xaptk stamp, the xap
// namespace's dates, and photoshop:DateCreated as a date alone.
QString makeOldPacketJpeg(const QString& folder, const QString& name);

// A PNG with the text chunk "Creation Time" and a tIME chunk.
QString makeDatedPng(const QString& folder, const QString& name);

// A TIFF (portrait, 190 x 322) with Exif dates and an IPTC block with its date and time.
QString makeDatedTiff(const QString& folder, const QString& name);

// An iPhone-style MOV: a video and a sound track whose dates differ from each other, Apple's
// Keys:CreationDate with its zone, ItemList:ContentCreateDate and UserData:DateTimeOriginal.
QString makePhoneMov(const QString& folder, const QString& name);

// A file that exiftool takes for a Canon CR3 photo: an MP4 of brand "crx " with Canon's uuid
// box naming the CR3 compressor, given Exif dates with OffsetTime* and SubSecTime* by exiftool
// (which keeps them in the CMT boxes of that uuid box), its QuickTime dates in UTC.
QString makeCr3Like(const QString& folder, const QString& name);

// A HEIC with Exif dates, OffsetTime*, and XMP dates with offset.
QString makeDatedHeic(const QString& folder, const QString& name);

// A JPEG with the tags, whose Exif block then points its first directory far beyond the end of
// the file: the XMP toolkit refuses to read it, exiftool drops the bad directory and writes.
QString makeBrokenJpeg(const QString& folder, const QString& name,
                       const QStringList& tags = {
                           QStringLiteral("-ExifIFD:DateTimeOriginal=2001:02:03 04:05:06")});

} // namespace qs::test
