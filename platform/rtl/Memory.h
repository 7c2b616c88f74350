#pragma once
// The process's memory.
//
// Thread safety: may be called from any thread.

#include <cstddef>

// Gives the memory that the allocator holds free back to the system, so that a peak (a large
// document served to many viewers) does not stay in the process's resident size after it. Costs
// a walk of the allocator's free blocks: for after a large block was let go, not for every free.
void ReleaseFreeMemory();

// From now on every block of `size` bytes or more is taken from the system for itself and given
// back as soon as it is freed, and free memory beyond `size` at the end of the allocator's heaps
// goes back too: large blocks that come and go (documents, copies of the vessel list) leave no
// trace in the resident size. Applies to the whole process; calling it again changes nothing.
void ReturnLargeBlocks(std::size_t size);
