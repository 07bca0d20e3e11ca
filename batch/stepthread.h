#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace qs {

// A thread of its own that takes one step at a time off a worker, so that the worker can sit
// in its pauses meanwhile: the worker hands a step over and later waits for its result (or its
// exception), which is then the worker's as if it had run the step itself. The thread keeps
// what it holds per thread (its kept exiftool) from step to step. Going away, it finishes the
// step in flight first.
class StepThread {
public:
    StepThread() : thread_([this] { loop(); }) {}
    ~StepThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StepThread(const StepThread&) = delete;
    StepThread& operator=(const StepThread&) = delete;

    // Starts step on the thread, after the step handed over before it.
    template <typename Step> auto start(Step step) -> std::future<decltype(step())> {
        auto task = std::make_shared<std::packaged_task<decltype(step())()>>(std::move(step));
        auto result = task->get_future();
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [&] { return !next_; });
            next_ = [task] { (*task)(); };
        }
        changed_.notify_all();
        return result;
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> step;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || next_; });
                if (!next_)
                    return;
                step = std::move(next_);
                next_ = nullptr;
            }
            idle_.notify_all();
            step();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable idle_;
    std::function<void()> next_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once everything above is ready
};

} // namespace qs
