// The global operator new and delete of a test binary that counts allocations: plain malloc
// and free underneath, with a count while switched on (AllocationCount.h).
#include "tests/support/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size) noexcept {
    racer::test::NoteAllocation();
    return std::malloc(size ? size : 1);
}
}  // namespace

namespace racer::test {

void CountAllocations(bool on) { counting.store(on, std::memory_order_relaxed); }

long TakeAllocationCount() { return allocations.exchange(0); }

void NoteAllocation() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace racer::test

// Every form is replaced, so memory taken by one form and given back by another (the GL driver
// allocates with the no-throw form and frees with the plain one) always goes through the same
// malloc and free. GCC cannot see that pairing at inlined call sites.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
