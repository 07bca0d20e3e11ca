#pragma once

#include "tests/support/printers.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

#include <sys/types.h>

// Media files made in the test from real tools, and the real exiftool as the oracle of
// what a file holds.
namespace qs::test {

// A JPEG (or PNG, TIFF, ... by the name's extension) written by Qt.
QString makeImage(const QString& folder, const QString& name, QSize size = QSize(64, 48));

// Runs the installed exiftool with the arguments and returns its standard output.
// Fails the current test when it cannot be run.
QByteArray exiftool(const QStringList& arguments);
// One tag's value as exiftool prints it with -s3 (empty when absent), e.g. "ExifIFD:CreateDate".
QString tagValue(const QString& path, const QString& tag);
// Writes tags, e.g. {"-ExifIFD:CreateDate=2019:05:06 07:08:09"}, in place.
void writeTags(const QString& path, const QStringList& assignments);
// Every embedded date and time tag of the file as exiftool prints it ("[Group] Tag : value",
// every copy, video dates in local time with their offset), the file system's own left out,
// followed by the IPTC digest and the XMP toolkit's stamp when the file has them.
QStringList dateTags(const QString& path);

// A two-second MP4, MOV or 3GP (by the name's extension) made by ffmpeg, with a creation time
// such as "2019-05-06T07:08:09Z" when one is given.
QString makeVideo(const QString& folder, const QString& name, const QString& creationTime = {});

// A HEIC made by heif-enc from a picture written by Qt; with thumbnail true it carries a
// thumbnail image as well.
QString makeHeic(const QString& folder, const QString& name, bool thumbnail = false);

// A JPEG 2000 (.jp2, .jpx, .j2k: a JP2 file; .j2c: a bare codestream) or JPEG XL (.jxl)
// picture of ffmpeg's test pattern, made by ffmpeg with OpenJPEG or libjxl.
QString makeStill(const QString& folder, const QString& name, QSize size = QSize(160, 120));

// A DNG of linear RGB data: a TIFF written by Qt that exiftool makes a DNG of. LibRaw and
// half_mt decode it; Qt's TIFF reader does not.
QString makeDng(const QString& folder, const QString& name, QSize size = QSize(96, 64));

// Runs a program and returns its standard output; exit status in *status when given.
QByteArray run(const QString& program, const QStringList& arguments, int* status = nullptr,
               QByteArray* errors = nullptr);

// The local time zone (TZ) for the life of the object, for this process and the programs it
// starts; the previous zone comes back at its end. The kept exiftool processes, which read the
// zone when they start, are ended both times.
class LocalZone {
public:
    explicit LocalZone(const char* zone);
    ~LocalZone();
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool had_;
    QByteArray previous_;
};

// Runs a program that makes a fixture; fails the current test, with the program's messages,
// when it exits with an error.
void runTool(const QString& program, const QStringList& arguments);

// Sets the modification time of a file (the access time too).
void setModificationTime(const QString& path, std::time_t when);

// The inode number of the file at path: a file rewritten through a copy gets a new one.
ino_t inodeOf(const QString& path);

// Every name in a folder, hidden ones included, sorted.
QStringList entries(const QString& folder);
// The permission bits of a file, and setting them.
mode_t modeOf(const QString& path);
void setMode(const QString& path, mode_t mode);

// Lets events through until done() holds; false when ms have passed first.
bool waitUntil(const std::function<bool()>& done, int ms = 60000);

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

} // namespace qs::test
