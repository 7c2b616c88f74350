#pragma once
// The host language's arithmetic that differs from C++'s: rounding of halves to even, truncation,
// and the window system's MulDiv.
//
// Thread safety: pure functions.

#include <cstdint>

// Nearest integer; a half goes to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
std::int64_t Round(double value);
// Toward zero.
std::int64_t Trunc(double value);
// Fractional part, with the sign of `value`.
double Frac(double value);
// a * b / c computed in 64 bits and rounded half away from zero; -1 when c is 0 or the result does
// not fit in 32 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// Smallest integer >= value / largest integer <= value.
std::int64_t Ceil(double value);
std::int64_t Floor(double value);

template <class T>
constexpr T Min(T a, T b) { return b < a ? b : a; }
template <class T>
constexpr T Max(T a, T b) { return a < b ? b : a; }
// Clamps `value` into [low, high].
template <class T>
constexpr T EnsureRange(T value, T low, T high) { return value < low ? low : (high < value ? high : value); }
template <class T>
constexpr bool InRange(T value, T low, T high) { return !(value < low) && !(high < value); }
