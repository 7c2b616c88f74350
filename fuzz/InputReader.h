#pragma once
// What the harnesses that read structured inputs share: a reader of the input's bytes, which
// gives zeros once they run out, so that every input, however short, makes a whole case; and the
// end of a run when a harness's own check finds a fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The next sizeof(T) bytes as a T, in the machine's byte order.
    template <class T>
    T number() {
        std::uint8_t bytes[sizeof(T)] = {};
        const std::size_t taken = std::min(sizeof bytes, size_ - std::min(at_, size_));
        if (taken > 0)
            std::memcpy(bytes, data_ + at_, taken);
        at_ += taken;
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // A length byte (taken modulo limit + 1), then that many bytes.
    std::string bytes(std::size_t limit = 255) {
        std::string text(byte() % (limit + 1), '\0');
        for (char& c : text)
            c = static_cast<char>(byte());
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A fault that a harness's own check found: told, then the run ends as a sanitizer's finding does.
[[noreturn]] inline void fault(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

} // namespace fuzz
