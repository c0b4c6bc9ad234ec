// Watches the sizes the program asks operator new for, so a test can show that a reader never
// allocates from a count it has not checked against the bytes of its file.
#pragma once

#include <cstddef>

namespace AllocationProbe {

// Starts watching (and forgets the largest size seen so far).
void Start();
// Stops watching; returns the largest single allocation seen since Start.
std::size_t Stop();

} // namespace AllocationProbe
