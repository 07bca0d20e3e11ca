/*
 * Exercises the date parser and the tool's run function directly, without touching real files. The
 * parser tests turn texts into moments and compare them with the same text, with neighbouring
 * moments or with nothing. The run tests pass a full argument list and a fake platform to run,
 * then compare the printed output, the exit status and the recorded calls. All of them depend on
 * the process-wide time zone that the shared fixture sets before its tests start, because the
 * expected moments hold only there.
 */
#include "datetack/datetack.h"
#include "tests/datetack/localtime.h"

#include <gtest/gtest.h>
#include <sstream>

using datetack::parseDate;
using datetack::test::localText;

namespace {

class DatetackDates : public ::testing::Test {
protected:
    // Runs once per suite, so also for the derived DatetackRun. Without it the machine's own zone
    // would apply: in UTC, 12/31/1969 18:59:59 would be -18001 instead of -1.
    static void SetUpTestSuite() { datetack::test::useTestZone(); }
};

TEST_F(DatetackDates, ReadsExistingDatesAsLocalTime) {
    // Read back through localtime, so a date taken as UTC or shifted by a day shows. The last
    // but one is the moment that mktime also uses as its error value.
    for (const char* text : {"07/20/1969 20:17:40", "01/01/1904 00:00:00", "02/29/2024 12:00:00",
                             "12/31/1969 18:59:59", "01/01/1970 00:00:00", "12/31/9999 23:59:59",
                             "11/01/2026 01:30:00"}) {
        SCOPED_TRACE(text);
        const auto moment = parseDate(text);
        // Must stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(moment);
        // 11/01/2026 01:30:00 happens twice in the test zone, at 05:30 and at 06:30 UTC. Both read
        // back as the same text, so either moment passes.
        EXPECT_EQ(localText(*moment), text);
        EXPECT_EQ(parseDate("'" + std::string(text) + "'"), moment);
    }
    // 18:59:59 at five hours behind UTC is 23:59:59 UTC, one second before the epoch. The value -1
    // must therefore arrive as a real result, not as an empty optional.
    EXPECT_EQ(parseDate("12/31/1969 18:59:59"), std::time_t(-1));
}

TEST_F(DatetackDates, RefusesTextsThatNameNoDate) {
    // The first rows have the right shape but impossible values, which mktime would quietly carry
    // over: 02/30/2021 would become 03/02/2021. The later rows break the fixed layout through
    // field widths, separators, stray characters, or quotes that are unpaired, doubled or of the
    // wrong kind.
    for (const char* text : {"02/30/2021 10:00:00",
                             "02/29/2023 10:00:00",
                             "04/31/2021 10:00:00",
                             "13/01/2021 10:00:00",
                             "00/01/2021 10:00:00",
                             "01/00/2021 10:00:00",
                             "01/01/2021 24:00:00",
                             "01/01/2021 10:60:00",
                             "01/01/2021 10:00:60",
                             "01/01/0000 10:00:00",
                             "1/1/2021 10:00:00",
                             "01/01/21 10:00:00",
                             "01/01/2021",
                             "2021-01-01 10:00:00",
                             "01-01-2021 10:00:00",
                             "01/01/2021T10:00:00",
                             " 01/01/2021 10:00:00",
                             "01/01/2021 10:00:00 ",
                             "+1/01/2021 10:00:00",
                             "01/01/2021 10:00:0x",
                             "'01/01/2021 10:00:00",
                             "01/01/2021 10:00:00'",
                             "\"01/01/2021 10:00:00\"",
                             "''01/01/2021 10:00:00''",
                             "''",
                             "'",
                             ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDate(text));
    }
}

TEST_F(DatetackDates, TimeInsideSpringGapIsFirstMomentAfterIt) {
    const auto lastBefore = parseDate("03/08/2026 01:59:59");
    const auto firstAfter = parseDate("03/08/2026 03:00:00");
    ASSERT_TRUE(lastBefore && firstAfter);
    // Checks the precondition of the test: 01:59:59 is 06:59:59 UTC and 03:00:00 is 07:00:00 UTC,
    // so the two moments are neighbours only if the zone's gap lies between them.
    ASSERT_EQ(*firstAfter, *lastBefore + 1) << "the test zone has no gap there";
    EXPECT_EQ(parseDate("03/08/2026 02:00:00"), firstAfter);
    // A result shifted by the whole hour, to 01:30 or 03:30, fails here; each time in the gap must
    // give 03:00:00.
    EXPECT_EQ(parseDate("03/08/2026 02:30:00"), firstAfter);
    EXPECT_EQ(parseDate("'03/08/2026 02:59:59'"), firstAfter);
}

// A system that can set creation dates, as macOS can. It records the calls in their order.
class FakePlatform : public datetack::Platform {
public:
    bool settable = true;
    // Nothing means that the call succeeds; a text is the error message that the setter returns.
    std::optional<std::string> modificationFailure, creationFailure;
    // No case in the table fills this, so the birth time is unknown in each run.
    std::optional<std::time_t> birth;
    // Mutable because the overridden setters are const but must still record.
    mutable std::vector<std::string> calls;

