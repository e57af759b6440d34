#include "platform/runtime/heapwarmup.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Takes `bytes` in blocks of a list's sizes and writes every page of them;
// the faults that cost.
long FaultsToFill(std::size_t bytes, std::size_t blockBytes)
{
    const long before = MinorFaults();
    std::vector<char*> blocks;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t taken = 0; taken < bytes; taken += blockBytes) {
        auto* block = static_cast<char*>(std::malloc(blockBytes));
        for (std::size_t offset = 0; offset < blockBytes; offset += page)
            block[offset] = 1;
        blocks.push_back(block);
    }
    const long faults = MinorFaults() - before;
    for (char* block : blocks)
        std::free(block);
    return faults;
}

}  // namespace

// The whole behaviour in one process, in order: nothing started, then a
// warm-up, then the memory it left.
TEST(HeapWarmUp, memory_taken_after_the_warm_up_is_mapped_already_for_small_and_large_blocks)
{
    // Nothing started: the wait returns at once.
    rt::WaitForHeapWarmUp();

    rt::StartHeapWarmUp(std::size_t{48} << 20);
    rt::StartHeapWarmUp(std::size_t{48} << 20);  // a second call changes nothing
    rt::WaitForHeapWarmUp();
    rt::WaitForHeapWarmUp();

    const std::size_t pages = (std::size_t{16} << 20) / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A result's many small values, and a large buffer that the allocator
    // would otherwise map afresh (and fault in) each time.
    struct Case {
        const char* what;
        std::size_t blockBytes;
    } const cases[] = {{"blocks of 200 bytes", 200}, {"blocks of 1 MB", std::size_t{1} << 20}};
    for (const Case& c : cases) {
        const long faults = FaultsToFill(std::size_t{16} << 20, c.blockBytes);
        EXPECT_LT(static_cast<std::size_t>(faults), pages / 20) << c.what << ": " << faults << " faults for " << pages << " pages";
    }
    // The same large blocks again: kept by the process, not given back.
    const long again = FaultsToFill(std::size_t{16} << 20, std::size_t{1} << 20);
    EXPECT_LT(static_cast<std::size_t>(again), pages / 20);
}
