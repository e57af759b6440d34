#pragma once

// A cost judged against a reference measured in the same run, so that a
// busy machine cannot fail what costs no more than it should, while what
// costs more of its own fails every time:
//
//     const testsupport::Weighing weighed = testsupport::BestOfThree(
//         3, [&](int attempt) { return ReadPlain(attempt > 0); }, [&](int) { return ReadDocument(); });
//     EXPECT_TRUE(weighed.within(3));
//
// The cost is taken with the reference; past `ratio` times it, the
// reference is taken anew and the cost again, twice at most, and the best
// ratio of the tries is judged.

#include <time.h>

namespace testsupport {

// The process's processor time, in microseconds, the clock costs are
// weighed on: another process's load does not count in it.
inline long ProcessCpuUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

struct Weighing {
    long costUs = 0;
    long referenceUs = 0;
    // The try the figures are of: the best, or the one that could not be
    // measured.
    int attempt = 0;
    // Every try measured both: a reference of zero or less, or a cost below
    // zero, ends the weighing at its try.
    bool measured = true;

    bool within(long ratio) const { return measured && costUs <= ratio * referenceUs; }
};

// `reference(attempt)` and `cost(attempt)` give microseconds, the reference
// first.
template <typename Reference, typename Cost>
Weighing BestOfThree(long ratio, Reference reference, Cost cost)
{
    Weighing best;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long referenceUs = reference(attempt);
        const long costUs = cost(attempt);
        if (referenceUs <= 0 || costUs < 0)
            return {costUs, referenceUs, attempt, false};
        if (attempt == 0 || costUs * best.referenceUs < best.costUs * referenceUs)
            best = {costUs, referenceUs, attempt, true};
        if (best.within(ratio))
            break;
    }
    return best;
}

}  // namespace testsupport
