/*
 * Replaces the global operator new and delete so every allocation goes through malloc, and between
 * AllocationProbe::Start and Stop records the largest single size asked for. The record lives in
 * atomics shared by all threads.
 */
#include "tests/project/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> Watching{false};
std::atomic<std::size_t> Largest{0};

void* Allocate(std::size_t n) {
    if (Watching.load(std::memory_order_relaxed)) {
        std::size_t seen = Largest.load(std::memory_order_relaxed);
        // Raises Largest to n only when n is bigger. A failed exchange reloads seen, so racing
        // threads still leave the maximum.
        while (n > seen && !Largest.compare_exchange_weak(seen, n))
            ;
    }
    // A request for zero bytes asks malloc for one, so a non-null pointer comes back as operator
    // new requires.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void AllocationProbe::Start() {
    Largest = 0;
    Watching = true;
}

std::size_t AllocationProbe::Stop() {
    Watching = false;
    return Largest;
}

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
