#pragma once

// The timing every benchmark shares, with no database in it.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace bench {

// The best of runs timings of work, in milliseconds: the warm time, with
// the noise of other work on the machine taken out as far as it can be.
inline double BestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace bench
