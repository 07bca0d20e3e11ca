#include "tests/support/unprivileged.h"

#include <QCoreApplication>
#include <QProcess>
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
} // namespace

bool continueUnprivileged() {
    if (::geteuid() != 0)
        return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=") + QString::fromLatin1(kNobody),
                 QStringLiteral("--regid=") + QString::fromLatin1(kNobody),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), filter});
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
