#pragma once

// The timing and the command line every benchmark shares, with no database
// in it.

#include <QElapsedTimer>
#include <QStringList>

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

// The value after a flag on the command line ("--rows 5000"), or the
// fallback when the flag is not given.
inline QString Option(const QStringList& args, const QString& flag, const QString& fallback = {})
{
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == flag)
            return args.at(i + 1);
    }
    return fallback;
}

}  // namespace bench
