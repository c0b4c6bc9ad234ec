/*
 * Reads the calling thread's kernel and user CPU times through getrusage in 100-ns units, and
 * turns two readings into whole-millisecond differences: the CPU total and the user part alone.
 */
#include "model/calc/CpuTime.h"

#include <sys/resource.h>

namespace Model {

namespace {

int64_t To100ns(const timeval& tv) {
    return static_cast<int64_t>(tv.tv_sec) * 10'000'000 + static_cast<int64_t>(tv.tv_usec) * 10;
}

} // namespace

TThreadCpuTimes ReadThreadCpuTimes() {
    rusage usage{};
    // A failed getrusage gives two zero times instead of an error.
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return {};
    return {To100ns(usage.ru_stime), To100ns(usage.ru_utime)};
}

int64_t WholeMsBetween(int64_t start100ns, int64_t end100ns) {
    return end100ns / 10000 - start100ns / 10000;
}

TCpuTimeMs CpuTimeBetween(const TThreadCpuTimes& start, const TThreadCpuTimes& end) {
    const int64_t kernel = WholeMsBetween(start.Kernel100ns, end.Kernel100ns);
    const int64_t user = WholeMsBetween(start.User100ns, end.User100ns);
    return {user + kernel, user};
}

} // namespace Model
