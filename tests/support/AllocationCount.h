#pragma once
// Counting heap allocations, for the tests that check per-step and per-frame code allocates
// nothing. Only the test binaries listed in tests/CMakeLists.txt have the counting operator new
// (tests/support/allocations); in them it counts every operator new of every thread, but only
// while counting is switched on.

namespace racer::test {

/// Switches counting on or off; the count is kept across switches until taken.
void CountAllocations(bool on);

/// The allocations counted since the last take; starts the count again from zero.
long TakeAllocationCount();

/// Counts one allocation made by some other allocator (a library's own hook) while counting
/// is on.
void NoteAllocation();

}  // namespace racer::test
