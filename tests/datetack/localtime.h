#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace datetack::test {

// A zone with an offset from UTC and a daylight-saving rule of its own, so that a date read
// as UTC, or a daylight-saving gap handled wrongly, shows. The spring change of 2026 is on
// 03/08 at 02:00, when the clock jumps to 03:00. The built program inherits it.
inline void useTestZone() {
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    ::tzset();
}

// The moment as the local wall-clock text that datetack reads, without quotes.
inline std::string localText(std::time_t moment) {
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr)
        return "(not representable)";
    char text[64];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return text;
}

} // namespace datetack::test
