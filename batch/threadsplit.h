#pragma once

#include <array>

namespace qs {

inline constexpr int kRunWorkers = 4;

// The rows first .. last (both included) of the work array that one worker handles.
struct RowRange {
    int first = 0;
    int last = 0;
    int rows() const { return last - first + 1; }
};

// How a run spreads the rows 0 .. n of its work array over its workers: one worker while
// "Multi-Threaded Support" is off or for six rows or fewer, two for seven to ten rows, four
// for eleven rows or more; consecutive ranges without gap or overlap. No worker for an empty
// work array (n below 0). Ranges of workers that do not run are 0 .. 0.
struct ThreadSplit {
    int workers = 0;
    std::array<RowRange, kRunWorkers> ranges{};

    // The maximum of worker k's progress bar (k 0 to 3): the rows of its range, at least 1;
    // 1 for a worker that does not run.
    int barMaximum(int k) const;
};

ThreadSplit threadsplit(int n, bool multithread);

} // namespace qs
