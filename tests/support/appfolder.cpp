#include "tests/support/appfolder.h"

#include "platform/keptexiftool.h"
#include "platform/places.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace qs::test {

AppFolder::AppFolder() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    QDir().mkpath(executables());
    QDir().mkpath(resources() + QStringLiteral("/exiftool"));
    places::setApplicationFolder(path());
}

AppFolder::~AppFolder() {
    // The processes end while their folder still exists: dir_ removes it after this body.
    keptexiftool::endAll();
    places::setApplicationFolder(QString());
}

void AppFolder::linkRealExiftool() {
    QFile::remove(exiftool());
    QFile::link(QStringLiteral(QS_EXIFTOOL_PROGRAM), exiftool());
}

void AppFolder::linkBuiltDatetack() {
    const QString target = resources() + QStringLiteral("/datetack");
    QFile::remove(target);
    QFile::link(builtAppFolder() + QStringLiteral("/Contents/Resources/datetack"), target);
}

void writeScript(const QString& path, const QString& body) {
    // Without this, opening a path that is a link to the real program would write through the link
    // and overwrite that program.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write script");
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.write("\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
}

void AppFolder::installStandInExiftool(const QString& body) {
    const QString log = argumentLog();
    // Both values go into one arg call, so a "%1" inside body stays as it is.
    writeScript(exiftool(),
                QStringLiteral("[ \"$1\" = -stay_open ] && exit 0\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                               "echo --end-- >> '%1'\n%2")
                    .arg(log, body));
}

QList<QStringList> AppFolder::standInCalls() const {
    QList<QStringList> calls;
    QFile file(argumentLog());
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    QStringList current;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line == "--end--") {
            calls.append(current);
            current.clear();
        } else if (!line.isEmpty()) {
            // An argument that holds a line break comes back as two entries, and an empty one is
            // dropped.
            current.append(QString::fromUtf8(line));
        }
    }
    return calls;
}

} // namespace qs::test
