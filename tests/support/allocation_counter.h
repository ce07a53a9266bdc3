#pragma once

#include <atomic>
#include <cstddef>

namespace testsupport {

// Counts calls of the global operator new made on the constructing thread while it lives.
// Linking nivolux_test_support replaces the global allocation functions for the test binary.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t Count() const;

private:
    std::size_t mStart;
};

} // namespace testsupport
