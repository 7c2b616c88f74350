#pragma once
// A small set of enumeration values, the C++ form of the host language's `set of` types
// (`TReplaceFlags`, `TComponentState`, `TShiftState`...). Written `TSet<E>{a, b}`; an enumeration
// used here must have values in 0..63.
//
// Thread safety: a value type; no shared state.

#include <cstdint>
#include <initializer_list>

template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E item : items) bits_ |= bit(item);
    }

    constexpr bool Contains(E item) const { return (bits_ & bit(item)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr void Include(E item) { bits_ |= bit(item); }
    constexpr void Exclude(E item) { bits_ &= ~bit(item); }

    constexpr TSet operator+(TSet other) const { return fromBits(bits_ | other.bits_); }
    constexpr TSet operator-(TSet other) const { return fromBits(bits_ & ~other.bits_); }
    constexpr TSet operator*(TSet other) const { return fromBits(bits_ & other.bits_); }
    constexpr TSet operator+(E item) const { return fromBits(bits_ | bit(item)); }
    constexpr TSet operator-(E item) const { return fromBits(bits_ & ~bit(item)); }
    constexpr TSet& operator+=(TSet other) { bits_ |= other.bits_; return *this; }
    constexpr TSet& operator-=(TSet other) { bits_ &= ~other.bits_; return *this; }
    constexpr TSet& operator+=(E item) { bits_ |= bit(item); return *this; }
    constexpr TSet& operator-=(E item) { bits_ &= ~bit(item); return *this; }
    friend constexpr bool operator==(TSet, TSet) = default;

    constexpr std::uint64_t Bits() const { return bits_; }
    static constexpr TSet fromBits(std::uint64_t bits) {
        TSet s;
        s.bits_ = bits;
        return s;
    }

private:
    static constexpr std::uint64_t bit(E item) { return std::uint64_t(1) << static_cast<unsigned>(item); }
    std::uint64_t bits_ = 0;
};
