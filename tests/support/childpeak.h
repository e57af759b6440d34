#pragma once

// Runs a piece of work in a forked child and reads the child's own peak
// memory over it: the parent's earlier peaks (other tests of the binary) do
// not count, and a work that crashes or runs away takes only the child down.
//
//     const auto outcome = testsupport::RunInChild([&] { return Load(bytes); });
//     ASSERT_TRUE(outcome) << "the child crashed";
//     EXPECT_LT(outcome->peakGrowthKiB, 48 * 1024);

#include <optional>
#include <type_traits>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

template <typename Report>
struct ChildOutcome {
    Report report{};
    // How far the child's peak resident memory rose over the work, in KiB.
    long peakGrowthKiB = 0;
};

// The report the work returned (plain data, copied through a pipe) with the
// child's peak growth; nothing when the child ended before it reported.
template <typename Work>
auto RunInChild(Work work) -> std::optional<ChildOutcome<std::invoke_result_t<Work&>>>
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
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        Outcome outcome{work(), 0};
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
