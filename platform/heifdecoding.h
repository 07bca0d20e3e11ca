#pragma once

#include <QImage>

struct heif_context;
struct heif_image_handle;

// HEIC decoding on several threads. libheif decodes the tiles of a grid image on threads of its
// own, but hands a picture of one piece to libde265 with a single worker thread, which leaves a
// 12-megapixel photo to one core. This layer gives libheif an HEVC decoder that runs libde265
// with several worker threads (it decodes the rows of a picture coded for wavefront decoding in
// parallel), and gives every context as many tile threads as the machine has cores. The
// decoded pixels are the same as with libheif's own decoder: libde265 decodes them either way.
namespace qs::heifdecoding {

// Registers the decoder with libheif (once, on the first call) and sets the context's tile
// threads. Call it on every new context before decoding.
void prepare(heif_context* context);

// The primary picture of handle, scaled to fit within maxPixels on its longer side by averaging
// the boxes of an even grid straight from libheif's planar RGB: the full picture is never
// interleaved, nor scaled as a whole. Null for a picture with alpha or of more than 8 bits;
// the caller then decodes it the usual way. A picture smaller than maxPixels keeps its size.
QImage scaledFromPlanes(heif_image_handle* handle, int maxPixels);

} // namespace qs::heifdecoding