    bool canSetCreationDate() const override { return settable; }
    // Lets a run go on although /photos/a.jpg need not exist.
    bool exists(const std::string&) const override { return true; }
    std::optional<std::string> setModificationDate(const std::string& path,
                                                   std::time_t when) const override {
        // Recorded before the result is returned, so a failing call appears in the list too.
        calls.push_back("modification " + path + " " + localText(when));
        return modificationFailure;
    }
    std::optional<std::string> setCreationDate(const std::string& path,
                                               std::time_t when) const override {
        calls.push_back("creation " + path + " " + localText(when));
        return creationFailure;
    }
    std::optional<std::time_t> creationDate(const std::string&) const override { return birth; }
};

struct Outcome {
    std::string output;
    int status;
};

Outcome run(const FakePlatform& platform, const char* creation, const char* modification) {
    std::ostringstream out;
    // Stored first, because out holds the complete output only after run has returned.
    const int status = datetack::run(
        {"datetack", "-cDate", creation, "-mDate", modification, "-file", "/photos/a.jpg"}, out,
        platform);
    return {out.str(), status};
}

class DatetackRun : public DatetackDates {};

// One run per case: what the platform does, the two dates, and what the tool does.
TEST_F(DatetackRun, RunTable) {
    struct Case {
        const char* what;
        std::optional<std::string> modificationFailure;
        std::optional<std::string> creationFailure;
        bool settable;
        const char* creation;
        const char* modification;
        std::string output;
        int status;
        std::vector<std::string> calls;
    };
    const std::string a = "/photos/a.jpg";
    // The first two rows pin the limit of the date comparison: one second earlier is refused
    // before any call, while equal dates pass. The other rows put the modification a year after
    // the creation, so that the comparison cannot be what stops them.
    const Case cases[] = {
        {"modification one second before creation",
         std::nullopt,
         std::nullopt,
         true,
         "'07/20/1969 20:17:40'",
         "'07/20/1969 20:17:39'",
         "ERROR: the modification date cannot be earlier than the creation date.\n",
         1,
         {}},
        {"modification, then creation (a text without quotes too)",
         std::nullopt,
         std::nullopt,
         true,
         "'07/20/1969 20:17:40'",
         "07/20/1969 20:17:40",
         "",
         0,
         {"modification " + a + " 07/20/1969 20:17:40", "creation " + a + " 07/20/1969 20:17:40"}},
        {"a failed modification leaves the creation alone",
         "Operation not permitted",
         std::nullopt,
         true,
         "'01/01/1960 00:00:00'",
         "'01/01/1961 00:00:00'",
         "\nThere was an error:\nOperation not permitted\n",
         1,
         {"modification " + a + " 01/01/1961 00:00:00"}},
        {"a failed creation is reported after the modification",
         std::nullopt,
         "Read-only file system",
         true,
         "'01/01/1960 00:00:00'",
         "'01/01/1961 00:00:00'",
         "\nThere was an error:\nRead-only file system\n",
         1,
         {"modification " + a + " 01/01/1961 00:00:00", "creation " + a + " 01/01/1960 00:00:00"}},
        // The built program covers a birth time that matches and one that differs; a file
        // system that keeps no birth time cannot be made here.
        {"an unknown birth time counts as different where creation cannot be set",
         std::nullopt,
         std::nullopt,
         false,
         "'01/01/1960 00:00:00'",
         "'01/01/1961 00:00:00'",
         "\nThere was an error:\nThis system cannot set a file's creation date.\n",
         1,
         {"modification " + a + " 01/01/1961 00:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new platform for each case, so that calls starts empty.
        FakePlatform platform;
        platform.modificationFailure = c.modificationFailure;
        platform.creationFailure = c.creationFailure;
        platform.settable = c.settable;
        const auto [output, status] = run(platform, c.creation, c.modification);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(status, c.status);
        // Compares the whole list, so a missing, extra or swapped call fails, as does a wrong path
        // or date.
        EXPECT_EQ(platform.calls, c.calls);
    }
}

} // namespace
