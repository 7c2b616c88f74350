#pragma once
// The process's memory.
//
// Thread safety: may be called from any thread.

#include <cstddef>

// From now on every block of `size` bytes or more is taken from the system for itself and given
// back as soon as it is freed, and free memory beyond `size` at the end of the allocator's heaps
// goes back too: large blocks that come and go (documents, copies of the vessel list) leave no
// trace in the resident size, whichever thread made or freed them. Applies to the whole process;
// calling it again changes nothing.
void ReturnLargeBlocks(std::size_t size);
