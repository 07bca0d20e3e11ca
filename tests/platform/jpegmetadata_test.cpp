/*
 * Compares the metadata facts that jpegmetadata::read takes from a JPEG with those that exiftool
 * reports for the same file. Each case in the table writes one combination of Exif, IPTC, digest,
 * XMP or thumbnail into a photo; the file then goes to read and, through tagValues and
 * fromToolValues, to exiftool, and both results meet as Facts. read may decline by returning no
 * value, and the table says where it has to. The second test applies the same comparison to files
 * cut short.
 */
#include "platform/imagedestination.h"
#include "platform/jpegmetadata.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace qs::jpegmetadata {
// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay in the
// namespace of Facts. With it a failed comparison shows the fields by name.
void PrintTo(const jpegmetadata::Facts& facts, std::ostream* out) {
    *out << "{iptc " << facts.iptc << ", create " << facts.xmpCreateDate << ", modify "
         << facts.xmpModifyDate << ", toolkit \"" << facts.xmpToolkit.toStdString() << "\", digest "
         << facts.iptcDigest.toStdString() << ", current " << facts.currentIptcDigest.toStdString()
         << "}";
}
} // namespace qs::jpegmetadata

using namespace qs;
using namespace qs::test;

namespace {

// A hand-written packet: the date as an attribute of its description, the toolkit in single
// quotes with an entity in it, as other programs than exiftool write them.
const char* const kAttributePacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Photo &amp; Co 1.0'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
    " xmp:ModifyDate='2020-01-02T03:04:05'/>\n"
    "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";

// One row of the table: make changes the photo in place and may put helper files into the folder,
// and inProcess tells whether read has to return a value for the result.
struct Case {
    const char* name;
    std::function<void(const QString& folder, const QString& photo)> make;
    bool inProcess; // false: only exiftool reads it as exiftool does
};

QStringList tags(std::initializer_list<const char*> assignments) {
    QStringList list;
    // The bytes are taken as UTF-8 because one toolkit below holds an accented letter written as
    // two bytes.
    for (const char* assignment : assignments)
        list << QString::fromUtf8(assignment);
    return list;
}

const Case kCases[] = {
    {"no metadata", [](const QString&, const QString&) {}, true},
    {"Exif only",
     [](const QString&, const QString& photo) {
         writeTags(photo, tags({"-AllDates=2019:05:06 07:08:09"}));
     },
     true},
    {"IPTC",
     [](const QString&, const QString& photo) {
         writeTags(photo, tags({"-IPTC:Keywords=one", "-IPTC:DateCreated=2020:01:02"}));
     },
     true},
    {"IPTC with a current digest",
     [](const QString&, const QString& photo) {
         // exiftool replaces the value "new" with the digest of the IPTC block it is writing, so
         // the stored digest and the computed one agree.
         writeTags(photo, tags({"-IPTC:Keywords=one", "-Photoshop:IPTCDigest=new"}));
     },
     true},
    {"IPTC with a stale digest",
     [](const QString&, const QString& photo) {
         // A fixed digest that does not belong to this IPTC block, so iptcDigest and
         // currentIptcDigest have to come out different.
         writeTags(photo, tags({"-IPTC:Keywords=one",
                                "-Photoshop:IPTCDigest=00112233445566778899aabbccddeeff"}));
     },
     true},
    {"a digest without IPTC",
     [](const QString&, const QString& photo) {
         writeTags(photo, tags({"-Photoshop:IPTCDigest=00112233445566778899aabbccddeeff"}));
     },
     true},
    {"XMP dates",
     [](const QString&, const QString& photo) {
         writeTags(photo, tags({"-XMP-xmp:CreateDate=2020:01:02 03:04:05",
                                "-XMP-xmp:ModifyDate=2020:01:02 03:04:06"}));
     },
     true},
    {"XMP without a toolkit",
     [](const QString&, const QString& photo) {
         // The empty value keeps exiftool from naming itself as the toolkit, which it otherwise
         // does in XMP that it writes.
         writeTags(photo, tags({"-XMP-dc:Title=Lake", "-XMP-x:XMPToolkit="}));
     },
     true},
    {"a toolkit with characters XML escapes",
     [](const QString&, const QString& photo) {
         // The ampersand, the angle brackets and the quotes may be stored as entities in the
         // packet; the facts must hold the plain characters again, or they differ from exiftool's.
         writeTags(photo, tags({"-XMP-xmp:CreateDate=2020:01:02 03:04:05",
                                "-XMP-x:XMPToolkit=A & B <c> \"d\" 'e' \xc3\xa9"}));
     },
     true},
    {"everything with a thumbnail",
     [](const QString& folder, const QString& photo) {
         // The <= form below makes exiftool take the tag's value from the contents of a file, so
         // the thumbnail has to exist before writeTags runs.
         const QString small = makeImage(folder, QStringLiteral("small.jpg"), QSize(160, 120));
         writeTags(photo, tags({"-AllDates=2019:05:06 07:08:09", "-IPTC:Keywords=one",
                                "-IPTC:By-line=Me", "-Photoshop:IPTCDigest=new",
                                "-XMP-xmp:CreateDate=2019:05:06 07:08:09", "-XMP-dc:Title=Lake"}) +
                              QStringList{QStringLiteral("-ThumbnailImage<=") + small});
     },
     true},
    {"a packet written by another program",
     [](const QString& folder, const QString& photo) {
         const QString packet = folder + QStringLiteral("/packet.xmp");
         writeAll(packet, kAttributePacket);
         // Writing XMP as a block stores the packet as it stands. Setting single tags would have
         // exiftool compose the XMP itself, and the attribute form and single quotes would be
         // lost.
         writeTags(photo, QStringList{QStringLiteral("-XMP<=") + packet});
     },
     true},
    {"an extended XMP packet",
     [](const QString&, const QString& photo) {
         // A JPEG segment holds less than 65536 bytes, so 70000 characters cannot fit in one and
         // the XMP is spread over several. This is the row where read must decline.
         writeTags(photo, QStringList{QStringLiteral("-XMP-dc:Description=") + QString(70000, u'x'),
                                      QStringLiteral("-XMP-xmp:CreateDate=2020:01:02 03:04:05")});
     },
     false},
};

} // namespace

