#pragma once

#include <QImage>
#include <QString>
#include <memory>

struct heif_context;
struct heif_image_handle;

// HEIC decoding on several threads. libheif decodes the tiles of a grid image on threads of its
// own, but hands a picture of one piece to libde265 with a single worker thread, which leaves a
// 12-megapixel photo to one core. This layer gives libheif an HEVC decoder that runs libde265
// with several worker threads (it decodes the rows of a picture coded for wavefront decoding in
// parallel), and gives every context as many tile threads as the machine has cores. The
// decoded pixels are the same as with libheif's own decoder: libde265 decodes them either way.
// It also decides which files libheif is given to read.
namespace qs::heifdecoding {

// A libheif context that frees itself.
using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;

// Whether the file is one for libheif by its file-type box: an "ftyp" box whose main brand, or
// one of its compatible brands, names a HEIF picture or picture sequence. libheif's own
// heif_check_filetype looks at the main brand alone and is sure only of heic, heix and avif: it
// is unsure of mif1, the main brand that many cameras and converters write, calls the sequence
// brands unsupported and knows none of the brands that phones add, though it reads all of these
// files when they hold a picture. Whether one does is for libheif to find out by reading it.
bool hasHeifBrand(const QString& path);

// The file read by libheif and prepared for decoding; none when it has no HEIF brand or libheif
// cannot read it.
Context readFile(const QString& path);

// Registers the decoder with libheif (once, on the first call) and sets the context's tile
// threads. Call it on every new context before decoding.
void prepare(heif_context* context);

// The primary picture of handle, scaled to fit within maxPixels on its longer side by averaging
// the boxes of an even grid of libheif's planar RGB: the full picture is never interleaved, nor
// scaled as a whole. A picture of one piece is averaged down already in the decoder, by an even
// factor of its sides that leaves four times the thumbnail's size, and libheif then applies the
// file's rotation, mirror and colour conversion (matrix, range, bit depth) to that small picture
// instead of the whole one; the tiles of a grid and a cropped picture are decoded whole. Deeper
// samples come down to 8 bits. Null for a picture with alpha; the caller then decodes it the
// usual way. A picture smaller than maxPixels keeps its size.
QImage scaledFromPlanes(heif_image_handle* handle, int maxPixels);

} // namespace qs::heifdecoding
