#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace qs::test {

// A test that needs a kill or a failing system call at a chosen point runs part of itself
// again in a child process under strace, whose fault injection delivers it.

// True in such a child: the test then does only the part that strace watches, and ends.
bool underStrace();

struct StraceRun {
    bool started = false; // the child's test began
    bool passed = false;  // and passed (false when it was killed)
    QString output;       // what the child printed
};

// Runs the current test again under strace with options (strace's own, such as "-e",
// "inject=read:signal=SIGKILL:when=20"), strace's log going to log. environment is added to
// the child's (the test hands it its paths that way); the child's temporary folders go below
// temporary, so that they go with the test's own even when the child is killed.
StraceRun runUnderStrace(const QStringList& options, const QString& log, const QString& temporary,
                         const QMap<QString, QString>& environment = {});

} // namespace qs::test
