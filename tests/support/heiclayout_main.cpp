// heiclayout OUT.heic IN.png ORIENTATION MATRIX FULLRANGE BITS CHROMA CROPBOX TILEWIDTH
// TILEHEIGHT: writes the picture IN.png as a HEIC of the layout (tests/support/heiclayouts.h)
// through libheif's encoder. A program of its own, so that a test run under valgrind does not
// run the encoder there.
#include "tests/support/heiclayouts.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <vector>

using namespace qs::test;

namespace {

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;

// Ends the whole process on an error, so callers carry on as if each step had worked. The message
// goes to stderr, which runTool() puts into the test's failure.
void expectOk(const heif_error& error, const char* step) {
    if (error.code == heif_error_Ok)
        return;
    std::fprintf(stderr, "%s: %s\n", step, error.message);
    std::exit(1);
}

// The same for conditions that carry no libheif error.
void expect(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// The picture as libheif's encoder takes it: interleaved RGB of 8 bits, or of 10 bits in two
// bytes each.
heif_image* encoderInput(const QImage& picture, int bits) {
    const int width = picture.width();
    const int height = picture.height();
    heif_image* image = nullptr;
    expectOk(heif_image_create(width, height, heif_colorspace_RGB,
                               bits > 8 ? heif_chroma_interleaved_RRGGBB_LE
                                        : heif_chroma_interleaved_RGB,
                               &image),
             "heif_image_create");
    expectOk(heif_image_add_plane(image, heif_channel_interleaved, width, height, bits),
             "heif_image_add_plane");
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Sixteen bits a channel, whatever the picture's own format, so both depths come from one
    // source by a shift.
    const QImage deep = picture.convertToFormat(QImage::Format_RGBX64);
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const QRgba64*>(deep.constScanLine(y));
        // A row of the plane may be longer than its pixels, so rows are found by the stride, not
        // by the width.
        uint8_t* line = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            const int values[] = {from[x].red(), from[x].green(), from[x].blue()};
            for (int c = 0; c < 3; ++c) {
                if (bits > 8) {
                    // For 10 bits the shift is 6: 65535 becomes 1023, stored as 0xff and then
                    // 0x03, low byte first as the LE format wants.
                    const int sample = values[c] >> (16 - bits);
                    line[(x * 3 + c) * 2] = uint8_t(sample & 0xff);
                    line[(x * 3 + c) * 2 + 1] = uint8_t(sample >> 8);
                } else {
                    line[x * 3 + c] = uint8_t(values[c] >> 8);
                }
            }
        }
    }
    // The caller owns the image and releases it.
    return image;
}

// One picture of the layout (without its grid) written by libheif's encoder into a context.
Context encoded(const QImage& picture, const HeicLayout& layout, int orientation) {
    Context context(heif_context_alloc(), &heif_context_free);
    heif_encoder* encoder = nullptr;
    expectOk(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder),
             "encoder");
    heif_encoder_set_lossy_quality(encoder, 70);
    expectOk(heif_encoder_set_parameter(encoder, "chroma", layout.chroma), "chroma");
    // The options below hold only a plain pointer to this profile, so it has to outlive the
    // encoding. Declared first, it is destroyed after them.
    std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclx(
        heif_nclx_color_profile_alloc(), &heif_nclx_color_profile_free);
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients(layout.matrix);
    nclx->full_range_flag = layout.fullRange ? 1 : 0;
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), &heif_encoding_options_free);
    options->save_alpha_channel = 0;
    // 1 keeps libheif's own handling of odd sizes, 0 lets it write the clap box.
    options->macOS_compatibility_workaround = layout.cropBox ? 0 : 1;
    options->output_nclx_profile = nclx.get();
    // libheif numbers orientations as EXIF does, so 1 to 8 convert directly. writeGrid() passes 1
    // for its tiles.
    options->image_orientation = heif_orientation(orientation);
    heif_image* image = encoderInput(picture, layout.bits);
    expectOk(heif_context_encode_image(context.get(), image, encoder, options.get(), nullptr),
             "heif_context_encode_image");
    heif_image_release(image);
    heif_encoder_release(encoder);
    return context;
}

