/*
 * Checks how numberDisplay() spreads a value over a fixed set of sprites: rows for one, two, three
 * and four digits, of which only the row matching the value's length carries digits. The tests
 * look at the digits shown, at the fixed offsets and at the blanking of the other rows.
 */
#include "results/tally/number_display.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tov::results {
namespace {

// The sprites that show a digit, as offset -> digit; every other sprite must be blank.
std::map<int, std::string> shownDigits(const std::array<DisplaySprite, kDisplaySprites>& sprites) {
    std::map<int, std::string> shown;
    for (const auto& sprite : sprites) {
        if (sprite.sequence != kBlankDigit) {
            // Rows share offsets: 0 belongs to the one-digit and the three-digit row. If two rows
            // were lit, the later digit would replace the earlier one in the map unnoticed, so the
            // clash is reported here.
            EXPECT_EQ(shown.count(sprite.offset), 0u) << "two digits at " << sprite.offset;
            shown[sprite.offset] = sprite.sequence;
        }
    }
    return shown;
}

struct DisplayCase {
    std::int64_t value;
    DigitSize size;
    std::map<int, std::string> shown;
};

TEST(NumberDisplay, TheRowOfTheValuesLengthCarriesItsDigits) {
    // Rows are centred on 0, with digits 12 apart when small and 32 when large. Past four digits
    // the first four are shown, so 98765 reads 9876, and a negative value shows 0.
    const std::vector<DisplayCase> cases{
        {0, DigitSize::Small, {{0, "0"}}},
        {7, DigitSize::Large, {{0, "7"}}},
        {42, DigitSize::Small, {{-6, "4"}, {6, "2"}}},
        {42, DigitSize::Large, {{-16, "4"}, {16, "2"}}},
        {250, DigitSize::Small, {{-12, "2"}, {0, "5"}, {12, "0"}}},
        {905, DigitSize::Large, {{-32, "9"}, {0, "0"}, {32, "5"}}},
        {1499, DigitSize::Small, {{-18, "1"}, {-6, "4"}, {6, "9"}, {18, "9"}}},
        {3725, DigitSize::Large, {{-48, "3"}, {-16, "7"}, {16, "2"}, {48, "5"}}},
        {98765, DigitSize::Large, {{-48, "9"}, {-16, "8"}, {16, "7"}, {48, "6"}}},
        {-3, DigitSize::Small, {{0, "0"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownDigits(numberDisplay(c.value, c.size)), c.shown) << c.value;
}

TEST(NumberDisplay, SpritesKeepTheirPlacesWhateverTheValue) {
    const std::vector<std::pair<DigitSize, std::vector<int>>> cases{
        {DigitSize::Small, {0, -6, 6, -12, 0, 12, -18, -6, 6, 18}},
        {DigitSize::Large, {0, -16, 16, -32, 0, 32, -48, -16, 16, 48}},
    };
    for (const auto& [size, offsets] : cases) {
        // One value for each row length.
        for (std::int64_t value : {0, 55, 123, 4567}) {
            const auto sprites = numberDisplay(value, size);
            for (int i = 0; i < kDisplaySprites; ++i)
                EXPECT_EQ(sprites[i].offset, offsets[i]) << "sprite " << i << " value " << value;
        }
    }
}

TEST(NumberDisplay, ShowingASmallerValueBlanksTheLongerRow) {
    // A display shows one row at a time: the three-digit value's row is blank once 8 shows.
    const auto sprites = numberDisplay(8, DigitSize::Small);
    // Sprite 0 is the whole one-digit row; the rest belong to the longer rows.
    for (int i = 1; i < kDisplaySprites; ++i)
        EXPECT_EQ(sprites[i].sequence, kBlankDigit) << "sprite " << i;
    EXPECT_EQ(sprites[0].sequence, "8");
}

} // namespace
} // namespace tov::results
