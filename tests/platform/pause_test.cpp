/*
 * Checks that pauseSeconds waits long enough on the main thread, where timers must still fire
 * meanwhile, and on a worker thread that runs no event loop.
 */
#include "platform/pause.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qs;

TEST(Pause, MainThreadKeepsTheEventLoopTurning) {
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    pauseSeconds(0.2);
    // 195 instead of 200 leaves 5 ms for timer rounding.
    EXPECT_GE(timer.elapsed(), 195);
    EXPECT_TRUE(fired);
}

TEST(Pause, WorkerThreadSleeps) {
    qint64 elapsed = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        pauseSeconds(0.15);
        elapsed = timer.elapsed();
    }));
    worker->start();
    worker->wait();
    EXPECT_GE(elapsed, 145);
}
