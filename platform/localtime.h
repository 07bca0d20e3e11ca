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
// requested time. No zone is more than 14 hours from UTC, so that moment lies within 30 hours
// of the requested wall time read as UTC.
inline std::optional<std::time_t> firstMomentAfterGap(std::int64_t wall) {
    constexpr std::int64_t reach = 30 * 3600;
    std::int64_t before = wall - reach; // wall clock at or before the requested time
    std::int64_t after = wall + reach;  // wall clock past it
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

// The moment at which the local wall clock shows the date and time. A time that a
// daylight-saving change skips is read as the first moment after the change (mktime would
// move it by the size of the jump); a time that occurs twice is the one mktime picks.
// Nothing when the fields name no date or no moment.
inline std::optional<std::time_t> localMoment(int year, int month, int day, int hour, int minute,
                                              int second) {
    std::tm request{};
    request.tm_year = year - 1900;
    request.tm_mon = month - 1;
    request.tm_mday = day;
    request.tm_hour = hour;
    request.tm_min = minute;
    request.tm_sec = second;
    request.tm_isdst = -1;
    const std::time_t moment = std::mktime(&request);
    // mktime's error value -1 is also a real moment, one second before 1970 UTC, so the
    // answer is judged by reading it back rather than by its value.
    const std::int64_t wall = detail::wallSeconds(year, month, day, hour, minute, second);
    if (detail::localWallSeconds(moment) == wall)
        return moment;
    return detail::firstMomentAfterGap(wall);
}

} // namespace qs::localtime
