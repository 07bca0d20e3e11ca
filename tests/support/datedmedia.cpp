/*
 * Makes single media files whose date tags are known exactly, for tests of date writing. Each
 * maker first produces a plain file with the fixtures' image makers or with ffmpeg, then has
 * writeTags put the dates in, and returns the path. Two of them also edit the bytes themselves:
 * makeCr3Like before the tags are written, makeBrokenJpeg after. The order matters in both,
 * because exiftool acts on the structure it finds. Most of the dates stand for one moment,
 * 10:11:12 at +01:00, which is 09:11:12 in UTC.
 */
#include "tests/support/datedmedia.h"

#include "tests/support/fixtures.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace qs::test {

namespace {
// Each literal becomes one argument of its own, so values may contain spaces, and an option with a
// value, such as -api, takes two entries.
QStringList tags(std::initializer_list<const char*> assignments) {
    QStringList list;
    for (const char* assignment : assignments)
        list << QString::fromUtf8(assignment);
    return list;
}

// The Exif dates of a camera that knows its zone and the fraction of the second.
const std::initializer_list<const char*> kExifDates{"-ExifIFD:DateTimeOriginal=2001:01:20 10:11:12",
                                                    "-ExifIFD:CreateDate=2001:01:20 10:11:12",
                                                    "-IFD0:ModifyDate=2001:01:20 10:11:12",
                                                    "-ExifIFD:OffsetTime=+01:00",
                                                    "-ExifIFD:OffsetTimeOriginal=+01:00",
                                                    "-ExifIFD:OffsetTimeDigitized=+01:00",
                                                    "-ExifIFD:SubSecTime=56",
                                                    "-ExifIFD:SubSecTimeOriginal=12",
                                                    "-ExifIFD:SubSecTimeDigitized=34"};

// ffmpeg making path from its test pattern (190 x 120, ten frames a second, for seconds) and
// the inputs and options in between, with the creation time of the fixtures' dates.
void runFfmpeg(const QString& path, int seconds, const QStringList& more) {
    // The extra arguments stand between the pattern's input and the output options, so they may
    // begin with a second input as well as hold output options. The path comes last, where ffmpeg
    // expects the output.
    runTool(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=duration=%1:size=190x120:rate=10").arg(seconds)} +
                more +
                QStringList{QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                            QStringLiteral("-metadata"),
                            QStringLiteral("creation_time=2001-01-20T09:11:12Z"), path});
}

// The size counts its own eight bytes of header, so an empty payload gives 8. type must have four
// characters. A box passed as payload nests inside this one.
QByteArray box(const char* type, const QByteArray& payload) {
    QByteArray size(4, '\0');
    qToBigEndian(quint32(8 + payload.size()), size.data());
    return size + QByteArray(type, 4) + payload;
}
} // namespace

QString makeCameraJpeg(const QString& folder, const QString& name) {
    const QString path = makeImage(folder, name, QSize(568, 190));
    // The GPS time is in UTC and two seconds before the capture, so a test can tell it from the
    // other times. The toolkit's stamp is given in both writes because exiftool puts its own name
    // there when it writes XMP without one.
    writeTags(path, QStringList(tags(kExifDates)) +
                        tags({"-GPSLatitude=40.4469722",
                              "-GPSLatitudeRef=N",
                              "-GPSLongitude=3.7243611",
                              "-GPSLongitudeRef=W",
                              "-GPSDateStamp=2001:01:20",
                              "-GPSTimeStamp=09:11:10",
                              "-IPTC:Keywords=harbour",
                              "-IPTC:DateCreated=2001:01:20",
                              "-IPTC:TimeCreated=10:11:12+01:00",
                              "-IPTC:DigitalCreationDate=2001:01:20",
                              "-IPTC:DigitalCreationTime=10:11:12+01:00",
                              "-XMP-photoshop:DateCreated=2001:01:20 10:11:12+01:00",
                              "-XMP-xmp:CreateDate=2001:01:20 10:11:12.12+01:00",
                              "-XMP-xmp:ModifyDate=2001:01:20 10:11:12",
                              "-XMP-xmp:MetadataDate=2001:01:21 08:00:00+01:00",
                              "-XMP-exif:DateTimeOriginal=2001:01:20 10:11:12+01:00",
                              "-XMP-xmpMM:HistoryAction=saved",
                              "-XMP-xmpMM:HistoryWhen=2001:01:21 08:00:00+01:00",
                              "-XMP-dc:Title=Harbour",
                              "-XMP-x:XMPToolkit=Adobe XMP Core 5.6-c140"}));
    // The digest of the IPTC block as it now stands.
    writeTags(path,
              tags({"-Photoshop:IPTCDigest=new", "-XMP-x:XMPToolkit=Adobe XMP Core 5.6-c140"}));
    return path;
}

