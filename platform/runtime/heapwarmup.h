#pragma once

#include <cstddef>

namespace rt {

// The memory the client touches in advance while its login window waits for
// the worker (see StartHeapWarmUp).
inline constexpr std::size_t kHeapWarmUpBytes = std::size_t{96} << 20;

// Touches `bytes` of the allocator's main heap once, in a thread of its own,
// and leaves them to the allocator, kept: the first lists of a session then
// take memory the system has already mapped. On the virtual machines desks
// run on, each page a process touches for the first time costs 10-60 us, and
// a list of 2,000 loans the first time in a session paid over 3,000 of them
// (about a third of its time); a touch ahead of time, while nobody waits,
// costs the same once. Large blocks are also kept from the system's own
// mappings (which return their pages on every free, to be faulted in anew),
// and freed memory stays with the process up to a bound. A second call
// while one runs or after it does nothing.
void StartHeapWarmUp(std::size_t bytes = kHeapWarmUpBytes);

// The same touch, here and now, after a start's warm-up: for a program that
// stands for a new session's client in a process whose earlier lists gave
// the warmed memory back to the system (the benchmarks' second backend).
void WarmHeapAgain(std::size_t bytes = kHeapWarmUpBytes);

// A list of this many bytes or more, dropped, gives the heap's free memory
// back to the system; a smaller one leaves it to the next list.
inline constexpr std::size_t kLargeDropBytes = std::size_t{16} << 20;

// Called where a list's memory has been freed (its rows dropped, its window
// closed) with what it held: a large one gives the heap's free memory back
// to the system (GiveBackFreeMemory); the warm heap's reuse from one list to
// the next is for the lists below that.
void GiveBackDroppedMemory(std::size_t bytes);

// Gives the allocator's free memory back to the system, in every arena and
// inside the heap as well as at its top, whatever the thresholds set at
// start keep for reuse.
void GiveBackFreeMemory();

// Waits until the warm-up started has finished; returns at once when none
// was started.
void WaitForHeapWarmUp();

}  // namespace rt
