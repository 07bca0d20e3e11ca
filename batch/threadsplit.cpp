/*
 * Cuts the index range 0 .. n into fixed blocks by integer division, where n is the last row index
 * and not the row count.
 */
#include "batch/threadsplit.h"

#include <algorithm>

namespace qs {

int ThreadSplit::barMaximum(int k) const {
    if (k < 0 || k >= workers)
        return 1;
    return std::max(1, ranges[size_t(k)].rows());
}

ThreadSplit threadsplit(int n, bool multithread) {
    ThreadSplit split;
    if (n < 0)
        return split;
    if (!multithread || n <= 5) {
        split.workers = 1;
        split.ranges[0] = {0, n};
    } else if (n <= 9) {
        const int h = n / 2;
        split.workers = 2;
        split.ranges[0] = {0, h};
        split.ranges[1] = {h + 1, n};
    } else {
        // For n = 12, q is 3: 0 .. 3, 4 .. 7, 8 .. 11 and 12 .. 12.
        const int q = n / 4;
        split.workers = 4;
        split.ranges[0] = {0, q};
        split.ranges[1] = {q + 1, 2 * q + 1};
        split.ranges[2] = {2 * q + 2, 3 * q + 2};
        split.ranges[3] = {3 * q + 3, n};
    }
    return split;
}

} // namespace qs
