/*
 * Maps private anonymous memory for one block and unmaps it, which needs the same size that was
 * allocated.
 */
#include "platform/rtl/Memory.h"

#include <sys/mman.h>

void* AllocateLargeBlock(std::size_t size) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void FreeLargeBlock(void* block, std::size_t size) noexcept {
    if (block) ::munmap(block, size);
}
