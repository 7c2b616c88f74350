#pragma once
// The process's free memory.
//
// Thread safety: may be called from any thread.

// Gives the memory that the allocator holds free back to the system, so that a peak (a large
// document served to many viewers) does not stay in the process's resident size after it. Costs
// a walk of the allocator's free blocks: for after a large block was let go, not for every free.
void ReleaseFreeMemory();
