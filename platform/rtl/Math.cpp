/*
 * Rounds and truncates doubles into 64-bit integers and scales 32-bit integers through a 64-bit
 * product. A result cast from double must fit in 64 bits, since the cast is undefined for NaN or
 * larger values.
 */
#include "platform/rtl/Math.h"

#include <cmath>
#include <limits>

std::int64_t Round(double value) {
    // Ties to even, independent of the floating-point environment's rounding mode.
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result;
    if (diff < 0.5) {
        result = floor;
    } else if (diff > 0.5) {
        result = floor + 1.0;
    } else {
        // Takes the even one of the two neighbours: for -2.5 the floor is -3, whose remainder is
        // -1, so the result is -3 + 1 = -2.
        result = std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    }
    return static_cast<std::int64_t>(result);
}

std::int64_t Trunc(double value) { return static_cast<std::int64_t>(std::trunc(value)); }

double Frac(double value) { return value - std::trunc(value); }

std::int64_t Ceil(double value) { return static_cast<std::int64_t>(std::ceil(value)); }

std::int64_t Floor(double value) { return static_cast<std::int64_t>(std::floor(value)); }

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t product = std::int64_t(a) * b;
    const bool negative = (product < 0) != (c < 0);
    // Magnitudes fit: |a*b| <= 2^62 and |c| <= 2^31.
    const std::uint64_t magnitude = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
    const std::uint64_t divisor = c < 0 ? std::uint64_t(-std::int64_t(c)) : std::uint64_t(c);
    // Adding half the divisor rounds halves up in magnitude: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and
    // -5 gives -3.
    const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return -1;
    return negative ? -static_cast<std::int32_t>(quotient) : static_cast<std::int32_t>(quotient);
}
