#pragma once

#include <cstddef>

namespace quotes::test {

// Counts the heap of the whole process through malloc and its relatives,
// which every library's allocations reach. Linking this file into a program
// replaces them there; each block is counted by its usable size.
// Counting is off until Start, so that timings elsewhere in the program pay
// no more than one test per allocation.
class PeakMemory {
public:
    // Starts a measurement: counts from now on, from zero.
    static void Start();
    // The most bytes in use at once since Start, beyond what was in use then;
    // counting stops.
    static std::size_t Stop();
};

} // namespace quotes::test
