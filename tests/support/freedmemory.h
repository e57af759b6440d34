#pragma once

// A use of a destroyed object caught in the ordinary build, as
// AddressSanitizer would catch it: while a FreedMemoryTrap lives, each object
// made with new gets pages of its own, and its delete makes those pages
// unreadable instead of handing them back, so the first read or write of it
// afterwards stops the program at once, with a message on stderr. For the
// tests of code that must touch nothing of an object destroyed under it.
//
// The trap replaces the program's operator new and delete: only a test
// program that compiles freedmemory.cpp among its own sources has it. Each
// object made in the trap costs a page while it lives and address space for
// good; a trap is for one small scene, not a whole test run.

namespace testsupport {

class FreedMemoryTrap {
public:
    FreedMemoryTrap();
    ~FreedMemoryTrap();
    FreedMemoryTrap(const FreedMemoryTrap&) = delete;
    FreedMemoryTrap& operator=(const FreedMemoryTrap&) = delete;

    // False when the address space for the trap could not be had: objects
    // are then made as ever and nothing is caught.
    bool armed() const;
};

}  // namespace testsupport
