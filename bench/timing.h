#pragma once

// The timing and the command line every benchmark shares, with no database
// in it.

#include <QElapsedTimer>
#include <QtGlobal>
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

// Before the application starts: with no display named, a benchmark draws on
// Qt's offscreen platform.
inline void OffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// What a worker meets, beside the best a quiet machine gives: the median and
// the 90th percentile of a set of timings, in milliseconds. Targets are
// judged on the median.
struct Timing {
    double best = 0;
    double median = 0;
    double p90 = 0;
};

inline Timing Summarise(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double share) {
        const auto index = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[std::min(index, samples.size() - 1)];
    };
    return {samples.front(), at(0.5), at(0.9)};
}

// A time as it reads best: microseconds below a millisecond ("412 us"),
// else milliseconds with two decimals ("12.34 ms").
inline QString TimeText(double ms)
{
    if (ms * 1000.0 < 999.5)
        return QStringLiteral("%1 us").arg(ms * 1000.0, 0, 'f', 0);
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', 2);
}

// "median 12.34 ms  p90 14.00 ms  best 11.90 ms", columns kept aligned.
inline QString TimingText(const Timing& timing)
{
    return QStringLiteral("median %1  p90 %2  best %3")
        .arg(TimeText(timing.median), 10)
        .arg(TimeText(timing.p90), 10)
        .arg(TimeText(timing.best), 10);
}

// runs timings of work, summarised.
inline Timing Measure(int runs, const std::function<void()>& work)
{
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(std::max(runs, 0)));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Summarise(std::move(samples));
}

// One timing of work, in milliseconds.
inline double TimeOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The time the calling thread itself spends running work, in milliseconds
// (its processor time, the kernel's on its behalf included): what a list
// costs the window's own thread when its rows are read on another one.
inline double ThreadTimeOf(const std::function<void()>& work)
{
    const auto now = [] {
        timespec at{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return static_cast<double>(at.tv_sec) * 1e3 + static_cast<double>(at.tv_nsec) / 1e6;
    };
    const double from = now();
    work();
    return now() - from;
}

// The middle of some timings (the upper of the two middle ones).
inline double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// The median of runs timings of work, in milliseconds: what a worker meets
// on most days, neither the best moment nor the worst.
inline double MedianOf(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < std::max(runs, 1); ++i)
        times.push_back(TimeOf(work));
    return Median(std::move(times));
}

// The medians of two pieces of work run in turn, runs times each, in
// milliseconds: each meets the same moments of the machine's other work, so
// that their ratio holds on a busy machine.
inline std::pair<double, double> MedianOfPaired(int runs, const std::function<void()>& first,
                                                const std::function<void()>& second)
{
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        firstTimes.push_back(TimeOf(first));
        secondTimes.push_back(TimeOf(second));
    }
    return {Median(std::move(firstTimes)), Median(std::move(secondTimes))};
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
