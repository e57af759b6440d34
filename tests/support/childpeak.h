#pragma once

// Runs a piece of work in a forked child and reads the child's own peak
// memory over it: the parent's earlier peaks (other tests of the binary) do
// not count, and a work that crashes or runs away takes only the child down.
//
//     const auto outcome = testsupport::RunInChild([&] { return Load(bytes); });
//     ASSERT_TRUE(outcome) << "the child crashed";
//     EXPECT_LT(outcome->peakGrowthKiB, 48 * 1024);
//
// A work that may run away outright (before a fix, say) is given bounds: a
// child past them is stopped and reports nothing, as a crashed one.
//
//     RunInChild(work, {.seconds = 20, .memoryMiB = 512});

#include <optional>
#include <type_traits>

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// What a child's work may take before it is stopped; 0 bounds nothing.
struct ChildBounds {
    unsigned seconds = 0;
    // Address space the work may add to what the child holds. Not bounded
    // under AddressSanitizer, whose shadow memory alone takes terabytes.
    long memoryMiB = 0;
};

namespace detail {

inline void BoundChild(const ChildBounds& bounds)
{
    if (bounds.seconds > 0)
        ::alarm(bounds.seconds);
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr bool kSanitized = true;
#else
    constexpr bool kSanitized = false;
#endif
#else
    constexpr bool kSanitized = false;
#endif
    if (bounds.memoryMiB <= 0 || kSanitized)
        return;
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0)
        return;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                         (static_cast<rlim_t>(bounds.memoryMiB) << 20);
    const rlimit space{limit, limit};
    ::setrlimit(RLIMIT_AS, &space);
}

}  // namespace detail

template <typename Report>
struct ChildOutcome {
    Report report{};
    // How far the child's peak resident memory rose over the work, in KiB.
    long peakGrowthKiB = 0;
};

// The report the work returned (plain data, copied through a pipe) with the
// child's peak growth; nothing when the child ended before it reported (it
// crashed, or ran past its bounds).
template <typename Work>
auto RunInChild(Work work, ChildBounds bounds = {}) -> std::optional<ChildOutcome<std::invoke_result_t<Work&>>>
{
    using Outcome = ChildOutcome<std::invoke_result_t<Work&>>;
    static_assert(std::is_trivially_copyable_v<Outcome>, "the report crosses a pipe as bytes");
    int ends[2];
    if (::pipe(ends) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(ends[0]);
        detail::BoundChild(bounds);
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        Outcome outcome;
        try {
            outcome.report = work();
        } catch (...) {
            // Out of its memory, say: the child must not go on as the test.
            ::_exit(2);
        }
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        outcome.peakGrowthKiB = after.ru_maxrss - before.ru_maxrss;
        const bool sent = ::write(ends[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    Outcome outcome;
    const bool got = ::read(ends[0], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got)
        return std::nullopt;
    return outcome;
}

}  // namespace testsupport
