#pragma once

// Registers every window the program opens by name, in the program's order:
// main() before the first window opens, and the tests that start the program
// as it starts, so that they open exactly the windows a worker gets.
void RegisterProgramWindows();
