#pragma once

#include "mediadates/datereader.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qs {

// What a loader reads of one file before it adds its row: the media check and, for a file
// that passes it, the three dates.
struct FileFacts {
    bool good = false; // the media check passed
    filedates dates;   // read only when good
};
// Reads them on the calling thread.
FileFacts readfacts(const QString& path, const QString& kind);

// The file as the file system tells it apart: which file it is, its size and its times.
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0;
    long long modifiedSeconds = 0, modifiedNanoseconds = 0;
    long long changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity fileidentity(const QString& path);

// Reads ahead of a loader on two threads of its own, each with its own kept exiftool: the
// loader names the files that it will reach (expect), and takes each file's facts when it
// reaches it (take). A result read ahead is used only when the file is the same and unchanged
// since (device, inode, size, modification and change time), and when it did not depend on the
// moment of the read (a file system without creation dates gives the clock); otherwise the
// loader reads the file itself, so a row is always the one that a load without read-ahead
// makes. The readers also build thumbnails, after the reads that the loader waits for, and
// report each one as it is ready.
class ReadAhead {
public:
    // How a file is told apart: fileidentity() unless another is given (tests). Called on the
    // reader threads and on the loader's thread alike.
    using Identify = std::function<FileIdentity(const QString& path)>;
    explicit ReadAhead(Identify identify = &fileidentity);
    // Stops the readers (stop()).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    struct Expected {
        QString path;
        QString kind; // the media kind that the loader will read it with
    };
    // Files that the loader will reach soon, in its order. They are read before the files
    // named earlier and not yet read: a folder scan names the files of a folder as it enters
    // it, and reaches them first.
    void expect(const std::vector<Expected>& files);
    // The facts of the file as the loader would read them now: the read-ahead result when it
    // holds, else read on the calling thread (a read in progress is waited for first).
    FileFacts take(const QString& path, const QString& kind);
    // Forgets every file that is expected and not yet taken (the end of a load).
    void forget();
    // Has every reader start its kept exiftool now, if it has none running, so that the first
    // files that need it do not wait for its start (a loader calls this before its first pause).
    void warm();

    // Builds the thumbnail of path with build, on a reader thread, once the expected reads are
    // done, then calls ready(path) on that thread.
    using Step = std::function<void(const QString& path)>;
    void buildThumbnail(const QString& path, Step build, Step ready);
    // Drops the thumbnails not yet begun.
    void dropThumbnails();
    // Waits until nothing is being read or built and nothing is waiting (tests, benchmarks).
    void waitUntilIdle();

    // Ends the readers: what is waiting is dropped, the reads and thumbnails in progress are
    // finished, and the reader threads have ended when it returns. From then on nothing is read
    // ahead or built: take() reads each file on the calling thread and thumbnails are dropped.
    // The quit calls it before anything that a reader uses goes away. Main thread only.
    void stop();
    // stop() has begun; may be asked on any thread (a long step may end early).
    bool stopRequested() const { return stopping_.load(); }
    // How many facts take() gave from the readers, and how many it read itself.
    int takenReadAhead() const { return takenReadAhead_; }
    int readOnTheSpot() const { return readOnTheSpot_; }

private:
    struct Entry {
        Expected file;
        enum State { Waiting, Reading, Done } state = Waiting;
        FileIdentity identity;
        FileFacts facts;
        bool usable = false;
    };
    struct Thumbnail {
        QString path;
        Step build, ready;
    };

    void work();

    const Identify identify_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Entry>> entries_; // in the order in which they are read
    std::deque<Thumbnail> thumbnails_;
    int busy_ = 0;
    int warmings_ = 0; // how many times warm() was called; each reader follows on its own
    std::atomic<int> takenReadAhead_{0};
    std::atomic<int> readOnTheSpot_{0};
    std::atomic<bool> stopping_{false}; // set under mutex_, so that a waiting reader sees it
    std::vector<std::thread> threads_;
};

} // namespace qs
