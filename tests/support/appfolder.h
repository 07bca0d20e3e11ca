#pragma once

#include "tests/support/printers.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qs::test {

// A Quillstamp.app folder of the test's own, which the application's places point at while
// the object lives; the kept exiftool processes end with it. It starts without any program; a test links the real exiftool into it,
// or puts a stand-in there.
class AppFolder {
public:
    AppFolder();
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    QString path() const { return dir_.path() + QStringLiteral("/Quillstamp.app"); }
    QString resources() const { return path() + QStringLiteral("/Contents/Resources"); }
    QString executables() const { return path() + QStringLiteral("/Contents/MacOS"); }
    QString exiftool() const { return resources() + QStringLiteral("/exiftool/exiftool"); }

    void linkRealExiftool();
    void linkBuiltDatetack();
    // A shell script as exiftool: it does not stay open (started in exiftool's -stay_open
    // mode it ends at once, unlogged, so callers fall back to a one-shot run); it appends its arguments to argumentLog(), one per line
    // and a line "--end--" after each call, then runs body (shell code; may print output).
    void installStandInExiftool(const QString& body);
    QString argumentLog() const { return dir_.path() + QStringLiteral("/exiftool-calls.log"); }
    // The argument lists of all calls of the stand-in, in order.
    QList<QStringList> standInCalls() const;

private:
    QTemporaryDir dir_;
};

// Writes an executable shell script.
void writeScript(const QString& path, const QString& body);

} // namespace qs::test