QString makeOldPacketJpeg(const QString& folder, const QString& name) {
    const QString packet = folder + QStringLiteral("/.old-packet.xmp");
    // Written out by hand, since setting the tags one by one would give a packet in exiftool's own
    // form, without the old stamp and the two separate descriptions.
    writeAll(packet,
             "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
             "<x:xapmeta xmlns:x='adobe:ns:meta/' x:xaptk='XMP toolkit 2.8.2-33, framework 1.5'>\n"
             "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
             "xmlns:iX='http://ns.adobe.com/iX/1.0/'>\n"
             " <rdf:Description about='uuid:1b4c8f4e-2e63-11d9-9b1a-c7c4c2b8f0a1' "
             "xmlns:xap='http://ns.adobe.com/xap/1.0/'>\n"
             "  <xap:CreateDate>2001-01-20T10:11:12+01:00</xap:CreateDate>\n"
             "  <xap:ModifyDate>2001-01-20T10:11:12+01:00</xap:ModifyDate>\n"
             "  <xap:MetadataDate>2001-01-21T08:00:00+01:00</xap:MetadataDate>\n"
             "  <xap:CreatorTool>Photo Editor 7.0</xap:CreatorTool>\n"
             " </rdf:Description>\n"
             " <rdf:Description about='uuid:1b4c8f4e-2e63-11d9-9b1a-c7c4c2b8f0a1' "
             "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>\n"
             "  <photoshop:DateCreated>2001-01-20</photoshop:DateCreated>\n"
             " </rdf:Description>\n"
             "</rdf:RDF>\n</x:xapmeta>\n<?xpacket end='w'?>");
    const QString path = makeImage(folder, name, QSize(190, 568));
    // "-XMP<=" takes the file's content as the whole XMP block instead of setting single tags,
    // which keeps the old form. The packet file is needed only until this call returns.
    writeTags(path, {QStringLiteral("-XMP<=") + packet,
                     QStringLiteral("-ExifIFD:DateTimeOriginal=2001:01:20 10:11:12")});
    QFile::remove(packet);
    return path;
}

QString makeDatedPng(const QString& folder, const QString& name) {
    const QString path = makeImage(folder, name, QSize(322, 190));
    // No Exif or XMP date is written here, so a date write has to deal with PNG's own two places.
    writeTags(path, tags({"-PNG:CreationTime=2001:01:20 10:11:12",
                          "-PNG:ModifyDate=2001:01:20 10:11:12"}));
    return path;
}

QString makeDatedTiff(const QString& folder, const QString& name) {
    const QString path = makeImage(folder, name, QSize(190, 322));
    // IPTC holds date and time in separate tags, and its time carries a zone that the Exif dates
    // here lack.
    writeTags(path, tags({"-ExifIFD:DateTimeOriginal=2001:01:20 10:11:12",
                          "-ExifIFD:CreateDate=2001:01:20 10:11:12",
                          "-IFD0:ModifyDate=2001:01:20 10:11:12", "-IPTC:Keywords=scan",
                          "-IPTC:DateCreated=2001:01:20", "-IPTC:TimeCreated=10:11:12+01:00"}));
    return path;
}

