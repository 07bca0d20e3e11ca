// The step thread of a worker: steps in turn on one thread of their own, with their results and
// errors handed back, and nothing left running or dropped when it goes away.
#include "batch/stepthread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qs {
namespace {

// What a worker relies on: the thread keeps what it holds per thread (its kept exiftool) from
// one step to the next, so every step runs on the same thread, which is not the worker's, and
// in the order handed over; a step's error is the worker's when it takes the result, and the
// thread goes on with the next step.
TEST(StepThreadTest, StepsRunInTurnOnOneThreadOfTheirOwnAndHandBackResultsAndErrors) {
    StepThread steps;
    std::vector<std::thread::id> ranOn;
    std::vector<int> order;
    std::vector<std::future<int>> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(steps.start([&, i] {
            ranOn.push_back(std::this_thread::get_id());
            order.push_back(i);
            return i * 10;
        }));
    std::future<int> failing = steps.start([]() -> int { throw std::runtime_error("disk full"); });
    std::future<int> after = steps.start([] { return 7; });

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(results[size_t(i)].get(), i * 10);
    EXPECT_THROW(
        {
            try {
                failing.get();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "disk full");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(after.get(), 7) << "an error ends one step, not the thread";
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(ranOn.size(), 5u);
    for (const std::thread::id id : ranOn) {
        EXPECT_EQ(id, ranOn.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

// Going away while a step is in flight and another has been handed over: both are finished
// before the thread is gone, so a worker that leaves its row early never leaves a write running
// or a result that never comes.
TEST(StepThreadTest, GoingAwayFinishesTheStepInFlightAndTheOneHandedOver) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstDone{false};
    std::atomic<bool> secondDone{false};
    std::future<void> first;
    std::future<void> second;
    // Lets the held step go on once the destruction has begun.
    std::thread releaser;
    {
        auto steps = std::make_unique<StepThread>();
        first = steps->start([&] {
            started.set_value();
            released.wait();
            firstDone = true;
        });
        started.get_future().wait();
        second = steps->start([&] { secondDone = true; });
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release.set_value();
        });
        steps.reset();
        EXPECT_TRUE(firstDone) << "the step in flight was left running";
        EXPECT_TRUE(secondDone) << "the step handed over was dropped";
    }
    releaser.join();
    EXPECT_NO_THROW(first.get());
    EXPECT_NO_THROW(second.get());
}

} // namespace
} // namespace qs
