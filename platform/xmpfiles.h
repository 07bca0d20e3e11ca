#pragma once

#include <QString>
#include <memory>
#include <mutex>

// XMP packets of files, read and written in place through the XMP toolkit (exempi). Every
// failure of the toolkit is raised as a PlatformError carrying the toolkit's error code, so a
// caller can tell "the toolkit found no packet" (a plain false) from "the toolkit failed".
namespace qs::xmpfiles {

// The published schemas whose date properties the application sets.
enum class Schema {
    Exif,      // http://ns.adobe.com/exif/1.0/
    Tiff,      // http://ns.adobe.com/tiff/1.0/
    Photoshop, // http://ns.adobe.com/photoshop/1.0/ (the IPTC Core schema's Date Created)
};

// An XMP date-time with a date and a time of day and no time zone.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One XMP packet in memory.
class Packet {
public:
    Packet(); // empty
    ~Packet();
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    // Sets the property to the toolkit's own text of the date-time.
    void setDate(Schema schema, const char* name, const DateTime& value);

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

// A file opened through the toolkit's file handlers.
class File {
public:
    // Opens the file for update; the toolkit finds its format itself.
    explicit File(const QString& path);
    // Releases the handler; a file that was not closed with closeSafely() is left as it was.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads the file's packet into packet. False when the toolkit finds none.
    bool getXmp(Packet& packet);
    bool canPutXmp(const Packet& packet);
    void putXmp(const Packet& packet);
    // Writes what was put and closes the file. The toolkit writes a new file beside the old
    // and swaps the two, so the file's permission bits are carried over to the new one.
    void closeSafely();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace qs::xmpfiles
