/*
 * Makes small media files with Qt, ffmpeg, heif-enc and exiftool, and reads back what a file holds
 * so that tests can compare it. External programs go through run(), which blocks until the program
 * ends, and the helpers above it turn a nonzero exit status into a test failure. The file makers
 * report with EXPECT and return the path even after a failure, so the calling test goes on. The
 * setters use ASSERT, which leaves only the setter itself, not the test that called it.
 */
#include "tests/support/fixtures.h"

#include "platform/keptexiftool.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qs::test {

// The corner block makes the picture uneven: at 64x48 it covers the 32x24 pixels at the top left,
// so a half turn or a left-right flip moves it.
QString makeImage(const QString& folder, const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(230, 180, 20));
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

QByteArray run(const QString& program, const QStringList& arguments, int* status,
               QByteArray* errors) {
    QProcess process;
    // A program that reads its input meets the end of it at once instead of waiting, which matters
    // because the waits below have no time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // On this path *status and *errors stay as the caller set them; the failure recorded here is
    // what fails the test.
    if (!process.waitForStarted(-1)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    // QProcess collects both output channels while it waits, so a program with much to print does
    // not stall on a full pipe.
    process.waitForFinished(-1);
    // An exit code means something only after a normal exit; a crash is reported as -1, so a
    // comparison with 0 fails for it too.
    if (status != nullptr)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors != nullptr)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

void runTool(const QString& program, const QStringList& arguments) {
    int status = 0;
    QByteArray errors;
    run(program, arguments, &status, &errors);
    EXPECT_EQ(status, 0) << program.toStdString() << ' ' << arguments.join(u' ').toStdString()
                         << ": " << errors.toStdString();
}

// The output comes back even when the status is not 0, and with its line ends, so callers trim or
// split it themselves.
QByteArray exiftool(const QStringList& arguments) {
    int status = 0;
    const QByteArray output = run(QStringLiteral(QS_EXIFTOOL_PROGRAM), arguments, &status);
    EXPECT_EQ(status, 0) << "exiftool " << arguments.join(u' ').toStdString();
    return output;
}

// With -a exiftool prints duplicates too, one to a line; the first line is taken, so two copies of
// a date yield the first one printed.
QString tagValue(const QString& path, const QString& tag) {
    return QString::fromUtf8(
               exiftool({QStringLiteral("-s3"), QStringLiteral("-a"), u'-' + tag, path}))
        .section(u'\n', 0, 0)
        .trimmed();
}

// Without -overwrite_original exiftool would leave a backup copy beside the file, and entries()
// would list it.
void writeTags(const QString& path, const QStringList& assignments) {
    exiftool(QStringList(assignments) << QStringLiteral("-overwrite_original") << path);
}

QStringList dateTags(const QString& path) {
    QStringList dates;
    const QString all = QString::fromUtf8(exiftool(
        {QStringLiteral("-time:all"), QStringLiteral("-Photoshop:IPTCDigest"),
         QStringLiteral("-XMP-x:XMPToolkit"), QStringLiteral("-a"), QStringLiteral("-G1"),
         QStringLiteral("-s"), QStringLiteral("-api"), QStringLiteral("QuickTimeUTC"), path}));
    // File system dates change with each rewrite, so they would spoil a comparison of before and
    // after. simplified() reduces exiftool's column padding to single spaces.
    for (const QString& line : all.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("[System]")))
            dates << line.simplified();
    return dates;
}

