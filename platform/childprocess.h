#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Command-line programs started from a launch path and an argument list, one element per
// argument and never through a shell. Standard input is the null device.
namespace qs::childprocess {

struct Result {
    bool started = false;
    bool timedOut = false; // a reader that ran past its limit and was killed
    int exitCode = -1;
    QByteArray output; // standard output, readers only
};

// A reader: standard output goes into the result, standard error to the application's.
// It is killed when it runs longer than timeoutMs.
Result runReader(const QString& program, const QStringList& arguments, int timeoutMs);

// A writer: waited for without any limit and never killed, since killing a writer can
// leave a half-written file. Its output is discarded.
Result runWriter(const QString& program, const QStringList& arguments);

// A writer whose report is read: standard output and error together go into the result.
// Waited for without any limit and never killed, like every writer.
Result runWriterReporting(const QString& program, const QStringList& arguments);

// Launch and don't wait. True when the program was started.
bool startDetached(const QString& program, const QStringList& arguments);

} // namespace qs::childprocess