// The facts read in process are the facts that exiftool gives; where they cannot be read here
// as exiftool reads them, there are none and the writer asks exiftool.
TEST(JpegMetadata, FactsAreExiftoolsOrNone) {
    // The expected values come from exiftool, so the real program has to be linked into the
    // application folder before tagValues is called.
    AppFolder app;
    app.linkRealExiftool();
    QTemporaryDir folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString photo =
            makeImage(folder.path(), QStringLiteral("photo.jpg"), QSize(321, 241));
        c.make(folder.path(), photo);
        const auto ours = jpegmetadata::read(photo);
        const jpegmetadata::Facts theirs = jpegmetadata::fromToolValues(
            imagedestination::tagValues(photo, jpegmetadata::toolTags()));
        // Checked in both directions: declining a file that should be read fails, and so does
        // reading one that should be left to exiftool. Without this, a read that always declined
        // would pass.
        ASSERT_EQ(ours.has_value(), c.inProcess);
        if (ours) {
            EXPECT_EQ(*ours, theirs);
        }
    }
}

// Damaged and foreign files give no facts (or exiftool's), never a crash or a wrong answer.
TEST(JpegMetadata, DamagedFilesGiveNoFactsOrExiftools) {
    AppFolder app;
    app.linkRealExiftool();
    QTemporaryDir folder;
    const QString whole = makeImage(folder.path(), QStringLiteral("whole.jpg"), QSize(190, 142));
    writeTags(whole, tags({"-IPTC:Keywords=one", "-Photoshop:IPTCDigest=new",
                           "-XMP-xmp:CreateDate=2020:01:02 03:04:05"}));
    const QByteArray bytes = readAll(whole);
    const QString png = makeImage(folder.path(), QStringLiteral("picture.png"));
    EXPECT_FALSE(jpegmetadata::read(png));
    EXPECT_FALSE(jpegmetadata::read(folder.path() + QStringLiteral("/missing.jpg")));
    // The cuts fall inside the second marker, early in the headers, just behind a Photoshop
    // resource signature and in the middle of the word xmpmeta. The last two rely on the tags
    // written above: for a text that is not found, indexOf gives -1 and the cut would land at byte
    // 9 or 4.
    for (const qsizetype cut :
         {qsizetype(3), qsizetype(40), bytes.indexOf("8BIM") + 10, bytes.indexOf("xmpmeta") + 5}) {
        SCOPED_TRACE(cut);
        const QString damaged = folder.path() + QStringLiteral("/cut.jpg");
        writeAll(damaged, bytes.left(cut));
        const auto ours = jpegmetadata::read(damaged);
        // Having no facts is a valid outcome here. Facts that are given must equal what exiftool
        // says about the same cut file, not about the whole one.
        if (ours) {
            EXPECT_EQ(*ours, jpegmetadata::fromToolValues(
                                 imagedestination::tagValues(damaged, jpegmetadata::toolTags())));
        }
    }
}
