/*
 * Two background threads read files' facts and build thumbnails ahead of the thread that fills the
 * list. expect() queues files, a reader moves an entry from Waiting through Reading to Done, and
 * take() removes the entry and returns its facts only if the file is still the same, reading it
 * itself otherwise. One mutex guards the queues and counters, one condition variable carries the
 * wake-ups for readers and waiting callers alike, and the slow work runs with the mutex released.
 */
#include "medialist/readahead.h"

#include "mediadates/mediacheck.h"
#include "platform/filetimes.h"
#include "platform/keptexiftool.h"
#include "platform/places.h"

#include <QFileInfo>

#include <QFile>
#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qs {

namespace {
constexpr int kReaders = 2;
constexpr int kReaderNiceness = 10;
constexpr int kWarmingTimeoutMs = 10000;
} // namespace

FileFacts readfacts(const QString& path, const QString& kind) {
    FileFacts facts;
    facts.good = ispicgood(path);
    if (facts.good)
        facts.dates = getfiledate(path, kind);
    return facts;
}

// stat() follows links, so a link is known by its target. The change time is recorded as well,
// because a program can set the modification time back, which itself moves the change time.
FileIdentity fileidentity(const QString& path) {
    FileIdentity identity;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    identity.changedSeconds = info.st_ctim.tv_sec;
    identity.changedNanoseconds = info.st_ctim.tv_nsec;
    return identity;
}

ReadAhead::ReadAhead(Identify identify) : identify_(std::move(identify)) {
    for (int i = 0; i < kReaders; ++i)
        threads_.emplace_back([this] { work(); });
}

ReadAhead::~ReadAhead() {
    stop();
}

// The lock ends before the joins, because a reader needs the mutex to see stopping_ and leave. A
// reader in the middle of a file finishes it first. A second call, as from the destructor, finds
// no thread to join.
void ReadAhead::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        entries_.clear();
        thumbnails_.clear();
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void ReadAhead::expect(const std::vector<Expected>& files) {
    if (files.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        // Ahead of the files named before: the loader reaches these first.
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            // Walked from the back, since each goes to the front: A and B named before a queued X
            // give B, X and then A, B, X.
            auto entry = std::make_shared<Entry>();
            entry->file = *file;
            entries_.push_front(std::move(entry));
        }
    }
    changed_.notify_all();
}

FileFacts ReadAhead::take(const QString& path, const QString& kind) {
    std::shared_ptr<Entry> found;
    {
        std::unique_lock lock(mutex_);
        const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
            return entry->file.path == path && entry->file.kind == kind;
        });
        if (at != entries_.end()) {
            found = *at;
            // Once out of the queue, a waiting entry is no longer started by a reader; one being
            // read is waited for rather than read twice. A path named twice has two entries, and
            // each call uses up one.
            entries_.erase(at);
            changed_.wait(lock, [&] { return found->state != Entry::Reading; });
        }
    }
    // Read ahead, and the file is still the one that was read: the result is the one that a
    // read now gives. A file that was not read yet, or has changed, is read now.
    if (found && found->state == Entry::Done && found->usable &&
        found->identity == identify_(path)) {
        ++takenReadAhead_;
        return found->facts;
    }
    ++readOnTheSpot_;
    return readfacts(path, kind);
}

void ReadAhead::forget() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void ReadAhead::warm() {
    {
        std::lock_guard lock(mutex_);
        // Each reader compares this count with its own, so each warms separately; two calls before
        // a reader looks still give it one warming.
        ++warmings_;
    }
    changed_.notify_all();
}

void ReadAhead::buildThumbnail(const QString& path, Step build, Step ready) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        thumbnails_.push_back({path, std::move(build), std::move(ready)});
    }
    changed_.notify_all();
}

// A thumbnail that a reader has already taken off the queue is still built.
void ReadAhead::dropThumbnails() {
    std::lock_guard lock(mutex_);
    thumbnails_.clear();
}

void ReadAhead::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return busy_ == 0 && thumbnails_.empty() &&
               std::none_of(entries_.begin(), entries_.end(),
                            [](const auto& entry) { return entry->state == Entry::Waiting; });
    });
}

void ReadAhead::work() {
    // Below the main thread, which they must never hold up; the decoders' own threads that a
    // reader starts inherit this.
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), kReaderNiceness);
    std::unique_lock lock(mutex_);
    int warmed = 0;
    for (;;) {
        std::shared_ptr<Entry> entry;
        // The order of the tests sets the priority: stopping, warming, files, and thumbnails only
        // when no file waits. entry stays null unless a file was chosen, which is how the branches
        // below tell files from thumbnails.
        changed_.wait(lock, [&] {
            if (stopping_ || warmed < warmings_)
                return true;
            const auto waiting =
                std::find_if(entries_.begin(), entries_.end(), [](const auto& candidate) {
                    return candidate->state == Entry::Waiting;
                });
            if (waiting != entries_.end()) {
                entry = *waiting;
                return true;
            }
            return !thumbnails_.empty();
        });
        if (stopping_)
            return;
        // Raised in the same hold of the lock that picks the work, so waitUntilIdle() cannot see
        // work that is neither queued nor counted.
        ++busy_;
        if (warmed < warmings_) {
            warmed = warmings_;
            lock.unlock();
            const QString tool = places::exiftoolPath();
            if (QFileInfo(tool).isFile())
                keptexiftool::execute(tool, {QStringLiteral("-ver")}, kWarmingTimeoutMs);
            lock.lock();
        } else if (entry) {
            entry->state = Entry::Reading;
            lock.unlock();
            const FileIdentity before = identify_(entry->file.path);
            // Without a creation date the reader gives the moment of the read instead, which a
            // later read would not give.
            const bool timeless = filetimes::creationTime(entry->file.path).has_value();
            FileFacts facts;
            bool read = true;
            try {
                facts = readfacts(entry->file.path, entry->file.kind);
            } catch (...) {
                read = false; // the loader meets the error itself, where it can take it
            }
            // Compared on both sides of the read, so that facts taken while the file was changing
            // are not used.
            const bool unchanged = read && before.exists && identify_(entry->file.path) == before;
            lock.lock();
            // Filled in after a failed read too: take() may be waiting for Done, and an unusable
            // entry sends it to read the file itself.
            entry->identity = before;
            entry->facts = facts;
            entry->usable = unchanged && timeless;
            entry->state = Entry::Done;
        } else {
            Thumbnail thumbnail = std::move(thumbnails_.front());
            thumbnails_.pop_front();
            lock.unlock();
            try {
                thumbnail.build(thumbnail.path);
                thumbnail.ready(thumbnail.path);
            } catch (...) {
                // One file's thumbnail is never worth a reader.
            }
            lock.lock();
        }
        --busy_;
        changed_.notify_all();
    }
}

} // namespace qs
