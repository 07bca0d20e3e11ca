/*
 * Reads and sets the times of real files in a temporary folder, with stat as a second witness for
 * the access time. A missing file gives an empty result when read, but a PlatformError when its
 * modification time is set.
 */
#include "platform/errors.h"
#include "platform/filetimes.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qs;

TEST(FileTimes, ReadsBirthAndModificationTimes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a file ü.txt"));
    const std::time_t before = std::time(nullptr);
    test::writeAll(path, "x");
    // This time lies in 2001, long before the file's birth, so mixing up the two times would fail
    // the checks below.
    test::setModificationTime(path, 1000000000);
    EXPECT_EQ(filetimes::modificationTime(path), std::time_t(1000000000));
    const auto birth = filetimes::creationTime(path);
    ASSERT_TRUE(birth) << "this file system keeps no birth time";
    // A file system may stamp files from a coarser clock that lags slightly behind time(), hence
    // the second of slack.
    EXPECT_GE(*birth, before - 1);
    EXPECT_FALSE(filetimes::creationTime(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(filetimes::modificationTime(dir.filePath(QStringLiteral("missing"))));
}

TEST(FileTimes, SetsModificationTimeAndLeavesAccessTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    test::writeAll(path, "x");
    // Sets the access time too, which the stat check below relies on.
    test::setModificationTime(path, 1234567890);
    filetimes::setModificationTime(path, -2082844800); // 1904, before the epoch
    EXPECT_EQ(filetimes::modificationTime(path), std::time_t(-2082844800));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_atime, 1234567890);
    EXPECT_THROW(filetimes::setModificationTime(dir.filePath(QStringLiteral("missing")), 0),
                 PlatformError);
}

TEST(FileTimes, CreationTimeCannotBeSetOnLinux) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    test::writeAll(path, "x");
    const auto birth = filetimes::creationTime(path);
    EXPECT_FALSE(filetimes::canSetCreationTime());
    EXPECT_EQ(filetimes::setCreationTime(path, 0), filetimes::SetResult::NotSupported);
    // Compares optionals, so this also holds where no birth time is kept.
    EXPECT_EQ(filetimes::creationTime(path), birth);
}
