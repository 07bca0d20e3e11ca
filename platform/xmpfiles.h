#pragma once

#include <QString>
#include <memory>
#include <mutex>

// XMP packets of files, read through the XMP toolkit (exempi). Files are only ever opened for
// reading: opened for update, the toolkit rewrites some damaged JPEGs in place (it pads them
// with zeros to where their broken segment lengths point) before anything is put. Every
// failure of the toolkit is raised as a PlatformError carrying the toolkit's error code, so a
// caller can tell "the toolkit found no packet" (a plain false) from "the toolkit failed".
namespace qs::xmpfiles {

// One XMP packet in memory.
class Packet {
public:
    Packet(); // empty
    ~Packet();
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

private:
    friend class File;
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// The toolkit keeps global state that its file handlers read and write without a lock: a race
// checker (valgrind's helgrind) finds unguarded accesses to the library's globals while packets
// are read and files closed on four threads at once, each with files of its own. So only one
// thread works with the toolkit at a time: hold this lock from before a File or Packet is made
// until after the last of them is gone.
std::unique_lock<std::mutex> exclusive();

// A file opened for reading through the toolkit's file handlers.
class File {
public:
    // Opens the regular file at path read-only; the toolkit finds its format itself. Anything
    // else at the path (a named pipe, a folder) is refused before the toolkit sees it.
    explicit File(const QString& path);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads the file's packet into packet. False when the toolkit finds none.
    bool getXmp(Packet& packet);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace qs::xmpfiles
