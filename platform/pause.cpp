/*
 * Waits for a length given in seconds, through a nested event loop or a sleep; zero and less
 * return at once.
 */
#include "platform/pause.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>

namespace qs {

void pauseSeconds(double seconds) {
    if (seconds <= 0)
        return;
    // Adding 0.5 rounds to the nearest millisecond: 0.0016 s gives 2.1, cut to 2.
    const auto duration = std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5));
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        std::this_thread::sleep_for(duration);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace qs
