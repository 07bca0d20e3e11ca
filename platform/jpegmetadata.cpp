/*
 * Finds out which IPTC, XMP and digest facts a JPEG file holds without running exiftool, and gives
 * none where its reading might differ from exiftool's. read walks the segments before the picture
 * data, collects the XMP packets and the joined Photoshop resources, and then fills one Facts from
 * both. The second route to the same Facts is a pair: toolTags lists what to ask exiftool for, and
 * fromToolValues turns its answers into the struct.
 */
#include "platform/jpegmetadata.h"

#include "platform/imagesource.h"
#include "platform/xmpfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <exempi/xmpconsts.h>
#include <exiv2/exiv2.hpp>

namespace qs::jpegmetadata {

namespace {

// The lengths are given because each header ends in a zero byte that belongs to it, and a plain C
// string would stop before it: 28 characters and the zero make 29.
const QByteArray kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kPhotoshopHeader("Photoshop 3.0\0", 14);
constexpr quint16 kIptcResource = 0x0404;
constexpr quint16 kXmpResource = 0x0424;
constexpr quint16 kDigestResource = 0x0425;

// Reads two bytes, high byte first: 0x01 0xF4 is 500. The casts keep bytes above 0x7F from turning
// negative. The caller must have checked that both bytes exist.
quint16 word(const QByteArray& bytes, qsizetype at) {
    return quint16((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]));
}

quint32 longWord(const QByteArray& bytes, qsizetype at) {
    return (quint32(word(bytes, at)) << 16) | word(bytes, at + 2);
}

// The blocks of the segments before the picture data that the facts come from.
struct Blocks {
    QList<QByteArray> xmp;   // standard XMP packets (APP1)
    QByteArray photoshop;    // the Photoshop resources of every APP13 segment, joined
    bool unreadable = false; // something that only exiftool reads as exiftool does
};

// Reads marker after marker up to the picture data. At the first thing that does not fit, it sets
// unreadable and stops, and read then drops whatever was collected.
Blocks segments(const QString& path) {
    Blocks blocks;
    QFile file(path);
    if (!imagesource::isRegularFile(path) || !file.open(QIODevice::ReadOnly) ||
        file.read(2) != QByteArray("\xFF\xD8", 2)) {
        blocks.unreadable = true;
        return blocks;
    }
    for (;;) {
        char byte = 0;
        if (!file.getChar(&byte) || uchar(byte) != 0xFF) {
            blocks.unreadable = true;
            return blocks;
        }
        // A marker may be preceded by any number of 0xFF fill bytes; the first other byte is its
        // code.
        while (uchar(byte) == 0xFF)
            if (!file.getChar(&byte)) {
                blocks.unreadable = true;
                return blocks;
            }
        const uchar marker = uchar(byte);
        if (marker == 0xDA || marker == 0xD9) // the picture data, or the end
            return blocks;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue; // markers without a length
        const QByteArray lengthBytes = file.read(2);
        // The length counts its own two bytes, so less than 2 is impossible, and a stored 16 means
        // a payload of 14.
        if (lengthBytes.size() != 2 || word(lengthBytes, 0) < 2) {
            blocks.unreadable = true;
            return blocks;
        }
        const qint64 length = word(lengthBytes, 0) - 2;
        if (marker != 0xE1 && marker != 0xED) {
            // Seeking beyond the end of a file can succeed, so the position is compared with the
            // size to notice a truncated segment.
            if (!file.seek(file.pos() + length) || file.pos() > file.size()) {
                blocks.unreadable = true;
                return blocks;
            }
            continue;
        }
        const QByteArray payload = file.read(length);
        if (payload.size() != length) {
            blocks.unreadable = true;
            return blocks;
        }
        // The same marker also carries the Exif block, which matches neither test and is passed
        // over.
        if (marker == 0xE1) {
            if (payload.startsWith(kXmpHeader))
                blocks.xmp << payload.mid(kXmpHeader.size());
            else if (payload.startsWith("http://ns.adobe.com/") || payload.startsWith("XMP\0"))
                blocks.unreadable = true; // extended XMP, or a packet under another header
        } else if (payload.startsWith(kPhotoshopHeader)) {
            // Resources too large for one segment continue in the next, so the parts are joined in
            // file order before they are parsed.
            blocks.photoshop += payload.mid(kPhotoshopHeader.size());
        } else if (payload.startsWith("Adobe_Photoshop")) {
            blocks.unreadable = true;
        }
    }
}

// The IPTC block and the stored digest among the Photoshop resources; false when they cannot
// be read as exiftool reads them.
bool photoshopResources(const QByteArray& resources, Facts& facts) {
    bool iptcSeen = false;
    qsizetype at = 0;
    // The smallest resource has 12 bytes: 4 of signature, 2 of id, 2 for an empty name and 4 of
    // size. A shorter rest is ignored.
    while (resources.size() - at >= 12) {
        const QByteArray signature = resources.mid(at, 4);
        if (signature == QByteArray(4, '\0'))
            break; // padding at the end
        static const QList<QByteArray> signatures{"8BIM", "PHUT", "DCSR", "AgHg", "MeSa"};
        if (!signatures.contains(signature))
            return false;
        const quint16 id = word(resources, at + 4);
        const int nameLength = uchar(resources[at + 6]);
        // The name is a length byte and its characters, padded to an even total: a length of 0
        // takes 2 bytes, and 4 or 5 take 6.
        const qsizetype sizeAt = at + 6 + ((1 + nameLength + 1) & ~1);
        if (resources.size() - sizeAt < 4)
            return false;
        const quint32 size = longWord(resources, sizeAt);
        const qsizetype dataAt = sizeAt + 4;
        // Compared in 64 bits, so a damaged size near 4 GB cannot overflow and pass. The check
        // before keeps the left side from being negative.
        if (quint64(resources.size() - dataAt) < size)
            return false;
        const QByteArray data = resources.mid(dataAt, size);
        if (signature == "8BIM") {
            // XMP stored in here would compete with the packet from the XMP segment, so the file
            // is left to exiftool.
            if (id == kXmpResource)
                return false;
            if (id == kIptcResource) {
                if (iptcSeen)
                    return false;
                iptcSeen = true;
                Exiv2::IptcData iptc;
                if (!data.isEmpty() &&
                    Exiv2::IptcParser::decode(
                        iptc, reinterpret_cast<const Exiv2::byte*>(data.constData()),
                        quint32(data.size())) != 0)
                    return false;
                // An IPTC block without entries counts as no IPTC, and its digest stays empty. The
                // digest is taken over the bytes as stored, not over the decoded entries.
                facts.iptc = !iptc.empty();
                if (facts.iptc)
                    facts.currentIptcDigest = QString::fromLatin1(
                        QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
            } else if (id == kDigestResource) {
                // An MD5 digest has 16 bytes. Both digests end up as 32 lower-case hex digits, so
                // they can be compared as text.
                if (size != 16)
                    return false;
                facts.iptcDigest = QString::fromLatin1(data.toHex());
            }
        }
        // Data is padded to an even length: 5 bytes advance by 6. If the last pad byte is absent,
        // at lands one past the end, and the signed subtraction in the loop's condition still ends
        // it.
        at = dataAt + size + (size & 1);
    }
    return true;
}

// The text of an attribute value with XML's entities read; none for one that is not known here.
std::optional<QString> attributeText(const QString& raw) {
    QString text;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'&') {
            text += raw[i];
            continue;
        }
        // An ampersand that no semicolon follows is not valid XML, so the value is given up.
        const qsizetype end = raw.indexOf(u';', i);
        if (end < 0)
            return std::nullopt;
        const QString entity = raw.mid(i + 1, end - i - 1);
        static const QMap<QString, QChar> named{{QStringLiteral("amp"), u'&'},
                                                {QStringLiteral("lt"), u'<'},
                                                {QStringLiteral("gt"), u'>'},
                                                {QStringLiteral("quot"), u'"'},
                                                {QStringLiteral("apos"), u'\''}};
        if (named.contains(entity)) {
            text += named.value(entity);
        } else if (entity.startsWith(u'#')) {
            bool ok = false;
            const uint code = entity.startsWith(QStringLiteral("#x"))
                                  ? entity.mid(2).toUInt(&ok, 16)
                                  : entity.mid(1).toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF)
                return std::nullopt;
            // A code above 0xFFFF takes two QChars, which fromUcs4 produces and a single QChar
            // could not hold.
            text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            return std::nullopt;
        }
        // Continues at the semicolon, which the loop's increment then steps over.
        i = end;
    }
    return text;
}

