#pragma once
// A station counter: a 64-bit count that any thread may add to and that the main window shows as
// the caption of its label. The caption is the value's decimal text; nothing else holds the count.
//
// Threads: add, value, caption and clear may be called from any thread.

#include <atomic>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

class TStationCounter {
public:
    void add(std::uint64_t amount = 1) { value_.fetch_add(amount, std::memory_order_relaxed); }
    std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }
    // The label's caption: the decimal text of the value.
    String caption() const { return std::to_string(value()); }
    // Clear statistics writes "0".
    void clear() { set(0); }
    void set(std::uint64_t value) { value_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value_{0};
};
