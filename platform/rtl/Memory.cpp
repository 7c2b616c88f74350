#include "platform/rtl/Memory.h"

#include <malloc.h>

void ReleaseFreeMemory() {
    // Every arena, the heap's top included; pages within free blocks are returned as well.
    malloc_trim(0);
}
