#include "datetack.h"

#include "platform/localtime.h"

#include <cstdint>

namespace datetack {

static_assert(sizeof(std::time_t) >= 8, "dates before 1902 need a 64-bit time_t");

namespace {

constexpr std::string_view kCannotSetCreationDate =
    "This system cannot set a file's creation date.";

struct Fields {
    int year, month, day, hour, minute, second;
};

std::optional<std::time_t> localMoment(const Fields& f) {
    return qs::localtime::localMoment(f.year, f.month, f.day, f.hour, f.minute, f.second);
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
    if (f.year < 1 || !qs::localtime::detail::isRealDate(f.year, f.month, f.day) || f.hour > 23 ||
        f.minute > 59 || f.second > 59)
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
