#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>

// Single frames of a video file, decoded in process by FFmpeg's libraries.
namespace qs::videoframes {

// The frame at the time that chooseTime gives for the video's duration (both in seconds):
// the key frame at or before that time, as RGB pixels at the stored frame size. A file
// whose only pictures are covers (a song) gives its cover as stored. A null image when the file
// has no video stream or cover that can be decoded, or when opening, seeking and decoding
// together take longer than limit (the decode is then interrupted).
QImage frameAt(const QString& path, const std::function<double(double duration)>& chooseTime,
               std::chrono::milliseconds limit);

// Whether the file's only pictures are covers, by what its header says: it has a video stream
// marked as an attached picture (a song's cover art) and no other video stream. Such a file is
// a song, whatever its name says. False when the file cannot be opened within limit.
bool coversOnly(const QString& path, std::chrono::milliseconds limit);

} // namespace qs::videoframes
