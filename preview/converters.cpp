#include "preview/converters.h"

#include "platform/childprocess.h"
#include "platform/imagesource.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>

namespace qs {

namespace {
std::atomic<long long> limitMilliseconds{kConverterLimit.count()};

// A folder of our own that only this user can enter; removed with everything in it.
std::unique_ptr<QTemporaryDir> privatefolder() {
    auto folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillstamp-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// Runs a converter and waits at most converterlimit(); a program that runs longer is killed.
bool runconverter(const QString& program, const QStringList& arguments) {
    const childprocess::Result result =
        childprocess::runReader(program, arguments, int(converterlimit().count()));
    return result.started && !result.timedOut;
}

bool isprogram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
} // namespace

std::chrono::milliseconds converterlimit() {
    return std::chrono::milliseconds(limitMilliseconds.load());
}

void setconverterlimit(std::chrono::milliseconds limit) {
    limitMilliseconds.store(limit.count());
}

QString halfmtprogram() {
    return places::executableFolder() + QStringLiteral("/half_mt");
}

QString gprtoolprogram() {
    return places::executableFolder() + QStringLiteral("/gpr_tool");
}

QImage gprconversion(const QString& path, const std::function<QImage(const QString&)>& decode) {
    const QString program = gprtoolprogram();
    if (!isprogram(program) || !imagesource::isRegularFile(path))
        return {};
    const auto folder = privatefolder();
    if (!folder)
        return {};
    const QString output =
        folder->filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".jpg"));
    const QString input = QFileInfo(path).absoluteFilePath();
    if (!runconverter(program, {QStringLiteral("-i"), input, QStringLiteral("-o"), output}))
        return {};
    if (!QFileInfo(output).isFile())
        return {};
    return decode(output);
}

QImage halfmtconversion(const QString& path, HalfMtOutput output,
                        const std::function<QImage(const QString&)>& decode) {
    const QString program = halfmtprogram();
    if (!isprogram(program) || !imagesource::isRegularFile(path))
        return {};
    const auto folder = privatefolder();
    if (!folder)
        return {};
    // half_mt writes its output beside its input: the input is a link inside our folder. The
    // link has a short name of its own, since the photo's name with ".tiff" appended can be
    // longer than a name may be; LibRaw knows a photo by its content, not by its name.
    const QString link = folder->filePath(QStringLiteral("photo"));
    if (!QFile::link(QFileInfo(path).absoluteFilePath(), link))
        return {};
    QStringList arguments{QStringLiteral("-w")};
    if (output == HalfMtOutput::Tiff)
        arguments << QStringLiteral("-T");
    arguments << link;
    if (!runconverter(program, arguments))
        return {};
    const QString written =
        link + (output == HalfMtOutput::Tiff ? QStringLiteral(".tiff") : QStringLiteral(".ppm"));
    if (!QFileInfo(written).isFile())
        return {};
    return decode(written);
}

} // namespace qs
