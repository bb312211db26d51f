// Counts the program's heap allocations through operator new, for benchmarks that must not
// allocate once warm. Linking the bench_allocations library replaces the global operators
// new and delete of the whole program.
#pragma once

#include <cstdint>

namespace oxel::bench {

// Allocations made through operator new since the program started, on every thread.
uint64_t AllocationCount();

// The allocations per call of _call, run _calls times after as many unmeasured calls (memory
// kept for later calls may take a few calls to reach its size).
template <typename Call>
double AllocationsPerCall(int _calls, Call _call)
{
    for (int i = 0; i < _calls; ++i)
        _call();
    const uint64_t before = AllocationCount();
    for (int i = 0; i < _calls; ++i)
        _call();
    return double(AllocationCount() - before) / double(_calls);
}

}  // namespace oxel::bench
