/*
 * Pins the paths that places gives for the application folder, its tools and the support folder,
 * first in a folder made by AppFolder and then in the built application. Expected values are put
 * together from the folder or environment variable in force, so the tests do not depend on where
 * they run.
 */
#include "platform/places.h"
#include "tests/support/appfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace qs;

TEST(Places, ProgramsLieInTheApplicationFolder) {
    test::AppFolder app;
    EXPECT_EQ(places::applicationFolder(), app.path());
    EXPECT_EQ(places::exiftoolPath(),
              app.path() + QStringLiteral("/Contents/Resources/exiftool/exiftool"));
    EXPECT_EQ(places::datetackPath(), app.path() + QStringLiteral("/Contents/Resources/datetack"));
    EXPECT_EQ(places::executableFolder(), app.path() + QStringLiteral("/Contents/MacOS"));
}

TEST(Places, BuiltApplicationFolderHoldsTheTools) {
    // No AppFolder is made here, so the folder comes from the environment and the tools looked for
    // are the built ones.
    EXPECT_EQ(places::applicationFolder(),
              QDir::cleanPath(qEnvironmentVariable("QUILLSTAMP_APP_DIR")));
    EXPECT_TRUE(QFileInfo(places::exiftoolPath()).isExecutable());
    EXPECT_TRUE(QFileInfo(places::executableFolder() + QStringLiteral("/half_mt")).isExecutable());
}

TEST(Places, SupportFolderIsCreatedInTheDataFolder) {
    // The test main points the data folder at a folder of its own.
    const QString expected =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/org.quillstamp.Quillstamp");
    // Removed first, so that finding the folder afterwards proves that supportFolder made it.
    QDir(expected).removeRecursively();
    EXPECT_EQ(places::supportFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_TRUE(expected.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
}

TEST(Places, PathArgumentsNeverLookLikeOptions) {
    EXPECT_EQ(places::pathArgument(QStringLiteral("/a/-b.jpg")), QStringLiteral("/a/-b.jpg"));
    // The prefix names the same file but keeps the dash from coming first; a path that starts with
    // a slash needs no change.
    EXPECT_EQ(places::pathArgument(QStringLiteral("-b.jpg")), QStringLiteral("./-b.jpg"));
}
