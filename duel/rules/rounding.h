#pragma once

namespace tov::rules {

// The game's one rounding: to the nearest whole number, halves up (230.5 -> 231, -0.5 -> 0).
// Taken as a fraction so that 13.5 or 14.5 never lands a hair below the half in floating point.
// The denominator must be above 0.
constexpr long long roundHalfUp(long long numerator, long long denominator) {
    const long long twice = 2 * numerator + denominator; // floor(n/d + 1/2) = floor((2n + d) / 2d)
    const long long div = 2 * denominator;
    const long long q = twice / div;
    return (twice % div != 0 && twice < 0) ? q - 1 : q;
}

} // namespace tov::rules
