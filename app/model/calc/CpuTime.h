// CPU time of the calling thread, in the 100-ns units the calculation's CPU-time arithmetic uses.
#pragma once

#include <cstdint>

namespace Model {

struct TThreadCpuTimes {
    int64_t Kernel100ns = 0;
    int64_t User100ns = 0;
};

// The calling thread's kernel and user CPU times so far (getrusage of this thread only).
TThreadCpuTimes ReadThreadCpuTimes();

// Whole milliseconds between two readings: each reading is truncated to whole milliseconds
// before the subtraction, so 19999 and 20001 (100-ns units) count as 1 ms.
int64_t WholeMsBetween(int64_t start100ns, int64_t end100ns);

struct TCpuTimeMs {
    int64_t CpuMs = 0;  // user + kernel
    int64_t UserMs = 0; // user only
};

TCpuTimeMs CpuTimeBetween(const TThreadCpuTimes& start, const TThreadCpuTimes& end);

} // namespace Model
