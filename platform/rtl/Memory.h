#pragma once
// Buffers that may grow large and come and go, kept apart from the process's allocator.
//
// Thread safety: may be called from any thread.

#include <cstddef>
#include <new>
#include <string>

// A block of `size` bytes mapped from the system for itself, zero-filled as it is first touched;
// FreeLargeBlock gives it back to the system whole. Raises std::bad_alloc.
void* AllocateLargeBlock(std::size_t size);
void FreeLargeBlock(void* block, std::size_t size) noexcept;

// An allocator for buffers that may grow large and come and go (a served document and its text):
// a block of largeBlockBytes or more is mapped from the system for itself and given back as soon
// as it is freed, so that such buffers leave no trace in the resident size whichever thread made
// or freed them, and the process's allocator keeps its own policy for everything else. Smaller
// blocks come from operator new.
template <class T>
struct TLargeBlockAllocator {
    using value_type = T;
    static constexpr std::size_t largeBlockBytes = std::size_t{1} << 20;

    TLargeBlockAllocator() noexcept = default;
    template <class U>
    TLargeBlockAllocator(const TLargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= largeBlockBytes) return static_cast<T*>(AllocateLargeBlock(bytes));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= largeBlockBytes)
            FreeLargeBlock(block, bytes);
        else
            ::operator delete(block);
    }
    template <class U>
    bool operator==(const TLargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

// Text that may grow large (a document of many megabytes) on that allocator.
using TLargeText = std::basic_string<char, std::char_traits<char>, TLargeBlockAllocator<char>>;
