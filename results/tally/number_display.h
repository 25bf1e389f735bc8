#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tov::results {

enum class DigitSize { Small, Large };

// A number display is ten digit sprites around an anchor: a one-digit row (sprite 0), a
// two-digit row (1, 2), a three-digit row (3..5) and a four-digit row (6..9), overlapping.
inline constexpr int kDisplaySprites = 10;
inline constexpr const char* kBlankDigit = "b";

struct DisplaySprite {
    int offset;           // across, from the anchor
    std::string sequence; // "0".."9", or kBlankDigit
};

// Which sprite shows which digit for `value`: the row with as many places as the value has
// digits carries them left to right, every other sprite is blank. Five digits and more show
// their first four; a negative value shows as 0.
std::array<DisplaySprite, kDisplaySprites> numberDisplay(std::int64_t value, DigitSize size);

} // namespace tov::results
