// Start-up to idle: from the moment the benchmark script launches the process to the main
// window shown with an empty list and the event loop idle; and the resident memory then.
// Usage: startup_bench LAUNCH_NANOSECONDS (CLOCK_REALTIME, as `date +%s%N` prints it)
#include "app/app.h"
#include "app/session.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const long long launched = argc > 1 ? std::atoll(argv[1]) : nowNanoseconds();
    return qs::appmain(1, argv, [launched](qs::Session&) {
        const double seconds = double(nowNanoseconds() - launched) / 1e9;
        std::printf("startup_to_idle_seconds %.3f rss_mb %.1f\n", seconds,
                    residentKilobytes() / 1024.0);
        std::fflush(stdout);
        std::_Exit(0);
    });
}