// The XMP facts of one standard packet; false when the packet is not one to read here.
bool xmpFacts(const QByteArray& packet, Facts& facts) {
    // A packet in UTF-16 or UTF-32 holds zero bytes; exiftool reads those, exempi here not.
    if (packet.contains('\0'))
        return false;
    // One call asks for both properties, and the answers come in the order of the names.
    const auto found = xmpfiles::hasProperties(packet, NS_XAP, {"CreateDate", "ModifyDate"});
    if (!found)
        return false;
    facts.xmpCreateDate = found->at(0);
    facts.xmpModifyDate = found->at(1);
    // The toolkit is the xmptk attribute of the packet's x:xmpmeta (or x:xapmeta) element.
    const QString text = QString::fromUtf8(packet);
    static const QRegularExpression wrapper(
        QStringLiteral("<([A-Za-z_][\\w.-]*):x[am]pmeta\\b([^>]*)>"));
    const auto element = wrapper.match(text);
    if (element.hasMatch()) {
        // The attribute must carry the element's own prefix, which is escaped because it may
        // contain a dot. With the prefix x, x:xmptk="A &amp; B" gives the toolkit "A & B".
        const QRegularExpression attribute(
            QStringLiteral("\\b%1:xmptk\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')")
                .arg(QRegularExpression::escape(element.captured(1))));
        const auto value = attribute.match(element.captured(2));
        if (value.hasMatch()) {
            // Only one of the two quote styles takes part in a match; the group of the other is
            // null.
            const auto toolkit =
                attributeText(value.captured(1).isNull() ? value.captured(2) : value.captured(1));
            if (!toolkit)
                return false;
            facts.xmpToolkit = *toolkit;
        }
    }
    // Named somewhere that the simple form above does not cover: exiftool knows better.
    return !facts.xmpToolkit.isEmpty() || !text.contains(QStringLiteral("xmptk"));
}

} // namespace

