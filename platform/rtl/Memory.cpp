#include "platform/rtl/Memory.h"

#include <malloc.h>

#include <climits>

void ReturnLargeBlocks(std::size_t size) {
    // Fixed values also end the allocator's own raising of both after each large free, which
    // would otherwise keep every block below the largest freed so far in its heaps.
    const int limit = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    mallopt(M_MMAP_THRESHOLD, limit);
    mallopt(M_TRIM_THRESHOLD, limit);
}
