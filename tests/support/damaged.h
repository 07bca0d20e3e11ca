#pragma once

#include "tests/support/printers.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Damaged media, the ways real files get damaged: cut short at several lengths, emptied,
// bytes flipped in the header and in the metadata blocks, sizes declared far larger than the
// data, and names whose ending says another format than the content. Made in the test from
// good files that the real tools wrote.
namespace qs::test {

// The date that every good file of the corpus carries in its metadata.
inline constexpr const char* kCorpusDate = "2019:05:06 07:08:09";

// The good files: a photo or video of every kind that the readers branch on, each with the
// corpus date in its metadata (where the format has a place for it).
QStringList makeGoodMedia(const QString& folder);

// Damaged copies of one good file, beside it; their names say what was done.
QStringList makeDamagedCopies(const QString& good);

// Good files under names that say another format: a photo named as a video and the other
// way round, sound and video containers (RIFF, Matroska) named as photos, and a RIFF file
// whose date chunk declares more bytes than a reader's buffer holds.
QStringList makeWrongEndings(const QString& folder, const QStringList& goods);

// Songs as a music folder holds them, under the names of videos (.mp4, .mov, .m4v, .3gp, .avi):
// Opus in Ogg with its cover in a METADATA_BLOCK_PICTURE comment, MP3 with an ID3 picture
// (PNG), AAC in MP4 with a cover atom, and Opus without a cover. FFmpeg shows a cover as a
// video stream marked as an attached picture. Names with "cover" have one: a 190 x 142
// picture (makeImage's), to be found again in a frame.
QStringList makeMisnamedSongs(const QString& folder);
inline constexpr int kCoverWidth = 190;
inline constexpr int kCoverHeight = 142;

// The whole corpus in one folder: the good files, their damaged copies, the wrong endings
// and the misnamed songs. Made once per test program; tests that change files work on copies.
const QStringList& damagedCorpus();

// The media kind that the loaders give the date reader for a file name ("pic" or "mov").
QString mediaKind(const QString& path);

// Ends the test program with a message naming what it was doing when one step takes longer
// than limit: a reader that hangs on a file is found by name, not by the test's time-out.
class HangWatch {
public:
    explicit HangWatch(std::chrono::seconds limit = std::chrono::seconds(300));
    ~HangWatch();
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;
    // Starts the next step, with the limit again.
    void step(const QString& what);

private:
    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QString what_;
    std::chrono::steady_clock::time_point started_;
    bool done_ = false;
    std::thread watcher_;
};

} // namespace qs::test
