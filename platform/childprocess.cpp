/*
 * Runs programs through QProcess in ways that differ in where the output goes and how long the
 * caller waits. The functions that wait set up the process and pass it to finish, which waits for
 * its start and end and fills in everything but the output. startDetached returns without learning
 * how the program ends.
 */
#include "platform/childprocess.h"

#include <QProcess>

namespace qs::childprocess {

namespace {
Result finish(QProcess& process, int timeoutMs) {
    Result result;
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    // False can also mean that the process is no longer running, so only one that still runs
    // counts as timed out. Both cases keep the exit code of -1.
    if (!process.waitForFinished(timeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            result.timedOut = true;
            process.kill();
            // The kill only sends a signal; this wait collects the process before its QProcess is
            // destroyed.
            process.waitForFinished(-1);
        }
        return result;
    }
    // A program ended by a signal has no meaningful exit code and gives -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
} // namespace

Result runReader(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QIODevice::ReadOnly);
    Result result = finish(process, timeoutMs);
    // The output of a killed reader may be cut off anywhere, so it is left empty.
    if (result.started && !result.timedOut)
        result.output = process.readAllStandardOutput();
    return result;
}

Result runWriter(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // A writer's messages are not the user's to read on a terminal: its result is its exit
    // status and what the caller reads back from the file.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    return finish(process, -1);
}

Result runWriterReporting(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QIODevice::ReadOnly);
    Result result = finish(process, -1);
    if (result.started)
        result.output = process.readAll();
    return result;
}

bool startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace qs::childprocess
