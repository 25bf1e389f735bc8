/*
 * Shows a value by writing its digits into the one row of that length, over ten sprites that start
 * out blank.
 */
#include "results/tally/number_display.h"

namespace tov::results {

namespace {
constexpr int kLongestRow = 4;
// The first sprite of each row: rows of 1, 2, 3 and 4 places follow one another.
constexpr std::array<int, kLongestRow> kRowStart{0, 1, 3, 6};
// Each row is centred on the anchor, its places 12 apart here and 32 apart in the large set.
constexpr std::array<int, kDisplaySprites> kSmallOffsets{0, -6, 6, -12, 0, 12, -18, -6, 6, 18};
constexpr std::array<int, kDisplaySprites> kLargeOffsets{0, -16, 16, -32, 0, 32, -48, -16, 16, 48};
} // namespace

std::array<DisplaySprite, kDisplaySprites> numberDisplay(std::int64_t value, DigitSize size) {
    const auto& offsets = size == DigitSize::Small ? kSmallOffsets : kLargeOffsets;
    std::array<DisplaySprite, kDisplaySprites> sprites;
    for (int i = 0; i < kDisplaySprites; ++i)
        sprites[i] = {offsets[i], kBlankDigit};

    std::string digits = std::to_string(value < 0 ? 0 : value);
    // Also keeps the row lookup below within its four entries.
    if (digits.size() > kLongestRow)
        digits.resize(kLongestRow);
    // There is at least one digit, so the index starts at 0; 305 has three, so sprites 3 to 5 show
    // 3, 0 and 5.
    const int first = kRowStart[digits.size() - 1];
    for (std::size_t place = 0; place < digits.size(); ++place)
        sprites[first + place].sequence = std::string(1, digits[place]);
    return sprites;
}

} // namespace tov::results
