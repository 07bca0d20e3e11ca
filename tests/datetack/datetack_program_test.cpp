// The built datetack on real files. Linux cannot set a creation date, so a run succeeds only
// when the requested creation date is the file's birth time: "{birth}" in a row stands for it.
#include "tests/datetack/localtime.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using datetack::test::localText;

namespace {

constexpr std::time_t kOriginalTime = 981191106; // 2001-02-03, access and modification
const QString kMoon = QStringLiteral("'07/20/1969 20:17:40'");
const char* const kMoonText = "07/20/1969 20:17:40";
const char* const kWrongCreation =
    "ERROR: cDate is in the wrong format.\nUse a date format of 'mm/dd/yyyy hh:mm:ss'\n";
const char* const kWrongModification =
    "ERROR: mDate is in the wrong format.\nUse a date format of 'mm/dd/yyyy hh:mm:ss'\n";
const char* const kNoBirth =
    "the file system keeps no birth time, or the birth falls in the repeated autumn hour";
const char* const kCannotSetCreation =
    "\nThere was an error:\nThis system cannot set a file's creation date.\n";

struct Times {
    statx_timestamp access{};
    statx_timestamp modification{};
    std::optional<std::time_t> birth;
};

Times timesOf(const QString& path) {
    struct statx info {};
    Times times;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BASIC_STATS | STATX_BTIME,
                &info) != 0) {
        ADD_FAILURE() << "cannot read the times of " << path.toStdString();
        return times;
    }
    times.access = info.stx_atime;
    times.modification = info.stx_mtime;
    if (info.stx_mask & STATX_BTIME)
        times.birth = info.stx_btime.tv_sec;
    return times;
}

QString datetackProgram() {
    return qEnvironmentVariable("QUILLSTAMP_APP_DIR") +
           QStringLiteral("/Contents/Resources/datetack");
}

struct Result {
    QByteArray output, errors;
    int status = -1;
};

// Runs datetack; with a launcher, as the launcher's last argument before datetack's own.
Result runDatetack(const QStringList& arguments, const QString& workingFolder = {},
                   QStringList launcher = {}, const QString& program = datetackProgram()) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    launcher << program;
    const QString first = launcher.takeFirst();
    process.start(first, launcher + arguments);
    Result result;
    if (!process.waitForStarted(-1)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

class DatetackProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { datetack::test::useTestZone(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo::exists(datetackProgram())) << datetackProgram().toStdString();
    }

    // A file with access and modification time kOriginalTime.
    QString makeFile(const QString& name) {
        const QString path = QDir(dir.path()).filePath(name);
        qs::test::writeAll(path, "not really a photo");
        qs::test::setModificationTime(path, kOriginalTime);
        return path;
    }

    // The creation date that a run on the item must ask for to succeed, in quotes. Nothing
    // when the file system keeps no birth time, or when the birth falls in the hour that the
    // autumn change repeats, whose text names two moments.
    static std::optional<QString> birthArgument(const QString& path) {
        const auto birth = timesOf(path).birth;
        if (!birth)
            return std::nullopt;
        const std::string text = localText(*birth);
        if (localText(*birth - 3600) == text || localText(*birth + 3600) == text)
            return std::nullopt;
        return QStringLiteral("'%1'").arg(QString::fromStdString(text));
    }

    static void expectUntouched(const QString& path) {
        const Times after = timesOf(path);
        EXPECT_EQ(after.modification.tv_sec, kOriginalTime);
        EXPECT_EQ(after.modification.tv_nsec, 0u);
        EXPECT_EQ(after.access.tv_sec, kOriginalTime);
    }

    // Set to the second, and the access time left alone.
    static void expectModification(const QString& path, const std::string& text) {
        const Times after = timesOf(path);
        EXPECT_EQ(localText(after.modification.tv_sec), text);
        EXPECT_EQ(after.modification.tv_nsec, 0u);
        EXPECT_EQ(after.access.tv_sec, kOriginalTime);
    }

    QTemporaryDir dir;
};

struct ProgramCase {
    const char* name;
    QStringList arguments; // "{file}" is the test file, "{birth}" its birth time in quotes
    QString output;        // "{file}" is the test file
    int status;
    const char* modification; // the file's modification date afterwards; nullptr: untouched
};

