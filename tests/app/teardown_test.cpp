// The end of the real application: quitting in the middle of a load of real-size photos and
// videos, or in the middle of a run over them with another load waiting for it, with the
// read-ahead and the thumbnails on, ends every reader and every worker before anything that they
// use goes away, and the process ends with status 0. The application runs as a process of its
// own (quitduringload), so its end is the whole end of a process: the session's teardown on
// appmain's stack, the framework's application object, the static objects and the exit.
#include "app/app.h"
#include "platform/preferences.h"
#include "tests/app/appfixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/shapes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qs {
namespace {

// A folder of what a phone and a camera write, more files than the scan takes before its first
// pause: a 12-megapixel HEIC and a JPEG of a camera's size (each several times), a full-HD MOV
// and MP4.
QString makeFolderToLoad(const QString& folder) {
    const QString source = test::makeImage(folder, QStringLiteral(".source.png"), {4032, 3024});
    const QString heic = folder + QStringLiteral("/IMG_0001.HEIC");
    test::runTool(QStringLiteral("heif-enc"),
                  {QStringLiteral("-q"), QStringLiteral("50"), QStringLiteral("-o"), heic, source});
    QFile::remove(source);
    const QString jpeg = test::makeImage(folder, QStringLiteral("DSC_0001.JPG"), {4000, 3000});
    for (int i = 2; i <= 6; ++i) {
        QFile::copy(heic, folder + QStringLiteral("/IMG_000%1.HEIC").arg(i));
        QFile::copy(jpeg, folder + QStringLiteral("/DSC_000%1.JPG").arg(i));
    }
    test::makeVideo(folder, test::VideoShape{"clip.MOV", {1920, 1080}, "libx264", "yuv420p"});
    test::makeVideo(folder, test::VideoShape{"clip.mp4", {1920, 1080}, "libx264", "yuv420p"});
    return folder;
}

TEST(Teardown, QuitInTheMiddleOfALoadOrARunEndsEveryThreadFirst) {
    QTemporaryDir media;
    const QString folder = makeFolderToLoad(media.path());
    // The application reads the settings of this test, where nothing turns the thumbnails
    // off; its update check stays on this machine.
    preferences::writeText(kWebsiteKey, test::closedSite());
    preferences::sync();
    for (const char* during : {"load", "run"}) {
        for (const char* how : {"menu", "closebox"}) {
            SCOPED_TRACE(std::string(how) + " during a " + during);
            QProcess application;
            application.setProcessChannelMode(QProcess::MergedChannels);
            application.start(QStringLiteral(QS_QUIT_DURING_LOAD),
                              {folder, QString::fromLatin1(how), QString::fromLatin1(during)});
            ASSERT_TRUE(application.waitForStarted());
            const bool ended = application.waitForFinished(300000);
            if (!ended)
                application.kill();
            const std::string output = application.readAll().toStdString();
            ASSERT_TRUE(ended) << output;
            EXPECT_EQ(application.exitStatus(), QProcess::NormalExit) << output;
            // 3: a reader or a worker was still at work when the application had ended; 4: the
            // quit came after the load or the run.
            EXPECT_EQ(application.exitCode(), 0) << output;
        }
    }
}

} // namespace
} // namespace qs
