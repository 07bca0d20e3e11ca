#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>

// The converter programs of the preview and the thumbnail cache: LibRaw's half_mt for camera
// RAW and GoPro's gpr_tool for GPR photos, both in the application's executable folder and
// skipped when they are not there. Each runs in a private temporary folder (mode 0700) that
// is removed with its output once the output has been decoded, so no file ever appears
// beside the user's photo and a failed conversion never shows an older picture.
namespace qs {

// How long a converter may run before it is killed and gives no picture. Tests shorten it.
std::chrono::milliseconds converterlimit();
void setconverterlimit(std::chrono::milliseconds limit);
inline constexpr std::chrono::milliseconds kConverterLimit{60000};

QString halfmtprogram();  // executable folder / half_mt
QString gprtoolprogram(); // executable folder / gpr_tool

// Gives decode the JPEG that gpr_tool made of the GPR photo at path, named after the photo's
// name without its extension, and returns what decode returns. A null image when gpr_tool is
// missing, fails or times out; decode is then not called unless gpr_tool wrote a file.
QImage gprconversion(const QString& path, const std::function<QImage(const QString&)>& decode);

// What half_mt writes: a TIFF ("-w -T", the preview's RAW fallback) or a PPM ("-w", the
// thumbnails of ORF and MRW photos).
enum class HalfMtOutput { Tiff, Ppm };
// Runs half_mt on a link to the photo and gives decode its output; a null image when half_mt
// is missing, times out or writes nothing.
QImage halfmtconversion(const QString& path, HalfMtOutput output,
                        const std::function<QImage(const QString&)>& decode);

} // namespace qs