QString makePhoneMov(const QString& folder, const QString& name) {
    const QString path = folder + u'/' + name;
    // The second input is a tone as long as the pattern, from which ffmpeg makes the sound track.
    // Its video track comes first, so Track2 below is the sound.
    runFfmpeg(path, 2,
              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=440:duration=2")});
    // With QuickTimeUTC exiftool converts the track dates to UTC for storage: 10:11:20+01:00
    // becomes 09:11:20, eight seconds after the creation time that runFfmpeg gave the file.
    writeTags(path,
              tags({"-api", "QuickTimeUTC", "-Track2:TrackCreateDate=2001:01:20 10:11:20+01:00",
                    "-Track2:MediaCreateDate=2001:01:20 10:11:20+01:00", "-Keys:Make=Apple",
                    "-Keys:Model=iPhone 12", "-Keys:CreationDate=2001:01:20 10:11:12+01:00",
                    "-ItemList:ContentCreateDate=2001:01:20 10:11:12+01:00",
                    "-UserData:DateTimeOriginal=2001:01:20 10:11:12+01:00"}));
    return path;
}

QString makeCr3Like(const QString& folder, const QString& name) {
    const QString path = folder + u'/' + name;
    // The brand needs its trailing space to fill four characters. The format is named outright, so
    // the ending of the file's name doesn't decide it.
    runFfmpeg(path, 1,
              {QStringLiteral("-brand"), QStringLiteral("crx "), QStringLiteral("-f"),
               QStringLiteral("mp4")});
    // ffmpeg puts the movie header last: Canon's uuid box, with the compressor that tells a
    // CR3 from Canon's videos, goes at its end, where no offset into the media data moves.
    QByteArray bytes = readAll(path);
    qsizetype at = 0;
    qsizetype moov = -1;
    // Walks the outermost boxes from size to size. A size below 8 can't cover the box's own header
    // and ends the walk, as a size of 0 would otherwise loop forever; the check below then finds
    // that the end wasn't reached.
    while (at + 8 <= bytes.size()) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (size < 8)
            break;
        if (bytes.mid(at + 4, 4) == "moov")
            moov = at;
        at += size;
    }
    // The walk must end exactly at the end of the file, and the movie header must reach that far.
    // Were another box behind it, the appended bytes would not fall inside the header.
    EXPECT_TRUE(moov >= 0 && at == bytes.size() &&
                moov + qsizetype(qFromBigEndian<quint32>(bytes.constData() + moov)) == at)
        << "the movie header is not the last box";
    // The text has 30 characters, so the inner box takes 38 bytes and the outer one 8 + 16 + 38 =
    // 62.
    const QByteArray canon =
        box("uuid", QByteArray::fromHex("85c0b687820f11e08111f4ce462b6a48") +
                        box("CNCV", QByteArrayLiteral("CanonCR3_001/00.09.00/00.00.00")));
    // The header has to grow by the bytes it is about to take in. Its present length is the file's
    // size less its start, so this must run before the append: in a file of 5000 bytes with the
    // header at 4200, 800 becomes 862.
    qToBigEndian(quint32(bytes.size() - moov + canon.size()), bytes.data() + moov);
    bytes += canon;
    writeAll(path, bytes);
    // The dates come last, because exiftool stores them in the box that was just added.
    writeTags(path, QStringList(tags(kExifDates)));
    return path;
}

QString makeDatedHeic(const QString& folder, const QString& name) {
    const QString path = makeHeic(folder, name);
    // The XMP dates spell out the same +01:00 that the Exif dates keep in their OffsetTime tags.
    writeTags(path, QStringList(tags(kExifDates)) +
                        tags({"-XMP-xmp:CreateDate=2001:01:20 10:11:12+01:00",
                              "-XMP-xmp:ModifyDate=2001:01:20 10:11:12+01:00",
                              "-XMP-photoshop:DateCreated=2001:01:20 10:11:12+01:00",
                              "-XMP-xmp:CreatorTool=Phone 15.2"}));
    return path;
}

// The tags go in while the file is whole; written after the damage, they would make exiftool drop
// the bad directory and so mend the file.
QString makeBrokenJpeg(const QString& folder, const QString& name, const QStringList& tags) {
    const QString path = makeImage(folder, name);
    writeTags(path, tags);
    QByteArray bytes = readAll(path);
    // The length of 6 is given because the signature ends in two zero bytes. With it at 24, the
    // byte order stands at 30 and the offset to overwrite at 34 to 37. Four bytes replace four, so
    // nothing in the file moves. The new value reads 2147483647 in big-endian order and 4294967167
    // in little-endian, far past the end either way.
    const qsizetype exif = bytes.indexOf(QByteArray("Exif\0\0", 6));
    EXPECT_GT(exif, 0);
    // After "Exif\0\0": byte order (2), 42 (2), offset of the first directory (4).
    bytes.replace(exif + 6 + 4, 4, QByteArray("\x7f\xff\xff\xff", 4));
    writeAll(path, bytes);
    return path;
}

} // namespace qs::test
