#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>

// Single frames of a video file, decoded in process by FFmpeg's libraries.
namespace qs::videoframes {

// The frame at the time that chooseTime gives for the video's duration (both in seconds):
// the key frame at or before that time, as RGB pixels at the stored frame size. A null image when the file has no video
// stream that can be decoded, or when opening, seeking and decoding together take longer
// than limit (the decode is then interrupted).
QImage frameAt(const QString& path, const std::function<double(double duration)>& chooseTime,
               std::chrono::milliseconds limit);

} // namespace qs::videoframes
