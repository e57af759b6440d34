#include "tests/support/freedmemory.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <execinfo.h>
#include <sys/mman.h>
#include <unistd.h>

// Named apart: the test's own file is compiled in one unit with this one.
namespace freedmemory {

// Address space only: a page holds memory once an object is made on it.
constexpr std::size_t kArenaBytes = std::size_t{64} << 30;
// Before each object, the length of its pages; what follows stays aligned
// as new must align.
constexpr std::size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kHeader >= sizeof(std::size_t));

std::atomic<char*> g_arena{nullptr};
std::size_t g_page = 0;
std::atomic<std::size_t> g_used{0};
std::atomic<int> g_armed{0};
struct sigaction g_previousFault {};

bool inArena(const void* address)
{
    const char* arena = g_arena.load(std::memory_order_acquire);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto base = reinterpret_cast<std::uintptr_t>(arena);
    return arena && at >= base && at < base + kArenaBytes;
}

void* trapped(std::size_t size)
{
    const std::size_t length = (size + kHeader + g_page - 1) / g_page * g_page;
    const std::size_t offset = g_used.fetch_add(length);
    if (offset + length > kArenaBytes)
        return nullptr;
    char* base = g_arena.load(std::memory_order_acquire) + offset;
    if (mprotect(base, length, PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    std::memcpy(base, &length, sizeof length);
    return base + kHeader;
}

void release(void* object)
{
    char* base = static_cast<char*>(object) - kHeader;
    std::size_t length = 0;
    std::memcpy(&length, base, sizeof length);
    // The memory goes back to the system; the pages stay, unreadable, so
    // that a later use of the object faults instead of reading whatever
    // took its place.
    madvise(base, length, MADV_DONTNEED);
    mprotect(base, length, PROT_NONE);
}

void say(const char* text)
{
    const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

void onFault(int signal, siginfo_t* info, void* context)
{
    if (!inArena(info->si_addr)) {
        // Not ours: as the program would have had it.
        if ((g_previousFault.sa_flags & SA_SIGINFO) && g_previousFault.sa_sigaction) {
            g_previousFault.sa_sigaction(signal, info, context);
            return;
        }
        sigaction(SIGSEGV, &g_previousFault, nullptr);
        return;
    }
    say("\nFreedMemoryTrap: an object was used after its delete, here:\n");
    void* frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), STDERR_FILENO);
    // The fault comes again on return, and ends the program.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGSEGV, &fallback, nullptr);
}

void* allocate(std::size_t size)
{
    if (size == 0)
        size = 1;
    if (g_armed.load(std::memory_order_relaxed) > 0) {
        if (void* object = trapped(size))
            return object;
    }
    for (;;) {
        if (void* object = std::malloc(size))
            return object;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void deallocate(void* object) noexcept
{
    if (!object)
        return;
    if (inArena(object))
        release(object);
    else
        std::free(object);
}

}  // namespace freedmemory

namespace testsupport {

FreedMemoryTrap::FreedMemoryTrap()
{
    if (!freedmemory::g_arena.load()) {
        freedmemory::g_page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* arena = mmap(nullptr, freedmemory::kArenaBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (arena == MAP_FAILED)
            return;
        // The first backtrace loads what it needs; in the handler it may not.
        void* frames[1];
        backtrace(frames, 1);
        struct sigaction fault {};
        fault.sa_sigaction = freedmemory::onFault;
        fault.sa_flags = SA_SIGINFO;
        sigemptyset(&fault.sa_mask);
        sigaction(SIGSEGV, &fault, &freedmemory::g_previousFault);
        freedmemory::g_arena.store(static_cast<char*>(arena), std::memory_order_release);
    }
    freedmemory::g_armed.fetch_add(1);
}

FreedMemoryTrap::~FreedMemoryTrap()
{
    if (armed())
        freedmemory::g_armed.fetch_sub(1);
}

bool FreedMemoryTrap::armed() const
{
    return freedmemory::g_arena.load() != nullptr;
}

}  // namespace testsupport

// The program's own operator new and delete. The aligned forms stay the
// library's: they allocate and free on their own.
void* operator new(std::size_t size)
{
    return freedmemory::allocate(size);
}

void* operator new[](std::size_t size)
{
    return freedmemory::allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return freedmemory::allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return freedmemory::allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* object) noexcept
{
    freedmemory::deallocate(object);
}

void operator delete[](void* object) noexcept
{
    freedmemory::deallocate(object);
}

void operator delete(void* object, std::size_t) noexcept
{
    freedmemory::deallocate(object);
}

void operator delete[](void* object, std::size_t) noexcept
{
    freedmemory::deallocate(object);
}

void operator delete(void* object, const std::nothrow_t&) noexcept
{
    freedmemory::deallocate(object);
}

void operator delete[](void* object, const std::nothrow_t&) noexcept
{
    freedmemory::deallocate(object);
}
