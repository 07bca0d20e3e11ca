// datetack sets the modification and creation date of one file:
//   datetack -cDate 'MM/DD/YYYY HH:MM:SS' -mDate 'MM/DD/YYYY HH:MM:SS' -file PATH
// The application starts it for dates before 1971. Messages go to standard output only;
// the exit status is 0 when both dates are set and 1 otherwise.
#include "datetack.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#ifdef __APPLE__
#include <sys/attr.h>
#include <unistd.h>
#endif

namespace {

std::string systemError() {
    return std::strerror(errno);
}

class SystemPlatform final : public datetack::Platform {
public:
    bool canSetCreationDate() const override {
#ifdef __APPLE__
        return true;
#else
        return false;
#endif
    }

    bool exists(const std::string& path) const override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }

    std::optional<std::string> setModificationDate(const std::string& path,
                                                   std::time_t when) const override {
        // Whole seconds, and the access time stays as it is.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            return systemError();
        return std::nullopt;
    }

    std::optional<std::string> setCreationDate([[maybe_unused]] const std::string& path,
                                               [[maybe_unused]] std::time_t when) const override {
#ifdef __APPLE__
        struct attrlist attributes {};
        attributes.bitmapcount = ATTR_BIT_MAP_COUNT;
        attributes.commonattr = ATTR_CMN_CRTIME;
        struct timespec creation = {when, 0};
        if (::setattrlist(path.c_str(), &attributes, &creation, sizeof creation, 0) != 0)
            return systemError();
        return std::nullopt;
#else
        return std::string(std::strerror(ENOTSUP));
#endif
    }

    std::optional<std::time_t> creationDate(const std::string& path) const override {
#ifdef __APPLE__
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return std::nullopt;
        return info.st_birthtimespec.tv_sec;
#else
        struct statx info {};
        if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) != 0 ||
            (info.stx_mask & STATX_BTIME) == 0)
            return std::nullopt;
        return static_cast<std::time_t>(info.stx_btime.tv_sec);
#endif
    }
};

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv, argv + argc);
        const SystemPlatform platform;
        const int status = datetack::run(args, std::cout, platform);
        std::cout.flush();
        return status;
    } catch (...) {
        // Nothing may reach standard error, not even the runtime's report of an exception.
        return 1;
    }
}
