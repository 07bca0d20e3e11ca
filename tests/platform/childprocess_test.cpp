/*
 * Runs small system programs and throwaway scripts as real child processes and checks what comes
 * back: a reader's output, exit code and time limit, a writer's exit code after a blocking wait,
 * and the quick return of a detached start. Scripts and their marker files live in a temporary
 * folder of each test.
 */
#include "platform/childprocess.h"
#include "tests/support/appfolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qs;

TEST(ChildProcess, ReaderGetsArgumentsUnchangedAndNoShell) {
    const QStringList arguments{QStringLiteral("a b"),   QStringLiteral("it's"),
                                QStringLiteral("$HOME"), QStringLiteral("*"),
                                QStringLiteral("-x"),    QStringLiteral("Ünï")};
    // printf repeats its format for each argument, so a split argument would show as an extra pair
    // of brackets, and a shell would have expanded $HOME and *.
    const auto result = childprocess::runReader(
        QStringLiteral("/usr/bin/printf"), QStringList{QStringLiteral("[%s]")} + arguments, 10000);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(result.output), QStringLiteral("[a b][it's][$HOME][*][-x][Ünï]"));
}

TEST(ChildProcess, ReaderIsKilledAfterItsLimitAndSeesNoInput) {
    QElapsedTimer timer;
    timer.start();
    auto result =
        childprocess::runReader(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 300);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_LT(timer.elapsed(), 10000);

    // Without arguments cat copies its standard input until the end, so it finishes within the
    // limit only if that input ends.
    result = childprocess::runReader(QStringLiteral("/bin/cat"), {}, 10000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.output.isEmpty());
}

TEST(ChildProcess, MissingProgramIsNotStarted) {
    EXPECT_FALSE(childprocess::runReader(QStringLiteral("/no/such/program"), {}, 1000).started);
    EXPECT_FALSE(childprocess::runWriter(QStringLiteral("/no/such/program"), {}).started);
    EXPECT_FALSE(childprocess::startDetached(QStringLiteral("/no/such/program"), {}));
}

TEST(ChildProcess, AWritersMessagesDoNotReachTheApplicationsOutput) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("talk.sh"));
    test::writeScript(script, QStringLiteral("echo out; echo err >&2; exit 1"));
    const QByteArray captured = QFile::encodeName(dir.filePath(QStringLiteral("captured")));
    // Text still buffered here would otherwise be flushed into the capture file later and make its
    // size nonzero.
    std::fflush(stdout);
    std::fflush(stderr);
    // A child inherits descriptors, not stdio streams, so 1 and 2 themselves are redirected and
    // put back from these copies.
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    const int sink = ::open(captured.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(sink, 0);
    ::dup2(sink, 1);
    ::dup2(sink, 2);
    const auto result = childprocess::runWriter(script, {});
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(sink);
    ::close(savedOut);
    ::close(savedErr);
    // Exit code 1 shows that the script ran to its end, so the empty capture is not due to a
    // failed start.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(QFileInfo(QFile::decodeName(captured)).size(), 0);
}

TEST(ChildProcess, WriterIsWaitedForAndDetachedStartReturnsAtOnce) {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("done"));
    const QString script = dir.filePath(QStringLiteral("slow.sh"));
    test::writeScript(script, QStringLiteral("sleep 1; touch \"$1\"; exit 3"));
    auto result = childprocess::runWriter(script, {marker});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(QFile::exists(marker));

    QFile::remove(marker);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(childprocess::startDetached(script, {marker}));
    // The script sleeps for 1000 ms before it touches the marker, so a return within 900 ms cannot
    // have waited for it.
    EXPECT_LT(timer.elapsed(), 900);
    EXPECT_FALSE(QFile::exists(marker));
}