void PrintTo(const ProgramCase& row, std::ostream* out) {
    *out << row.name;
}

class DatetackProgramTable : public DatetackProgram,
                             public ::testing::WithParamInterface<ProgramCase> {};

// Only the rows that reach the creation date need the birth time. Every successful row also
// asks for a modification date before the creation date: Linux writes no creation date, so the
// two are not compared.
const ProgramCase kProgramCases[] = {
    {"NoArguments", {}, "", 1, nullptr},
    {"HelpFirst", {"-h", "-cDate", kMoon, "-mDate", kMoon, "-file", "{file}"}, "", 1, nullptr},
    {"LongHelpFirst",
     {"-help", "-cDate", kMoon, "-mDate", kMoon, "-file", "{file}"},
     "",
     1,
     nullptr},
    {"HelpElsewhereIsNoHelp",
     {"-cDate", "{birth}", "-h", "-mDate", kMoon, "-file", "{file}", "-help"},
     "",
     0,
     kMoonText},
    {"OnlyUnrelatedArguments",
     {"-date", kMoon, "-f", "{file}", "plain"},
     "ERROR: Missing the cDate argument\n",
     1,
     nullptr},
    {"MissingCreation",
     {"-mDate", kMoon, "-file", "{file}"},
     "ERROR: Missing the cDate argument\n",
     1,
     nullptr},
    {"CreationKeyWithoutValue",
     {"-mDate", kMoon, "-file", "{file}", "-cDate"},
     "ERROR: Missing the cDate argument\n",
     1,
     nullptr},
    {"CreationNotADateIsTheOnlyMessage",
     {"-cDate", "'02/30/2021 10:00:00'", "-mDate", "yesterday"},
     kWrongCreation,
     1,
     nullptr},
    {"CreationHour24",
     {"-cDate", "01/01/2021 24:00:00", "-file", "{file}"},
     kWrongCreation,
     1,
     nullptr},
    {"MissingModification",
     {"-cDate", kMoon, "-file", "{file}"},
     "ERROR: Missing the mDate argument\n",
     1,
     nullptr},
    {"ModificationMonth13",
     {"-cDate", kMoon, "-mDate", "'13/01/2021 10:00:00'", "-file", "{file}"},
     kWrongModification,
     1,
     nullptr},
    {"MissingFile",
     {"-cDate", kMoon, "-mDate", kMoon},
     "ERROR: Missing the file argument\n",
     1,
     nullptr},
    {"NothingAtPath",
     {"-cDate", kMoon, "-mDate", kMoon, "-file", "{file}.gone"},
     "ERROR: the file could not be found.\n{file}.gone\n",
     1,
     nullptr},
    {"QuotedDates", {"-cDate", "{birth}", "-mDate", kMoon, "-file", "{file}"}, "", 0, kMoonText},
    {"UnquotedDates",
     {"-cDate", "{birth-bare}", "-mDate", kMoonText, "-file", "{file}"},
     "",
     0,
     kMoonText},
    {"FileFirst", {"-file", "{file}", "-mDate", kMoon, "-cDate", "{birth}"}, "", 0, kMoonText},
    {"Year1904",
     {"-cDate", "{birth}", "-mDate", "'01/01/1904 00:00:00'", "-file", "{file}"},
     "",
     0,
     "01/01/1904 00:00:00"},
    // In the test zone this is the moment -1, mktime's error value.
    {"LastSecondOf1969",
     {"-cDate", "{birth}", "-mDate", "'12/31/1969 18:59:59'", "-file", "{file}"},
     "",
     0,
     "12/31/1969 18:59:59"},
    {"EqualDates",
     {"-cDate", "{birth}", "-mDate", "{birth}", "-file", "{file}"},
     "",
     0,
     "{birth-bare}"},
    {"CreationOtherThanBirth",
     {"-cDate", "'01/01/1960 00:00:00'", "-mDate", kMoon, "-file", "{file}"},
     kCannotSetCreation,
     1,
     kMoonText},
};