std::optional<Facts> read(const QString& path) {
    imagesource::initialize();
    try {
        const Blocks blocks = segments(path);
        // With several packets it is open which one counts, so none is read.
        if (blocks.unreadable || blocks.xmp.size() > 1)
            return std::nullopt;
        // A JPEG with neither block passes both checks below and gives the default Facts, which
        // differs from none: the file was read and holds nothing.
        Facts facts;
        if (!photoshopResources(blocks.photoshop, facts))
            return std::nullopt;
        if (!blocks.xmp.isEmpty() && !xmpFacts(blocks.xmp.front(), facts))
            return std::nullopt;
        return facts;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The names must match the keys that fromToolValues looks up. The last tag is asked for without a
// group and is looked up there under File.
QStringList toolTags() {
    return {QStringLiteral("IPTC:all"),
            QStringLiteral("XMP-xmp:CreateDate"),
            QStringLiteral("XMP-xmp:ModifyDate"),
            QStringLiteral("XMP-x:XMPToolkit"),
            QStringLiteral("Photoshop:IPTCDigest"),
            QStringLiteral("CurrentIPTCDigest")};
}

Facts fromToolValues(const QMap<QString, QString>& values) {
    Facts facts;
    // IPTC:all returns one entry for each tag of the group, so a single key with that prefix
    // proves the block.
    facts.iptc = std::any_of(values.keyBegin(), values.keyEnd(), [](const QString& key) {
        return key.startsWith(QStringLiteral("IPTC:"));
    });
    facts.xmpCreateDate = values.contains(QStringLiteral("XMP-xmp:CreateDate"));
    facts.xmpModifyDate = values.contains(QStringLiteral("XMP-xmp:ModifyDate"));
    // value() gives an empty string for a tag that was not reported, the same as read leaves for a
    // missing one.
    facts.xmpToolkit = values.value(QStringLiteral("XMP-x:XMPToolkit"));
    facts.iptcDigest = values.value(QStringLiteral("Photoshop:IPTCDigest"));
    facts.currentIptcDigest = values.value(QStringLiteral("File:CurrentIPTCDigest"));
    return facts;
}

} // namespace qs::jpegmetadata
