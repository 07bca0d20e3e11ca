#include "tests/support/unprivileged.h"

#include "tests/support/appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qs::test {

namespace {
constexpr const char* kNobody = "65534";

// GTEST_SKIP() returns from the function it stands in, which must return void.
void skip(const std::string& why) {
    ::testing::internal::AssertHelper(::testing::TestPartResult::kSkip, __FILE__, __LINE__,
                                      why.c_str()) = ::testing::Message();
}
// A folder that everyone may enter and read.
bool openToAll(const QString& path) {
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

// What the part run as nobody starts has to lie where nobody can reach it, wherever the
// checkout lies (a build in root's home folder is closed to everyone else): the test program
// and an application folder of the built datetack and links to the installed exiftool and
// half_mt, in a folder of their own. Returns the copy of the test program.
QString stagePrograms(const QTemporaryDir& stage) {
    const QString built = builtAppFolder();
    const QString app = stage.filePath(QStringLiteral("Quillstamp.app"));
    const QString resources = app + QStringLiteral("/Contents/Resources");
    const QString executables = app + QStringLiteral("/Contents/MacOS");
    QDir().mkpath(resources + QStringLiteral("/exiftool"));
    QDir().mkpath(executables);
    for (QString folder = resources + QStringLiteral("/exiftool"); folder.startsWith(stage.path());
         folder = QFileInfo(folder).absolutePath())
        openToAll(folder);
    openToAll(executables);
    const auto linkInstalled = [&](const QString& relative) {
        const QString target = QFileInfo(built + relative).canonicalFilePath();
        if (!target.isEmpty())
            QFile::link(target, app + relative);
    };
    linkInstalled(QStringLiteral("/Contents/Resources/exiftool/exiftool"));
    linkInstalled(QStringLiteral("/Contents/MacOS/half_mt"));
    const QString datetack = resources + QStringLiteral("/datetack");
    QFile::copy(built + QStringLiteral("/Contents/Resources/datetack"), datetack);
    openToAll(datetack);
    const QString program = stage.filePath(QStringLiteral("tests"));
    QFile::copy(QCoreApplication::applicationFilePath(), program);
    openToAll(program);
    return program;
}
} // namespace

QString builtAppFolder() {
    return qEnvironmentVariable("QS_TEST_BUILT_APP_DIR", QStringLiteral(QS_TEST_APP_DIR));
}

bool continueUnprivileged() {
    if (::geteuid() != 0)
        return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    const QTemporaryDir stage;
    if (!stage.isValid() || !openToAll(stage.path())) {
        ADD_FAILURE() << "no folder for the programs that nobody runs";
        return false;
    }
    const QString program = stagePrograms(stage);
    const QString app = stage.filePath(QStringLiteral("Quillstamp.app"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLSTAMP_APP_DIR"), app);
    environment.insert(QStringLiteral("QS_TEST_BUILT_APP_DIR"), app);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(stage.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=") + QString::fromLatin1(kNobody),
                 QStringLiteral("--regid=") + QString::fromLatin1(kNobody),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"), program, filter});
    if (!child.waitForStarted(-1)) {
        ADD_FAILURE() << "setpriv could not be started";
        return false;
    }
    child.waitForFinished(-1);
    const QString output = QString::fromUtf8(child.readAll());
    const int status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    if (status == 126 || status == 127 || output.startsWith(QStringLiteral("setpriv:"))) {
        // The user nobody cannot run this test program here (a folder above it is closed).
        skip("running as root, and the test program cannot be run as nobody: " +
             output.toStdString());
    } else if (output.contains(QStringLiteral("[  SKIPPED ]"))) {
        skip(("skipped as nobody:\n" + output).toStdString());
    } else if (status != 0 || !output.contains(QStringLiteral("[  PASSED  ] 1 test"))) {
        ADD_FAILURE() << "as the user nobody:\n" << output.toStdString();
    }
    return false;
}

} // namespace qs::test
