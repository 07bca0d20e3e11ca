#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// exiftool kept running in its "-stay_open True -@ -" mode, one process for each thread that
// uses it, so that a command costs milliseconds instead of the start of a Perl program. A
// thread's process is started on its first command, started anew when it has died, and ended
// when its thread ends, when it has been idle for kIdleSeconds, or by endAll().
//
// Owner: the pool inside this layer. The run engine calls endAll() when a run or a revert is
// over, the application calls it when it quits; a process whose owning thread ends is ended
// with it (and the system ends it should the application die).
namespace qs::keptexiftool {

struct Reply {
    // The process ran the command to its end and reported back. False when it could not be
    // started, died or ran past the time limit; the process is then ended, and the caller
    // falls back to a one-shot run of the same arguments.
    bool answered = false;
    QByteArray output; // what it printed for the command on standard output
    QByteArray errors; // and on standard error
};

// Sends one command, one argument per element, to the calling thread's kept exiftool at
// program. A process of another program is ended first. timeoutMs below zero waits without
// limit. An argument that exiftool's argument file cannot carry (one that begins with a blank
// or "#", or holds a line end, together with "$" or "@") is not sent: the reply is then not
// answered, and the process is left running.
// While it waits for the reply, meanwhile (when given) is called on the calling thread about every
// kMeanwhileMs, for work that goes along with the command's own (such as starting to write out a
// file that the command is writing).
Reply execute(const QString& program, const QStringList& arguments, int timeoutMs = -1,
              const std::function<void()>& meanwhile = {});

// Ends the calling thread's kept exiftool, if it has one.
void endThisThread();
// Ends every kept exiftool of every thread; a command in progress is finished first.
void endAll();
// How many kept processes are running.
int runningCount();

inline constexpr int kIdleSeconds = 60;
inline constexpr int kMeanwhileMs = 2;

} // namespace qs::keptexiftool