TEST_P(DatetackProgramTable, Runs) {
    const ProgramCase& row = GetParam();
    const QString file = makeFile(QStringLiteral("photo.jpg"));
    const auto birth = birthArgument(file);
    if (!birth && (row.arguments.join(' ').contains(QStringLiteral("{birth")) ||
                   QString::fromLatin1(row.modification).contains(QStringLiteral("{birth"))))
        GTEST_SKIP() << kNoBirth;
    const QString bareBirth = birth ? birth->mid(1, birth->size() - 2) : QString();
    QStringList arguments;
    for (QString argument : row.arguments)
        arguments << argument.replace(QStringLiteral("{file}"), file)
                         .replace(QStringLiteral("{birth}"), birth.value_or(QString()))
                         .replace(QStringLiteral("{birth-bare}"), bareBirth);

    const Result result = runDatetack(arguments);

    EXPECT_EQ(result.output, QString(row.output).replace(QStringLiteral("{file}"), file).toUtf8());
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.errors, QByteArray());
    if (row.modification == nullptr)
        expectUntouched(file);
    else
        expectModification(file, QString::fromLatin1(row.modification)
                                     .replace(QStringLiteral("{birth-bare}"), bareBirth)
                                     .toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, DatetackProgramTable, ::testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatetackProgram, SetsDatesOfFolder) {
    const QString folder = dir.filePath(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkdir(folder));
    qs::test::setModificationTime(folder, kOriginalTime);
    const auto birth = birthArgument(folder);
    if (!birth)
        GTEST_SKIP() << kNoBirth;

    const Result result = runDatetack({QStringLiteral("-cDate"), *birth, QStringLiteral("-mDate"),
                                       kMoon, QStringLiteral("-file"), folder});

    EXPECT_EQ(result.output, QByteArray());
    EXPECT_EQ(result.status, 0);
    expectModification(folder, kMoonText);
}

// Names that a shell, an option reader or a narrow encoding would break. "-file" comes first,
// so a name that looks like an option must still be taken as the path.
class DatetackAwkwardPath : public DatetackProgram,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(DatetackAwkwardPath, IsTakenExactly) {
    const QString name = QString::fromUtf8(GetParam());
    const auto arguments = [&](const QString& creation) {
        return QStringList{QStringLiteral("-file"),  name, QStringLiteral("-cDate"), creation,
                           QStringLiteral("-mDate"), kMoon};
    };

    const Result missing = runDatetack(arguments(kMoon), dir.path());
    EXPECT_EQ(missing.output, "ERROR: the file could not be found.\n" + name.toUtf8() + "\n");
    EXPECT_EQ(missing.status, 1);

    const QString path = makeFile(name);
    const auto birth = birthArgument(path);
    if (!birth)
        GTEST_SKIP() << kNoBirth;
    const Result set = runDatetack(arguments(*birth), dir.path());
    EXPECT_EQ(set.output, QByteArray());
    EXPECT_EQ(set.status, 0);
    expectModification(path, kMoonText);
}

INSTANTIATE_TEST_SUITE_P(Names, DatetackAwkwardPath,
                         ::testing::Values("two  words .jpg", "it's a \"quote\".jpg",
                                           "-leading dash.jpg", "-file", "Ünïcödé 写真.jpg"),
                         [](const auto& info) { return "Name" + std::to_string(info.index); });

// Owners and root may change any file's times, so the tool runs as the unprivileged user
// nobody on a file that root owns.
TEST_F(DatetackProgram, FileWithoutPermissionKeepsItsDates) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the tool as another user than the file's owner";
    const QStringList asNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")};
    {
        QProcess probe;
        probe.start(asNobody.first(), asNobody.mid(1) << QStringLiteral("true"));
        if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            GTEST_SKIP() << "setpriv cannot start a program as user nobody here";
    }
    // nobody must be able to reach the file and start the program.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), everyone));
    const QString program = dir.filePath(QStringLiteral("datetack"));
    ASSERT_TRUE(QFile::copy(datetackProgram(), program));
    ASSERT_TRUE(QFile::setPermissions(program, everyone));
    const QString file = makeFile(QStringLiteral("root's photo.jpg"));
    const QString creation = birthArgument(file).value_or(kMoon);

    const Result result = runDatetack({QStringLiteral("-cDate"), creation, QStringLiteral("-mDate"),
                                       kMoon, QStringLiteral("-file"), file},
                                      {}, asNobody, program);

    EXPECT_EQ(result.output, QByteArray("\nThere was an error:\nOperation not permitted\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, QByteArray());
    expectUntouched(file);
}

} // namespace
