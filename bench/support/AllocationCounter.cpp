// The global operators new and delete over malloc, counting each allocation.
#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic because threads may allocate at once. It is initialised at compile time, so allocations
// made by other files' static initialisers are counted too.
std::atomic<uint64_t> g_Allocations{0};

void* Allocate(std::size_t _size)
{
    // Relaxed order is enough because no other data is published through the counter. Counting
    // comes before malloc, so a request that then fails is counted as well.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for a failure here, so an empty request takes
    // one byte.
    if (void* memory = std::malloc(_size ? _size : 1))
        return memory;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t _size, std::align_val_t _alignment)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t alignment = static_cast<std::size_t>(_alignment);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t size = (_size + alignment - 1) / alignment * alignment;
    // For example, 40 bytes aligned to 32 were rounded up to 64. A size of zero stays zero after
    // rounding and takes one whole alignment instead.
    if (void* memory = std::aligned_alloc(alignment, size ? size : alignment))
        return memory;
    throw std::bad_alloc();
}

}  // namespace

namespace oxel::bench {

uint64_t AllocationCount()
{
    return g_Allocations.load(std::memory_order_relaxed);
}

}  // namespace oxel::bench

void* operator new(std::size_t _size) { return Allocate(_size); }
void* operator new[](std::size_t _size) { return Allocate(_size); }
void* operator new(std::size_t _size, const std::nothrow_t&) noexcept
{
    // The nothrow form reports failure as null; an exception leaving a noexcept function would end
    // the program.
    try { return Allocate(_size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t _size, const std::nothrow_t&) noexcept
{
    try { return Allocate(_size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t _size, std::align_val_t _alignment) { return AllocateAligned(_size, _alignment); }
void* operator new[](std::size_t _size, std::align_val_t _alignment) { return AllocateAligned(_size, _alignment); }

// Memory from malloc and from aligned_alloc both goes back through free, so the size and alignment
// arguments below are ignored. Freeing leaves the counter alone: it counts allocations made, not
// blocks alive.
void operator delete(void* _memory) noexcept { std::free(_memory); }
void operator delete[](void* _memory) noexcept { std::free(_memory); }
void operator delete(void* _memory, std::size_t) noexcept { std::free(_memory); }
void operator delete[](void* _memory, std::size_t) noexcept { std::free(_memory); }
void operator delete(void* _memory, const std::nothrow_t&) noexcept { std::free(_memory); }
void operator delete[](void* _memory, const std::nothrow_t&) noexcept { std::free(_memory); }
void operator delete(void* _memory, std::align_val_t) noexcept { std::free(_memory); }
void operator delete[](void* _memory, std::align_val_t) noexcept { std::free(_memory); }
void operator delete(void* _memory, std::size_t, std::align_val_t) noexcept { std::free(_memory); }
void operator delete[](void* _memory, std::size_t, std::align_val_t) noexcept { std::free(_memory); }
