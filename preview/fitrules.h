#pragma once

#include <QSize>
#include <QString>

// The size rules of the preview pane and the thumbnail cache, and which route a file takes,
// as pure functions.
namespace qs {

// Fits a picture into the viewer, keeping its proportions and never enlarging it. The
// ratios are held as 32-bit floats, so a side can come out a pixel shorter than exact
// arithmetic gives (534 x 300 in 488 x 250 is 444 x 250).
QSize fitpreview(QSize picture, QSize viewer);

// A side greater than this starts the quarter reduction; a side of exactly this is kept.
inline constexpr int kQuarterReductionLimit = 4000;
// The picture's size after the quarter reduction: a quarter of each side, truncated, when
// either side is greater than 4000; otherwise unchanged.
QSize quarterreduction(QSize picture);

// The cache entry's size: 160 wide for a landscape picture, 120 high otherwise, the other
// side from a 32-bit ratio and truncated. Small pictures are enlarged as well.
QSize fitthumbnail(QSize picture);

// The time of the frame that a video's thumbnail shows, for its duration in seconds.
double frametime(double duration);

// What the preview pane does with a file, by the end of its path in any letter case.
enum class PreviewKind { Video, Photo, Other };
PreviewKind previewkind(const QString& path);

// How the thumbnail builder gets its picture, by the end of the path in any letter case.
enum class ThumbnailRoute { VideoFrame, HalfMt, GprTool, DecoderThumbnail };
ThumbnailRoute thumbnailroute(const QString& path);

// GoPro's GPR photos are converted by gpr_tool first, in the preview and the cache alike.
bool isgpr(const QString& path);

} // namespace qs
