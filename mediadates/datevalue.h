#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTime>
#include <compare>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace qs {

struct ZonedDate;

// A wall-clock date and time to the second, without a zone: the system's date value.
// It is always a real date (years 1 to 9999), so its texts are never empty and never junk.
// Only the file-system boundary turns it into a point in time, in the local zone.
class DateValue {
public:
    // Defaults to 1 January 1 at midnight; use now() or make() for real values.
    DateValue() = default;

    // All six fields at once. None when they do not name a real date and time (month 13,
    // 30 February, hour 24, year 0 or 10000, ...).
    static std::optional<DateValue> make(int year, int month, int day, int hour, int minute,
                                         int second);
    static DateValue now();
    static DateValue fromDateTime(const QDate& date, const QTime& time);

    // The local wall clock of a point in time.
    static DateValue fromTime(std::time_t when);
    // The point in time of this wall clock in the local zone, by the rule that datetack
    // uses too (platform/localtime.h): a time in a spring-forward gap is the first moment
    // after the gap, and a time that the end of summer time repeats is its earlier reading.
    std::time_t toTime() const;
    // The wall clock as the local zone shows it: a time in a spring-forward gap becomes the
    // first moment after the gap (the moment toTime gives), so that a date shown in the list,
    // written into a file's metadata and set as its file date names one moment. Every other
    // time stays as it is.
    DateValue onLocalClock() const;

    // This wall clock's moment (toTime()) as the local zone names it, for the tags that carry
    // a zone (see ZonedDate).
    ZonedDate zoned() const;

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    int second() const { return second_; }
    QDate date() const { return QDate(year_, month_, day_); }
    QTime time() const { return QTime(hour_, minute_, second_); }

    // Wall-clock arithmetic. None when the result leaves years 1 to 9999.
    std::optional<DateValue> addSeconds(qint64 seconds) const;
    std::optional<DateValue> addDays(qint64 days) const;
    std::optional<DateValue> addMonths(int months) const; // 31 January + 1 month = 28/29 February
    std::optional<DateValue> addYears(int years) const;   // 29 February + 1 year = 28 February

    // Seconds from other to this, in wall-clock terms.
    qint64 secondsSince(const DateValue& other) const;

    // YYYY-MM-DD HH:MM:SS, always 19 characters.
    QString sqlText() const;
    // The user's short date, a blank and the user's long time (formats below).
    QString displayText() const;
    // The locale's short date with a four-digit year: a tool that fixes dates must not show
    // 1850 and 1950 alike.
    static QString displayDateFormat(const QLocale& locale);
    // The locale's long time without the time-zone name: the dates are wall-clock values
    // without a zone.
    static QString displayTimeFormat(const QLocale& locale);

    auto operator<=>(const DateValue&) const = default;

private:
    DateValue(int year, int month, int day, int hour, int minute, int second)
        : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second) {}
    static std::optional<DateValue> fromQDate(const QDate& date, const QTime& time);

    // Order of the members is the order of comparison.
    int year_ = 1;
    int month_ = 1;
    int day_ = 1;
    int hour_ = 0;
    int minute_ = 0;
    int second_ = 0;
};

// A moment as the local zone names it, for the tags that carry a zone: the wall clock that the
// moment shows (DateValue::onLocalClock()) and the zone's offset from UTC at that very moment,
// so a January date gets the winter offset and a July date the summer one, whatever today is.
// The offset is in whole minutes, as such tags hold it: a zone's old local mean time
// (+00:53:28 in Berlin before 1893) is rounded to the minute.
struct ZonedDate {
    DateValue wall;
    int offsetMinutes = 0; // east of UTC positive
    // The offset as the tags write it: "+02:00", "-03:30", "+13:45".
    QString offsetText() const;
};

// DateValue::onLocalClock for many dates in a row, as fast as a list-wide command over ten
// thousand rows needs: the gaps of the local clock are found once per year (from the zone's
// offsets, as the system reports them) and kept, so a change of the zone afterwards is not
// seen; make one per command.
class LocalClock {
public:
    DateValue shown(const DateValue& value);

private:
    // The gaps whose wall-clock seconds (localtime.h's count) lie in or near the year: each
    // from its first skipped second to the first second after it.
    using Gaps = std::vector<std::pair<qint64, qint64>>;
    const Gaps& gapsOf(int year);

    QHash<int, Gaps> gaps_;
};

} // namespace qs