// The extension picks the encoder: jxl goes to libjxl, anything else to OpenJPEG.
QString makeStill(const QString& folder, const QString& name, QSize size) {
    const QString path = folder + u'/' + name;
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool jxl = suffix == QStringLiteral("jxl");
    QStringList arguments{QStringLiteral("-v"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("testsrc=size=%1x%2").arg(size.width()).arg(size.height()),
                          QStringLiteral("-frames:v"),
                          QStringLiteral("1"),
                          QStringLiteral("-c:v"),
                          jxl ? QStringLiteral("libjxl") : QStringLiteral("libopenjpeg")};
    // OpenJPEG's encoder wraps its output in a JP2 file or leaves it bare: "a.j2c" gets j2k, while
    // "a.j2k" and "a.jp2" both get jp2.
    if (!jxl)
        arguments << QStringLiteral("-format")
                  << (suffix == QStringLiteral("j2c") ? QStringLiteral("j2k")
                                                      : QStringLiteral("jp2"));
    // This -f describes the output, the earlier one the input: ffmpeg applies options to the file
    // named next, so the path must come last.
    arguments << QStringLiteral("-f") << QStringLiteral("image2") << path;
    int status = 0;
    run(QStringLiteral("ffmpeg"), arguments, &status);
    EXPECT_EQ(status, 0) << "ffmpeg " << arguments.join(u' ').toStdString();
    return path;
}

// Ten frames a second for two seconds make 20 frames. ffmpeg picks container and codecs from the
// extension.
QString makeVideo(const QString& folder, const QString& name, const QString& creationTime) {
    const QString path = folder + u'/' + name;
    // A 3GPP file gets H.263, which takes only the phone sizes (QCIF here).
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool phone = suffix.startsWith(QStringLiteral("3g"));
    QStringList arguments{QStringLiteral("-v"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("testsrc=duration=2:size=%1:rate=10")
                              .arg(phone ? QStringLiteral("176x144") : QStringLiteral("160x120")),
                          QStringLiteral("-pix_fmt"),
                          QStringLiteral("yuv420p")};
    // Has to stand before the output path to apply to it.
    if (!creationTime.isEmpty())
        arguments << QStringLiteral("-metadata") << QStringLiteral("creation_time=") + creationTime;
    arguments << path;
    int status = 0;
    run(QStringLiteral("ffmpeg"), arguments, &status);
    EXPECT_EQ(status, 0) << "ffmpeg " << path.toStdString();
    return path;
}

// The source picture has a fixed hidden name in the same folder, so two calls at once in one
// folder would share it. It is removed at the end, which keeps it out of entries().
QString makeHeic(const QString& folder, const QString& name, bool thumbnail) {
    const QString source = makeImage(folder, QStringLiteral(".heic-source.png"), QSize(128, 96));
    const QString path = folder + u'/' + name;
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("60")};
    if (thumbnail)
        arguments << QStringLiteral("-t") << QStringLiteral("32");
    arguments << QStringLiteral("-o") << path << source;
    int status = 0;
    QByteArray errors;
    run(QStringLiteral("heif-enc"), arguments, &status, &errors);
    EXPECT_EQ(status, 0) << "heif-enc: " << errors.toStdString();
    QFile::remove(source);
    return path;
}

// An unset TZ and an empty one both read as an empty array, so had_ tells them apart for the
// destructor. The old value is taken before the new one is set, and the kept processes are ended
// last, so that the next one starts in the new zone.
LocalZone::LocalZone(const char* zone)
    : had_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    ::tzset();
    keptexiftool::endAll();
}

// Restores what this object found, so nested zones must end in reverse order, as scopes do.
LocalZone::~LocalZone() {
    if (had_)
        qputenv("TZ", previous_);
    else
        qunsetenv("TZ");
    ::tzset();
    keptexiftool::endAll();
}

// The format is named outright because the file's extension need not be one that Qt can write.
QString makeDng(const QString& folder, const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(200, 200, 200));
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(image.save(path, "tiff")) << path.toStdString();
    // With -n exiftool takes the values as plain numbers instead of looking for their printed
    // names.
    exiftool({QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-overwrite_original"),
              QStringLiteral("-DNGVersion=1 4 0 0"),
              QStringLiteral("-PhotometricInterpretation=34892"),
              QStringLiteral("-UniqueCameraModel=Test Camera"), QStringLiteral("-Make=Test"),
              QStringLiteral("-Model=Camera"), path});
    return path;
}

// Element 0 is the access time and element 1 the modification time. Both get whole seconds, so a
// later comparison meets no fraction.
void setModificationTime(const QString& path, std::time_t when) {
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

ino_t inodeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_ino;
}

// QDir::System brings in broken links and special files as well, and folders are listed beside
// files.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The mask drops the file type and keeps the setuid, setgid and sticky bits: 0100644 becomes 0644.
// A path that cannot be read gives 0, from the zeroed structure.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// A file that cannot be opened reads the same as an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An existing file is cut to nothing and rewritten in place, so it keeps its inode; the bytes are
// flushed when the QFile goes out of scope.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The condition is tested before the clock, so one that already holds returns true without any
// event being processed.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from spinning.
        QThread::msleep(2);
    }
    return true;
}

} // namespace qs::test
