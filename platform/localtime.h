#pragma once

// The one rule by which a wall-clock date and time of the local time zone becomes a moment,
// used by the file-date writers and by the datetack tool alike. Plain C++ and POSIX, so
// that the tool, which links nothing of the application, includes it too.

#include <cstdint>
#include <ctime>
#include <optional>

namespace qs::localtime {

namespace detail {

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
inline std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

inline bool isRealDate(int year, int month, int day) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && leap ? 29 : days[month - 1]);
}

// No zone is further than this from UTC (the oldest local mean times included), so every
// moment at which the wall clock shows a time lies within it of the time read as UTC.
constexpr std::int64_t kReach = 30 * 3600;
// No zone has kept an offset for less than this.
constexpr std::int64_t kStep = 6 * 3600;

// The wall clock as a count of seconds, so that wall-clock readings can be compared.
inline std::int64_t wallSeconds(int year, int month, int day, int hour, int minute, int second) {
    return daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 +
           second;
}

inline std::optional<std::int64_t> localWallSeconds(std::time_t moment) {
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr)
        return std::nullopt;
    return wallSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

// The wall clock jumps forward at a daylight-saving change, and the times in between name no
// moment. The first moment after the jump is the first one whose wall clock is past the
// requested time; it lies within reach of the requested wall time read as UTC.
inline std::optional<std::time_t> firstMomentAfterGap(std::int64_t wall) {
    std::int64_t before = wall - kReach; // wall clock at or before the requested time
    std::int64_t after = wall + kReach;  // wall clock past it
    const auto wallBefore = localWallSeconds(before);
    const auto wallAfter = localWallSeconds(after);
    if (!wallBefore || !wallAfter || *wallBefore > wall || *wallAfter <= wall)
        return std::nullopt;
    while (after - before > 1) {
        const std::int64_t middle = before + (after - before) / 2;
        const auto wallMiddle = localWallSeconds(middle);
        if (!wallMiddle)
            return std::nullopt;
        (*wallMiddle > wall ? after : before) = middle;
    }
    return localWallSeconds(before) == wall ? before : after;
}

} // namespace detail

// The local zone's offset from UTC at the moment, in seconds east of UTC (Berlin in July:
// 7200, St. John's in January: -12600); nothing when the system cannot say. A zoned date
// text takes the offset of its own moment, never today's.
inline std::optional<std::int64_t> utcOffset(std::time_t moment) {
    const auto wall = detail::localWallSeconds(moment);
    if (!wall)
        return std::nullopt;
    return *wall - moment;
}

// The moment at which the local wall clock shows the date and time, by one rule that does not
// depend on what was converted before (mktime with tm_isdst = -1 decides a repeated time by the
// offset it met last): a time that a change of the clock skips is the first moment after the
// change, and a time that occurs twice (the end of summer time) is its first, earlier reading.
// Nothing when the fields name no date or no moment.
inline std::optional<std::time_t> localMoment(int year, int month, int day, int hour, int minute,
                                              int second) {
    if (!detail::isRealDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const std::int64_t wall = detail::wallSeconds(year, month, day, hour, minute, second);
    // A reading of the time is a moment wall - offset at which the zone has that very offset.
    // Every offset that the zone has within reach of the time is met by a sample, since none
    // lasts shorter than a step, so every reading is among the candidates.
    std::optional<std::time_t> earliest;
    for (std::int64_t sample = wall - detail::kReach; sample <= wall + detail::kReach;
         sample += detail::kStep) {
        const auto offset = utcOffset(sample);
        if (!offset)
            continue;
        const std::int64_t candidate = wall - *offset;
        if ((!earliest || candidate < *earliest) && utcOffset(candidate) == offset)
            earliest = candidate;
    }
    if (earliest)
        return earliest;
    return detail::firstMomentAfterGap(wall);
}

} // namespace qs::localtime
