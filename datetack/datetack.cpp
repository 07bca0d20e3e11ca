#include "datetack.h"

#include <cstdint>

namespace datetack {

static_assert(sizeof(std::time_t) >= 8, "dates before 1902 need a 64-bit time_t");

namespace {

constexpr std::string_view kCannotSetCreationDate =
    "This system cannot set a file's creation date.";

struct Fields {
    int year, month, day, hour, minute, second;
};

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The wall clock as a count of seconds, so that wall-clock readings can be compared.
std::int64_t wallSeconds(const Fields& f) {
    return daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

std::optional<std::int64_t> localWallSeconds(std::time_t moment) {
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr)
        return std::nullopt;
    return wallSeconds({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec});
}

// The wall clock jumps forward at a daylight-saving change, and the times in between name no
// moment. The first moment after the jump is the first one whose wall clock is past the
// requested time. No zone is more than 14 hours from UTC, so that moment lies within 30 hours
// of the requested wall time read as UTC.
std::optional<std::time_t> firstMomentAfterGap(std::int64_t wall) {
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

std::optional<std::time_t> localMoment(const Fields& f) {
    std::tm request{};
    request.tm_year = f.year - 1900;
    request.tm_mon = f.month - 1;
    request.tm_mday = f.day;
    request.tm_hour = f.hour;
    request.tm_min = f.minute;
    request.tm_sec = f.second;
    request.tm_isdst = -1;
    const std::time_t moment = std::mktime(&request);
    // mktime's error value -1 is also a real moment, one second before 1970 UTC, so the answer
    // is judged by reading it back rather than by its value. Inside a daylight-saving gap
    // mktime moves the time by the size of the jump, which is not the moment wanted here.
    const std::int64_t wall = wallSeconds(f);
    if (localWallSeconds(moment) == wall)
        return moment;
    return firstMomentAfterGap(wall);
}

// Digits only; readFields has checked them.
int number(std::string_view digits) {
    int value = 0;
    for (const char digit : digits)
        value = value * 10 + (digit - '0');
    return value;
}

std::optional<Fields> readFields(std::string_view text) {
    constexpr std::string_view pattern = "MM/DD/YYYY HH:MM:SS";
    if (text.size() != pattern.size())
        return std::nullopt;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digitWanted = pattern[i] >= 'A' && pattern[i] <= 'Z';
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (digitWanted ? !digit : text[i] != pattern[i])
            return std::nullopt;
    }
    Fields f{};
    f.month = number(text.substr(0, 2));
    f.day = number(text.substr(3, 2));
    f.year = number(text.substr(6, 4));
    f.hour = number(text.substr(11, 2));
    f.minute = number(text.substr(14, 2));
    f.second = number(text.substr(17, 2));
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > daysInMonth(f.year, f.month) || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    return f;
}

struct Options {
    std::optional<std::string> creation, modification, file;
};

// Each of the three keys takes the argument right after it as its value, even one that starts
// with a minus, so a path such as "-x.jpg" works. Everything else is passed over. A key at the
// very end has no value and counts as absent; a key given twice keeps its last value.
Options readOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        std::optional<std::string>* slot = nullptr;
        if (args[i] == "-cDate")
            slot = &options.creation;
        else if (args[i] == "-mDate")
            slot = &options.modification;
        else if (args[i] == "-file")
            slot = &options.file;
        if (slot != nullptr)
            *slot = args[++i];
    }
    return options;
}

void printSystemError(std::ostream& out, std::string_view description) {
    out << "\nThere was an error:\n" << description << "\n";
}

} // namespace

std::optional<std::time_t> parseDate(std::string_view text) {
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = text.substr(1, text.size() - 2);
    const auto fields = readFields(text);
    if (!fields)
        return std::nullopt;
    return localMoment(*fields);
}

int run(const std::vector<std::string>& args, std::ostream& out, const Platform& platform) {
    if (args.size() <= 1 || args[1] == "-h" || args[1] == "-help")
        return 1;
    const Options options = readOptions(args);

    if (!options.creation) {
        out << "ERROR: Missing the cDate argument\n";
        return 1;
    }
    const auto creation = parseDate(*options.creation);
    if (!creation) {
        out << "ERROR: cDate is in the wrong format.\nUse a date format of 'mm/dd/yyyy "
               "hh:mm:ss'\n";
        return 1;
    }
    if (!options.modification) {
        out << "ERROR: Missing the mDate argument\n";
        return 1;
    }
    const auto modification = parseDate(*options.modification);
    if (!modification) {
        out << "ERROR: mDate is in the wrong format.\nUse a date format of 'mm/dd/yyyy "
               "hh:mm:ss'\n";
        return 1;
    }
    // Where no creation date is written the order of the two dates means nothing, and a copied
    // file's birth is normally later than its modification, so reverting it must not be refused.
    const bool setsCreation = platform.canSetCreationDate();
    if (setsCreation && *modification < *creation) {
        out << "ERROR: the modification date cannot be earlier than the creation date.\n";
        return 1;
    }
    if (!options.file) {
        out << "ERROR: Missing the file argument\n";
        return 1;
    }
    const std::string& path = *options.file;
    if (!platform.exists(path)) {
        out << "ERROR: the file could not be found.\n" << path << "\n";
        return 1;
    }

    if (const auto failure = platform.setModificationDate(path, *modification)) {
        printSystemError(out, *failure);
        return 1;
    }
    if (setsCreation) {
        if (const auto failure = platform.setCreationDate(path, *creation)) {
            printSystemError(out, *failure);
            return 1;
        }
    } else if (platform.creationDate(path) != creation) {
        // The caller asked for a creation date that cannot be written; it is only a success
        // when the file already has it.
        printSystemError(out, kCannotSetCreationDate);
        return 1;
    }
    return 0;
}

} // namespace datetack
