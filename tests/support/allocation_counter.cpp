/*
 * Replaces the global new and delete with malloc and free and counts the allocations a thread
 * makes while an AllocationCounter lives on it.
 */
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

// Per-thread, so allocations of other threads (the test runner, a host's idle thread) do not
// count against the thread under test.
thread_local std::size_t tAllocations = 0;
// A depth, not a flag, so a nested counter that ends leaves the outer one counting.
thread_local int tCounting = 0;

void* CountedAlloc(std::size_t size) {
    if (tCounting > 0)
        ++tAllocations;
    // malloc(0) may return null, which would look like a failure below.
    if (size == 0)
        size = 1;
    void* p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace testsupport {

// The total is not reset; Count gives the difference from this start.
AllocationCounter::AllocationCounter() : mStart(tAllocations) { ++tCounting; }
AllocationCounter::~AllocationCounter() { --tCounting; }
std::size_t AllocationCounter::Count() const { return tAllocations - mStart; }

} // namespace testsupport

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // This form must report failure as null, so the exception stops here.
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
