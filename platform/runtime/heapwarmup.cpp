#include "platform/runtime/heapwarmup.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace rt {

namespace {

// Below the allocator's mapping threshold set here, so that the blocks come
// from its heap and go back to it.
constexpr std::size_t kBlockBytes = std::size_t{8} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Blocks up to this size come from the heap: a list's large result buffers
// are then reused from one list to the next instead of mapped and faulted in
// each time. The most the allocator allows.
constexpr int kMappingThreshold = 32 << 20;
// Free memory the heap keeps at its top before it gives any back.
constexpr int kKeptFreeBytes = 256 << 20;

// Joined at exit: a program that ends while its warm-up runs (a login
// cancelled at once) waits for it rather than end with a thread running.
struct WarmUpThread {
    std::thread thread;
    ~WarmUpThread()
    {
        if (thread.joinable())
            thread.join();
    }
};

std::mutex gWarmUpMutex;
WarmUpThread gWarmUp;
bool gStarted = false;

void TouchAndFree(std::vector<void*> blocks)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (void* block : blocks) {
        auto* bytes = static_cast<volatile unsigned char*>(block);
        // A write: a read would map the system's shared zero page.
        for (std::size_t offset = 0; offset < kBlockBytes; offset += page)
            bytes[offset] = 0;
    }
    for (void* block : blocks)
        std::free(block);
}

}  // namespace

namespace {

// The blocks of a warm-up, taken by the calling thread, so that they lie in
// the main heap the windows allocate from.
std::vector<void*> TakeBlocks(std::size_t bytes)
{
    std::vector<void*> blocks;
    for (std::size_t taken = 0; taken < bytes; taken += kBlockBytes) {
        void* block = std::malloc(kBlockBytes);
        if (!block)
            break;
        // Large pages where the system offers them on request: a fault then
        // maps 2 MB, and the heap needs fewer address translations.
        const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block) + kBlockBytes) & ~(kHugePageBytes - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        blocks.push_back(block);
    }
    return blocks;
}

}  // namespace

void StartHeapWarmUp(std::size_t bytes)
{
    const std::lock_guard lock(gWarmUpMutex);
    if (gStarted)
        return;
    gStarted = true;
    mallopt(M_MMAP_THRESHOLD, kMappingThreshold);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    // Touched by a thread of its own, while the login window waits.
    gWarmUp.thread = std::thread(TouchAndFree, TakeBlocks(bytes));
}

void WarmHeapAgain(std::size_t bytes)
{
    WaitForHeapWarmUp();
    TouchAndFree(TakeBlocks(bytes));
}

void GiveBackDroppedMemory(std::size_t bytes)
{
    if (bytes >= kLargeDropBytes)
        GiveBackFreeMemory();
}

void GiveBackFreeMemory()
{
    malloc_trim(0);
}

void WaitForHeapWarmUp()
{
    const std::lock_guard lock(gWarmUpMutex);
    if (gWarmUp.thread.joinable())
        gWarmUp.thread.join();
}

}  // namespace rt
