/*
 * Runs the current test again, alone, in a child process under strace and reports how it went.
 * runUnderStrace takes the test's name from GoogleTest, so it has to be called inside a running
 * test. It also sets a variable in the child's environment; a test that asks underStrace first
 * finds it there and so does not start a further child.
 */
#include "tests/support/understrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace qs::test {

namespace {
constexpr const char* kChildVariable = "QS_UNDER_STRACE";
}

bool underStrace() {
    return qEnvironmentVariableIsSet(kChildVariable);
}

StraceRun runUnderStrace(const QStringList& options, const QString& log, const QString& temporary,
                         const QMap<QString, QString>& environment) {
    StraceRun run;
    QProcess child;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        variables.insert(it.key(), it.value());
    // Set after the caller's variables, so that none of them can replace it.
    variables.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // LeakSanitizer cannot stop a traced process's threads and fails the whole run instead;
    // the test itself is checked for leaks where it runs without strace.
    const QString sanitizer = variables.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended at the end because the last setting of a sanitizer option counts: an inherited
    // detect_leaks=1 is overridden, while the other options stay.
    variables.insert(QStringLiteral("ASAN_OPTIONS"),
                     sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0")
                                         : sanitizer + QStringLiteral(":detect_leaks=0"));
    QDir().mkpath(temporary);
    variables.insert(QStringLiteral("TMPDIR"), temporary);
    child.setProcessEnvironment(variables);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QStringList arguments{QStringLiteral("-qq"), QStringLiteral("-o"), log};
    arguments << options << QStringLiteral("--") << QCoreApplication::applicationFilePath()
              << QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(test->test_suite_name()),
                          QString::fromUtf8(test->name()));
    child.start(QStringLiteral("strace"), arguments);
    if (!child.waitForStarted(-1)) {
        ADD_FAILURE() << "strace could not be started";
        return run;
    }
    if (!child.waitForFinished(120000)) {
        child.kill();
        // Waits for the end after the kill, so that the output gathered so far can still be read
        // below.
        child.waitForFinished(-1);
        ADD_FAILURE() << "the test under strace did not end";
    }
    run.output = QString::fromUtf8(child.readAll());
    run.started = run.output.contains(QStringLiteral("[ RUN      ]"));
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    // A child that began and was then killed or failed adds no failure here: the kill may be the
    // purpose of the run, so the caller judges it by passed.
    if (!run.started)
        ADD_FAILURE() << "the test did not start under strace:\n" << run.output.toStdString();
    return run;
}

} // namespace qs::test
