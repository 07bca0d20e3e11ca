// One moment for one local time, in zones whose clocks jump by an hour, by half an hour, by
// a whole day, by a quarter of an hour, or with a summer time that the zone data marks as
// winter (Dublin, Casablanca): the conversion, the list's clock, the file-date writer and
// datetack all agree, whatever was converted before.
#include "mediadates/datetexts.h"
#include "mediadates/datevalue.h"
#include "mediadates/filesystemwriters.h"
#include "platform/localtime.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

using namespace qs;
using namespace qs::test;

namespace {

DateValue at(int y, int mo, int d, int h, int mi, int s = 0) {
    return *DateValue::make(y, mo, d, h, mi, s);
}

struct ZoneCase {
    const char* what;
    DateValue asked;   // the local wall clock
    DateValue utc;     // the one moment it names, as a UTC wall clock
    int offsetMinutes; // the zone's offset at that moment
};

struct Zone {
    const char* name;
    std::vector<ZoneCase> cases;
};

void PrintTo(const Zone& zone, std::ostream* out) {
    *out << zone.name;
}

std::time_t utcMoment(const DateValue& utc) {
    return std::time_t(localtime::detail::wallSeconds(utc.year(), utc.month(), utc.day(),
                                                      utc.hour(), utc.minute(), utc.second()));
}

std::string utcText(std::optional<std::time_t> moment) {
    if (!moment)
        return "(none)";
    std::tm utc{};
    if (::gmtime_r(&*moment, &utc) == nullptr)
        return "(not representable)";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%SZ", &utc);
    return text;
}

std::optional<std::time_t> statMtime(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_mtime;
}

// mktime keeps the offset of the last time it converted as its guess for the next one, and a
// repeated time then takes the reading of that offset. Converting a time of the day before or
// after sets that memory to either side of the change.
void convertWithMktime(const DateValue& day) {
    std::tm request{};
    request.tm_year = day.year() - 1900;
    request.tm_mon = day.month() - 1;
    request.tm_mday = day.day();
    request.tm_hour = 12;
    request.tm_isdst = -1;
    std::mktime(&request);
}

class OneMomentInZone : public ::testing::TestWithParam<Zone> {
protected:
    OneMomentInZone() { app.linkBuiltDatetack(); }
    QTemporaryDir media;
    AppFolder app;
};

TEST_P(OneMomentInZone, ForEveryLocalTime) {
    const Zone& zone = GetParam();
    const LocalZone local(zone.name);
    const QString path = makeImage(media.path(), QStringLiteral("photo.jpg"));
    for (const ZoneCase& c : zone.cases) {
        SCOPED_TRACE(std::string(zone.name) + ", " + c.what + ": " +
                     c.asked.sqlText().toStdString());
        const std::time_t expected = utcMoment(c.utc);
        // The wall clock that the moment shows: the time asked for, or the first one after a
        // gap that holds it.
        const DateValue shown = *c.utc.addSeconds(qint64(c.offsetMinutes) * 60);
        for (const DateValue& before : {*c.asked.addDays(-1), *c.asked.addDays(1)}) {
            SCOPED_TRACE("after converting " + before.sqlText().toStdString().substr(0, 10));
            convertWithMktime(before);
            EXPECT_EQ(
                utcText(localtime::localMoment(c.asked.year(), c.asked.month(), c.asked.day(),
                                               c.asked.hour(), c.asked.minute(), c.asked.second())),
                utcText(expected));
            EXPECT_EQ(localtime::utcOffset(expected),
                      std::optional<std::int64_t>(std::int64_t(c.offsetMinutes) * 60));
            setModificationTime(path, 0);
            convertWithMktime(before);
            EXPECT_TRUE(updatefiledate(path, c.asked, c.asked).written());
            EXPECT_EQ(utcText(statMtime(path)), utcText(expected)) << "the file-date writer";
        }
        setModificationTime(path, 0);
        const QString tooltext = sqldatetosdate(c.asked.sqlText());
        EXPECT_TRUE(updatefiledatenew(path, tooltext, tooltext, 1).written());
        EXPECT_EQ(utcText(statMtime(path)), utcText(expected)) << "datetack";

        EXPECT_EQ(c.asked.onLocalClock().sqlText(), shown.sqlText());
        LocalClock clock;
        EXPECT_EQ(clock.shown(c.asked).sqlText(), shown.sqlText()) << "the commands' clock";
        EXPECT_EQ(DateValue::fromTime(expected).sqlText(), shown.sqlText());
    }
}

// Each moment as a UTC wall clock and the offset that the zone data gives for it (zdump -v).
const Zone kZones[] = {
    {"Europe/Berlin",
     {{"gap", at(2021, 3, 28, 2, 30), at(2021, 3, 28, 1, 0), 120},
      {"fold", at(2021, 10, 31, 2, 30), at(2021, 10, 31, 0, 30), 120},
      {"January", at(2021, 1, 15, 12, 0), at(2021, 1, 15, 11, 0), 60},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 15, 10, 0), 120}}},
    {"America/St_Johns",
     {{"gap", at(2021, 3, 14, 2, 30), at(2021, 3, 14, 5, 30), -150},
      {"fold", at(2021, 11, 7, 1, 30), at(2021, 11, 7, 4, 0), -150},
      {"January", at(2021, 1, 15, 12, 0), at(2021, 1, 15, 15, 30), -210},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 15, 14, 30), -150}}},
    // Summer time of half an hour.
    {"Australia/Lord_Howe",
     {{"gap", at(2021, 10, 3, 2, 15), at(2021, 10, 2, 15, 30), 660},
      {"fold", at(2021, 4, 4, 1, 45), at(2021, 4, 3, 14, 45), 660},
      {"first second of the fold", at(2021, 4, 4, 1, 30), at(2021, 4, 3, 14, 30), 660},
      {"January", at(2021, 1, 15, 12, 0), at(2021, 1, 15, 1, 0), 660},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 15, 1, 30), 630}}},
    // From +05:30 to +05:45 at the start of 1986.
    {"Asia/Kathmandu",
     {{"gap", at(1986, 1, 1, 0, 10), at(1985, 12, 31, 18, 30), 345},
      {"January", at(1985, 1, 15, 12, 0), at(1985, 1, 15, 6, 30), 330},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 15, 6, 15), 345}}},
    // 31 December 1994 never happened: the clock went from -10 to +14.
    {"Pacific/Kiritimati",
     {{"gap", at(1994, 12, 31, 12, 0), at(1994, 12, 31, 10, 0), 840},
      {"January", at(1994, 1, 15, 12, 0), at(1994, 1, 15, 22, 0), -600},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 14, 22, 0), 840}}},
    {"Pacific/Chatham",
     {{"gap", at(2021, 9, 26, 3, 0), at(2021, 9, 25, 14, 0), 825},
      {"fold", at(2021, 4, 4, 3, 0), at(2021, 4, 3, 13, 15), 825},
      {"January", at(2021, 1, 15, 12, 0), at(2021, 1, 14, 22, 15), 825},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 14, 23, 15), 765}}},
    // The zone data counts Irish winter time as the daylight-saving one.
    {"Europe/Dublin",
     {{"gap", at(2021, 3, 28, 1, 30), at(2021, 3, 28, 1, 0), 60},
      {"fold", at(2021, 10, 31, 1, 30), at(2021, 10, 31, 0, 30), 60},
      {"January", at(2021, 1, 15, 12, 0), at(2021, 1, 15, 12, 0), 0},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 15, 11, 0), 60}}},
    // +01 all year but for Ramadan, which the zone data counts as daylight-saving time.
    {"Africa/Casablanca",
     {{"fold", at(2021, 4, 11, 2, 30), at(2021, 4, 11, 1, 30), 60},
      {"gap", at(2021, 5, 16, 2, 30), at(2021, 5, 16, 2, 0), 60},
      {"Ramadan", at(2021, 4, 20, 12, 0), at(2021, 4, 20, 12, 0), 0},
      {"January", at(2021, 1, 15, 12, 0), at(2021, 1, 15, 11, 0), 60},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 15, 11, 0), 60}}},
    // Summer time ends and begins at midnight.
    {"America/Santiago",
     {{"fold", at(2021, 4, 3, 23, 30), at(2021, 4, 4, 2, 30), -180},
      {"gap", at(2021, 9, 5, 0, 30), at(2021, 9, 5, 4, 0), -180},
      {"January", at(2021, 1, 15, 12, 0), at(2021, 1, 15, 15, 0), -180},
      {"July", at(2021, 7, 15, 12, 0), at(2021, 7, 15, 16, 0), -240}}},
};

INSTANTIATE_TEST_SUITE_P(Zones, OneMomentInZone, ::testing::ValuesIn(kZones),
                         [](const ::testing::TestParamInfo<Zone>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '/')
                                     c = '_';
                             return name;
                         });

} // namespace
