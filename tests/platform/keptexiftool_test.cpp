/*
 * Exercises the exiftool processes that keptexiftool keeps running between commands, one for each
 * calling thread. The tests send commands through execute and look at the reply's answered flag,
 * output and errors, while runningCount shows whether a process was reused, ended with its thread
 * or was dropped after a failure. The count covers all threads, so every test has to begin with no
 * process left over.
 */
#include "platform/keptexiftool.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace qs;
using namespace qs::test;

namespace {
class KeptExiftool : public ::testing::Test {
protected:
    AppFolder app;
    QTemporaryDir media;

    // Runs before app and media are destroyed, so no kept process outlives the folders it was
    // started from and works in, and the next test counts from zero.
    void TearDown() override { keptexiftool::endAll(); }
};
} // namespace

TEST_F(KeptExiftool, AnswersEachCommandAndKeepsOneProcessPerThread) {
    app.linkRealExiftool();
    const QString path = makeImage(media.path(), QStringLiteral("a photo.jpg"));
    writeTags(path, {QStringLiteral("-ExifIFD:DateTimeOriginal=2001:02:03 04:05:06")});
    for (int i = 0; i < 3; ++i) {
        const auto reply = keptexiftool::execute(
            app.exiftool(), {QStringLiteral("-s3"), QStringLiteral("-DateTimeOriginal"), path});
        ASSERT_TRUE(reply.answered);
        EXPECT_EQ(reply.output, QByteArray("2001:02:03 04:05:06\n"));
    }
    // Three commands from one thread have to share a process; starting one per command and keeping
    // it would give 3.
    EXPECT_EQ(keptexiftool::runningCount(), 1);

    std::vector<std::thread> threads;
    std::vector<QByteArray> outputs(3);
    for (size_t t = 0; t < outputs.size(); ++t)
        threads.emplace_back([&, t] {
            // The main thread's process and this thread's own make at least 2. The exact number,
            // up to 4, depends on how the three threads overlap.
            outputs[t] = keptexiftool::execute(app.exiftool(), {QStringLiteral("-ver")}).output;
            // The thread's process is there until the thread ends.
            EXPECT_GE(keptexiftool::runningCount(), 2);
        });
    for (auto& thread : threads)
        thread.join();
    for (const QByteArray& output : outputs)
        EXPECT_FALSE(output.trimmed().isEmpty());
    // Exact again because join has returned: the processes of the three threads went with them,
    // and the main thread's remains.
    EXPECT_EQ(keptexiftool::runningCount(), 1);
    keptexiftool::endAll();
    EXPECT_EQ(keptexiftool::runningCount(), 0);
}

TEST_F(KeptExiftool, ArgumentsArriveWithLineEndsLeadingBlanksAndHashes) {
    app.linkRealExiftool();
    // An argument file holds one argument per line, so the line end in the first name would split
    // the path in two if it were passed on unchanged.
    const QStringList names{QStringLiteral("two\nlines.jpg"), QStringLiteral("  lead.jpg"),
                            QStringLiteral("#hash.jpg"),
                            QStringLiteral("back\\slash $x \"q\".jpg")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = makeImage(media.path(), name);
        const auto reply = keptexiftool::execute(
            app.exiftool(), {QStringLiteral("-b"), QStringLiteral("-FileName"), path});
        ASSERT_TRUE(reply.answered);
        // With -b exiftool adds no line end, so the output can be compared untrimmed and a lost or
        // added blank shows.
        EXPECT_EQ(QString::fromUtf8(reply.output), name);
    }
    // Standard error comes apart from the output.
    const auto missing = keptexiftool::execute(
        app.exiftool(), {QStringLiteral("-s3"), media.filePath(QStringLiteral("gone.jpg"))});
    ASSERT_TRUE(missing.answered);
    EXPECT_TRUE(missing.errors.contains("File not found")) << missing.errors.constData();
    EXPECT_FALSE(missing.output.contains("File not found"));
    // One that the argument file cannot carry is left to the caller.
    EXPECT_FALSE(keptexiftool::execute(app.exiftool(), {QStringLiteral("#$x.jpg")}).answered);
    // Neither the missing file nor the refused argument may cost the running process or start a
    // second one.
    EXPECT_EQ(keptexiftool::runningCount(), 1);
}

TEST_F(KeptExiftool, ADeadOrHangingProcessIsNotAnswerAndIsStartedAnew) {
    // A stand-in that leaves at once, and one that never answers.
    app.installStandInExiftool(QString());
    EXPECT_FALSE(keptexiftool::execute(app.exiftool(), {QStringLiteral("-ver")}).answered);
    EXPECT_EQ(keptexiftool::runningCount(), 0);
    app.installStandInExiftool(QStringLiteral("sleep 30"));
    // The 300 bounds the wait; the script would sleep for 30 seconds. The process that was given
    // up must also be gone from the count.
    EXPECT_FALSE(keptexiftool::execute(app.exiftool(), {QStringLiteral("-ver")}, 300).answered);
    EXPECT_EQ(keptexiftool::runningCount(), 0);
    app.linkRealExiftool();
    EXPECT_TRUE(keptexiftool::execute(app.exiftool(), {QStringLiteral("-ver")}).answered);
}