// libheif's write callback: the last argument is the array that written() handed over, and each
// call adds to its end.
heif_error appendTo(heif_context*, const void* data, size_t size, void* bytes) {
    static_cast<QByteArray*>(bytes)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

QByteArray written(heif_context* context) {
    QByteArray bytes;
    heif_writer writer{1, &appendTo};
    expectOk(heif_context_write(context, &writer, &bytes), "heif_context_write");
    return bytes;
}

// --- Reading the few boxes of a file that libheif's encoder wrote.

quint64 bigEndian(const QByteArray& bytes, qsizetype at, int size) {
    // The bytes 01 2C read as 0x012C, 300. A size of 0 reads nothing and gives 0, which
    // codedPicture() relies on for fields that an iloc box leaves out. The range must lie within
    // the bytes.
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

// All positions are offsets into the whole file, so the contents of a box can be searched by
// passing its payload and end back to boxesIn(). The end is one past the last byte.
struct Box {
    QByteArray type;
    qsizetype start = 0;   // of the box
    qsizetype payload = 0; // of what follows its header
    qsizetype end = 0;
};

// Lists the boxes of one level, without going into them. The loop needs eight bytes, the smallest
// header, to go on.
std::vector<Box> boxesIn(const QByteArray& bytes, qsizetype from, qsizetype to) {
    std::vector<Box> boxes;
    while (from + 8 <= to) {
        Box box;
        box.start = from;
        box.type = bytes.mid(from + 4, 4);
        quint64 size = bigEndian(bytes, from, 4);
        box.payload = from + 8;
        // Size 1 means that the real size follows the type in 64 bits, which makes the header 16
        // bytes long.
        if (size == 1) {
            size = bigEndian(bytes, from + 8, 8);
            box.payload += 8;
        } else if (size == 0) {
            // Size 0 means that the box runs to the end of the range.
            size = quint64(to - from);
        }
        box.end = from + qsizetype(size);
        // A size below 8 would not get past the header, and an end beyond the range would read
        // outside it. The walk stops there and keeps the boxes found before.
        if (size < 8 || box.end > to)
            break;
        boxes.push_back(box);
        from = box.end;
    }
    return boxes;
}

std::optional<Box> find(const std::vector<Box>& boxes, const char* type) {
    for (const Box& box : boxes)
        if (box.type == type)
            return box;
    return std::nullopt;
}

// The coded picture of a one-picture file: its decoder configuration box (hvcC) and its data.
struct CodedPicture {
    QByteArray configuration;
    QByteArray data;
};

// pitm names the primary item, iloc says where its bytes lie, and the hvcC box within iprp and
// ipco holds the decoder's settings. The first hvcC is taken, which suits a file with one coded
// picture.
CodedPicture codedPicture(const QByteArray& file) {
    CodedPicture coded;
    const auto meta = find(boxesIn(file, 0, file.size()), "meta");
    expect(meta.has_value(), "the encoder wrote no meta box");
    // meta is a full box: version and flags come first.
    const std::vector<Box> inside = boxesIn(file, meta->payload + 4, meta->end);
    const auto iloc = find(inside, "iloc");
    const auto iprp = find(inside, "iprp");
    const auto pitm = find(inside, "pitm");
    expect(iloc && iprp && pitm, "the encoder wrote no iloc, iprp or pitm box");
    // iprp and ipco are plain boxes, so their contents start right at the payload. The hvcC box is
    // copied with its header, ready for writeGrid() to append as a property.
    if (const auto ipco = find(boxesIn(file, iprp->payload, iprp->end), "ipco"))
        if (const auto hvcC = find(boxesIn(file, ipco->payload, ipco->end), "hvcC"))
            coded.configuration = file.mid(hvcC->start, hvcC->end - hvcC->start);
    // The item number follows version and flags: 16 bits in version 0, 32 bits in later ones.
    const int pitmVersion = uchar(file.at(pitm->payload));
    const quint64 primary = bigEndian(file, pitm->payload + 4, pitmVersion == 0 ? 2 : 4);

    qsizetype at = iloc->payload;
    const int version = uchar(file.at(at));
    at += 4;
    // Two sizes share each byte: 0x44 means offsets of 4 bytes and lengths of 4 bytes.
    const int offsetSize = uchar(file.at(at)) >> 4;
    const int lengthSize = uchar(file.at(at)) & 15;
    const int baseSize = uchar(file.at(at + 1)) >> 4;
    // Versions 1 and 2 alone have an extent index; in version 0 these four bits are reserved.
    const int indexSize = version == 1 || version == 2 ? uchar(file.at(at + 1)) & 15 : 0;
    at += 2;
    const int idSize = version < 2 ? 2 : 4;
    const quint64 items = bigEndian(file, at, idSize);
    at += idSize;
    // Entries vary in length, so the ones of other items have to be stepped through field by field
    // to reach the next.
    for (quint64 item = 0; item < items; ++item) {
        const quint64 id = bigEndian(file, at, idSize);
        at += idSize;
        if (version == 1 || version == 2)
            at += 2; // the construction method: 0, offsets into the file
        at += 2;     // the data reference index
        const quint64 base = bigEndian(file, at, baseSize);
        at += baseSize;
        const quint64 extents = bigEndian(file, at, 2);
        at += 2;
        for (quint64 extent = 0; extent < extents; ++extent) {
            at += indexSize;
            const quint64 offset = bigEndian(file, at, offsetSize);
            at += offsetSize;
            const quint64 length = bigEndian(file, at, lengthSize);
            at += lengthSize;
            // An item may be split into several extents; joined in order they make up its data.
            if (id == primary)
                coded.data += file.mid(qsizetype(base + offset), qsizetype(length));
        }
    }
    expect(!coded.configuration.isEmpty() && !coded.data.isEmpty(), "the encoder wrote no picture");
    return coded;
}

// --- Writing the boxes of a grid.

void putBigEndian(QByteArray& into, quint64 value, int size) {
    // The highest byte goes first: 300 in 2 bytes gives 01 2C. Bits above the given size are
    // dropped.
    for (int i = size - 1; i >= 0; --i)
        into.append(char((value >> (8 * i)) & 0xff));
}

// The size counts its own header: a payload of 4 bytes makes a box of 12. The type must have at
// least four characters.
QByteArray box(const char* type, const QByteArray& payload) {
    QByteArray bytes;
    putBigEndian(bytes, quint64(payload.size() + 8), 4);
    bytes.append(type, 4);
    return bytes + payload;
}

// One byte of version and three of flags stand between header and contents.
QByteArray fullBox(const char* type, int version, quint32 flags, const QByteArray& payload) {
    QByteArray head;
    putBigEndian(head, quint64(version), 1);
    putBigEndian(head, flags, 3);
    return box(type, head + payload);
}

// Version 2 of the entry has a 16-bit item number. Flag 1 hides the item, which keeps the tiles
// from being offered as pictures of their own.
QByteArray itemInfo(quint16 id, const char* type, bool hidden) {
    QByteArray payload;
    putBigEndian(payload, id, 2);
    putBigEndian(payload, 0, 2); // no protection
    payload.append(type, 4);
    payload.append('\0'); // no name
    return fullBox("infe", 2, hidden ? 1 : 0, payload);
}

QByteArray spatialExtent(QSize size) {
    QByteArray payload;
    putBigEndian(payload, quint64(size.width()), 4);
    putBigEndian(payload, quint64(size.height()), 4);
    return fullBox("ispe", 0, 0, payload);
}

// EXIF's orientation as the turn (quarters anticlockwise) and the mirror that HEIF applies
// in that order: the mirror axis 0 is the vertical one (left and right change places).
struct Geometry {
    // Quarters run anticlockwise, so EXIF's 6, a quarter clockwise, is 3 here.
    int quarters = 0;
    // 0 is a real axis, so none needs a value of its own.
    int mirror = -1; // none
};

// Orientation 5 swaps rows and columns: a quarter anticlockwise puts the top left corner at the
// bottom left, and the mirror about the horizontal axis brings it back up. Numbers outside 2 to 8
// leave the picture as stored.
Geometry geometryOf(int orientation) {
    switch (orientation) {
    case 2:
        return {0, 0};
    case 3:
        return {2, -1};
    case 4:
        return {0, 1};
    case 5:
        return {1, 1};
    case 6:
        return {3, -1};
    case 7:
        return {3, 1};
    case 8:
        return {1, -1};
    default:
        return {};
    }
}

// Encodes each tile as a file of its own, takes the coded data and configuration out of it, and
// builds one file around them. Item 1 is the grid, and the tiles are items 2 to count + 1, row by
// row from the top left.
void writeGrid(const QString& path, const QImage& picture, const HeicLayout& layout) {
    const QSize tile = layout.tile;
    // Rounded up: a width of 100 with tiles of 64 gives (100 + 63) / 64 = 2 columns.
    const int columns = (picture.width() + tile.width() - 1) / tile.width();
    const int rows = (picture.height() + tile.height() - 1) / tile.height();
    std::vector<CodedPicture> tiles;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // The last tiles reach past the picture; the grid's size cuts them back.
            QImage part(tile, QImage::Format_RGB32);
            part.fill(Qt::black);
            // copy() fills what lies outside the picture with pixels of its own, so the loop takes
            // over only those inside and the rest stays black.
            const QImage piece = picture.copy(column * tile.width(), row * tile.height(),
                                              tile.width(), tile.height());
            for (int y = 0; y < tile.height(); ++y)
                for (int x = 0; x < tile.width(); ++x)
                    if (column * tile.width() + x < picture.width() &&
                        row * tile.height() + y < picture.height())
                        part.setPixel(x, y, piece.pixel(x, y));
            // Tiles are stored unturned; the turn and mirror belong to the grid item and act on
            // the assembled picture.
            const Context context = encoded(part, layout, 1);
            tiles.push_back(codedPicture(written(context.get())));
        }
    const quint16 count = quint16(tiles.size());
    const Geometry geometry = geometryOf(layout.orientation);

    // Properties, numbered from 1 in this order: the tiles' extent, the grid's, the colour,
    // the turn, the mirror, then each tile's decoder configuration.
    QByteArray colour("nclx");
    putBigEndian(colour, heif_color_primaries_ITU_R_BT_709_5, 2);
    putBigEndian(colour, heif_transfer_characteristic_IEC_61966_2_1, 2);
    putBigEndian(colour, quint64(layout.matrix), 2);
    // The range flag is the top bit of its byte, the other seven are reserved.
    putBigEndian(colour, layout.fullRange ? 0x80 : 0, 1);
    // irot and imir are written even when the layout needs neither, so the numbers after them stay
    // fixed. They take effect only where an item is associated with them, so the 0 written for no
    // mirror does nothing.
    QByteArray properties = spatialExtent(tile) + spatialExtent(picture.size()) +
                            box("colr", colour) +
                            box("irot", QByteArray(1, char(geometry.quarters))) +
                            box("imir", QByteArray(1, char(std::max(geometry.mirror, 0))));
    for (const CodedPicture& coded : tiles)
        properties += coded.configuration;
    // Five shared properties come first, so tile i has its configuration at 6 + i.
    constexpr int kFirstConfiguration = 6;

    // Associations of 16 bits each (flags 1): the essential bit, then the property's number.
    QByteArray associations;
    putBigEndian(associations, quint64(count) + 1, 4);
    // The grid has its own extent and the colour, and the turn comes before the mirror, the order
    // that geometryOf() assumes.
    QList<int> gridProperties{2, 3};
    if (geometry.quarters != 0)
        gridProperties << 4;
    if (geometry.mirror >= 0)
        gridProperties << 5;
    putBigEndian(associations, 1, 2);
    putBigEndian(associations, quint64(gridProperties.size()), 1);
    // Turn and mirror are marked essential, as a reader that skipped them would show the wrong
    // picture: property 4 is written as 0x8004.
    for (const int property : gridProperties)
        putBigEndian(associations, quint64(property) | (property > 3 ? 0x8000 : 0), 2);
    // Each tile has three associations: its configuration, marked essential, the tiles' extent and
    // the colour. The first tile is item 2 with 0x8006, 1 and 3.
    for (quint16 i = 0; i < count; ++i) {
        putBigEndian(associations, quint64(i) + 2, 2);
        putBigEndian(associations, 3, 1);
        putBigEndian(associations, quint64(kFirstConfiguration + i) | 0x8000, 2);
        putBigEndian(associations, 1, 2);
        putBigEndian(associations, 3, 2);
    }
    const QByteArray itemProperties =
        box("iprp", box("ipco", properties) + fullBox("ipma", 0, 1, associations));

    // Four bytes of zero, the handler type, twelve reserved bytes and an empty name with its
    // closing zero.
    QByteArray handler(4, '\0');
    handler += "pict";
    handler += QByteArray(12, '\0');
    handler += '\0';
    QByteArray primary;
    putBigEndian(primary, 1, 2);
    QByteArray infos;
    putBigEndian(infos, quint64(count) + 1, 2);
    infos += itemInfo(1, "grid", false);
    for (quint16 i = 0; i < count; ++i)
        infos += itemInfo(quint16(i + 2), "hvc1", true);
    // From item 1, to count items. Their order sets each tile's place in the grid, so it must
    // match the order in which they were cut.
    QByteArray references;
    putBigEndian(references, 1, 2);
    putBigEndian(references, count, 2);
    for (quint16 i = 0; i < count; ++i)
        putBigEndian(references, quint64(i) + 2, 2);

    // The grid's own data: version, flags (16-bit sizes), rows and columns less one, the size.
    QByteArray gridData(2, '\0');
    putBigEndian(gridData, quint64(rows - 1), 1);
    putBigEndian(gridData, quint64(columns - 1), 1);
    // Sixteen bits limit each side to 65535, and the one byte above limits rows and columns to 256
    // each.
    putBigEndian(gridData, quint64(picture.width()), 2);
    putBigEndian(gridData, quint64(picture.height()), 2);

    // The main brand, its minor version 0, then the compatible brands mif1 and heic.
    QByteArray fileType("heic");
    putBigEndian(fileType, 0, 4);
    fileType += "mif1heic";
    const QByteArray head = box("ftyp", fileType);

    // The locations are offsets into the file, known once the metadata's size is: it is built
    // twice, the second time with the right offsets.
    const auto metadata = [&](quint64 dataStart) {
        QByteArray locations;
        putBigEndian(locations, 0x44, 1); // offsets and lengths of 4 bytes
        putBigEndian(locations, 0x00, 1); // no base offset
        putBigEndian(locations, quint64(count) + 1, 2);
        // Each locate() moves the offset on by its length, so the calls must come in the order in
        // which the data is joined below: the grid's first, then the tiles'.
        quint64 offset = dataStart;
        const auto locate = [&](quint16 id, qsizetype length) {
            putBigEndian(locations, id, 2);
            putBigEndian(locations, 0, 2); // this file
            putBigEndian(locations, 1, 2); // one extent
            putBigEndian(locations, offset, 4);
            putBigEndian(locations, quint64(length), 4);
            offset += quint64(length);
        };
        locate(1, gridData.size());
        for (quint16 i = 0; i < count; ++i)
            locate(quint16(i + 2), tiles[i].data.size());
        return fullBox("meta", 0, 0,
                       fullBox("hdlr", 0, 0, handler) + fullBox("pitm", 0, 0, primary) +
                           fullBox("iinf", 0, 0, infos) +
                           fullBox("iref", 0, 0, box("dimg", references)) + itemProperties +
                           fullBox("iloc", 0, 0, locations));
    };
    // Offsets take 4 bytes whatever their value, so the size measured with 0 also holds for the
    // second build.
    const qsizetype metaSize = metadata(0).size();
    QByteArray data = gridData;
    for (const CodedPicture& coded : tiles)
        data += coded.data;
    // The 8 skips the header of mdat. With a head of 24 bytes and metadata of 500, the grid's data
    // starts at 24 + 500 + 8 = 532.
    const QByteArray file =
        head + metadata(quint64(head.size() + metaSize + 8)) + box("mdat", data);
    QFile out(path);
    expect(out.open(QIODevice::WriteOnly) && out.write(file) == file.size(),
           "the file cannot be written");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    // The program's name and ten arguments, in the order that writeHeic() passes them.
    expect(argc == 11, "usage: heiclayout OUT.heic IN.png ORIENTATION MATRIX FULLRANGE BITS "
                       "CHROMA CROPBOX TILEWIDTH TILEHEIGHT");
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QImage picture(QString::fromLocal8Bit(argv[2]));
    expect(!picture.isNull(), "the picture cannot be read");
    HeicLayout layout;
    layout.orientation = std::atoi(argv[3]);
    layout.matrix = std::atoi(argv[4]);
    layout.fullRange = std::atoi(argv[5]) != 0;
    layout.bits = std::atoi(argv[6]);
    // Points into argv, which lasts as long as the program.
    layout.chroma = argv[7];
    layout.cropBox = std::atoi(argv[8]) != 0;
    layout.tile = QSize(std::atoi(argv[9]), std::atoi(argv[10]));
    // A side of 0 or less counts as empty, so the -1 and -1 of an unset QSize lead to the picture
    // of one piece below.
    if (!layout.tile.isEmpty()) {
        writeGrid(path, picture, layout);
        return 0;
    }
    // Without a grid the encoder writes the turn and mirror itself.
    const Context context = encoded(picture, layout, layout.orientation);
    expectOk(heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()),
             "heif_context_write_to_file");
    return 0;
}
