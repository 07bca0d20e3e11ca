#pragma once

#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace datetack {

// The file-system calls of the tool. The decisions in run() depend on whether the system can
// set a creation date at all, so they can be tried with a stand-in on any system.
class Platform {
public:
    virtual ~Platform() = default;

    // macOS can set a file's creation (birth) date; Linux has no call that does.
    virtual bool canSetCreationDate() const = 0;
    // Whether a file or folder exists at the path (symbolic links followed).
    virtual bool exists(const std::string& path) const = 0;
    // The setters return the system's description of a failure, nothing on success.
    virtual std::optional<std::string> setModificationDate(const std::string& path,
                                                           std::time_t when) const = 0;
    virtual std::optional<std::string> setCreationDate(const std::string& path,
                                                       std::time_t when) const = 0;
    // The item's creation date to the second; nothing when the file system keeps none.
    virtual std::optional<std::time_t> creationDate(const std::string& path) const = 0;
};

// Reads "MM/DD/YYYY HH:MM:SS", with or without a single quote at each end, as a local date
// and time. A local time skipped by a daylight-saving change is read as the first moment
// after the change. Nothing when the text is not such a date or the date does not exist.
std::optional<std::time_t> parseDate(std::string_view text);

// The whole tool: argument list with the program's name first, messages to out. Returns the
// exit status.
int run(const std::vector<std::string>& args, std::ostream& out, const Platform& platform);

} // namespace datetack
