/*
 * Checks the functions that turn duel values into what the HUD shows: frame numbers, sequence
 * names, glyph strings and positions. The tests call them directly with plain numbers and share no
 * state, so they can run in any order. Many inputs sit on both sides of a band edge, so that a
 * shifted edge or a changed comparison makes a case fail.
 */
#include "duel/screen/hud_bands.h"

#include <gtest/gtest.h>

namespace tov::duel {
namespace {

using rules::Side;

// Full health relies on a cap: 94 lies above 24b = 90.24, where counting one frame per band would
// give 0, yet frame 1 is expected. Zero has frame 25 to itself.
TEST(HealthFrame, BandsOfAMaximumOf94) {
    // b = 3.76: frame 1 from 87 up, frame 2 from 83 to 86, one frame per band below.
    const std::pair<int, int> cases[] = {{94, 1}, {87, 1}, {86, 2}, {83, 2}, {82, 3}, {79, 3},
                                         {78, 4}, {4, 23}, {3, 24}, {1, 24}, {0, 25}};
    for (auto [hp, frame] : cases) {
        EXPECT_EQ(healthFrame(hp, 94), frame) << "health " << hp;
    }
}

TEST(HealthFrame, EveryFrameOfAMaximumOf100) {
    // b = 4: 4k < h <= 4(k+1) shows frame 24 - k.
    for (int k = 1; k <= 22; ++k) {
        // Both ends of each band are checked: k = 1 tests health 5 and 8 for frame 23, k = 22
        // tests 89 and 92 for frame 2.
        EXPECT_EQ(healthFrame(4 * k + 1, 100), 24 - k) << k;
        EXPECT_EQ(healthFrame(4 * (k + 1), 100), 24 - k) << k;
    }
    EXPECT_EQ(healthFrame(93, 100), 1);
    EXPECT_EQ(healthFrame(92, 100), 2);
}

// The edges are not treated alike: 75 still belongs to the top band, while 50 and 25 already fall
// into the lower one. The side changes the name in the top band only.
TEST(Heart, BandsBySideAndShareOfHealth) {
    struct Case {
        int hp;
        Side side;
        const char* sequence;
    } const cases[] = {
        {100, Side::Player, "normal"},     {75, Side::Player, "normal"},
        {75, Side::Enemy, "normalestart"}, {100, Side::Enemy, "normalestart"},
        {74, Side::Player, "middle"},      {51, Side::Enemy, "middle"},
        {50, Side::Player, "critical"},    {26, Side::Player, "critical"},
        {25, Side::Player, "arrest"},      {1, Side::Enemy, "arrest"},
        {0, Side::Player, "dead"},         {0, Side::Enemy, "dead"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(heartSequence(c.hp, 100, c.side), c.sequence) << c.hp;
    }
}

TEST(LowHealthWarning, OnlyAboveZeroUpToAQuarter) {
    EXPECT_FALSE(lowHealthWarning(26, 100));
    EXPECT_TRUE(lowHealthWarning(25, 100));
    EXPECT_TRUE(lowHealthWarning(1, 100));
    EXPECT_FALSE(lowHealthWarning(0, 100));
    EXPECT_TRUE(lowHealthWarning(23, 94)); // 23.5 is a quarter of 94
    EXPECT_FALSE(lowHealthWarning(24, 94));
}

// A number is centred over five slots: three digits take slots 0, 2 and 4, two take 1 and 3, one
// takes the middle. "b" fills the rest, and zero still shows its digit.
TEST(Digits, HealthSlotsByNumberOfDigits) {
    using Slots = std::array<std::string, kHealthSlots>;
    EXPECT_EQ(healthGlyphs(100), (Slots{"1", "b", "0", "b", "0"}));
    EXPECT_EQ(healthGlyphs(94), (Slots{"b", "9", "b", "4", "b"}));
    EXPECT_EQ(healthGlyphs(10), (Slots{"b", "1", "b", "0", "b"}));
    EXPECT_EQ(healthGlyphs(9), (Slots{"b", "b", "9", "b", "b"}));
    EXPECT_EQ(healthGlyphs(0), (Slots{"b", "b", "0", "b", "b"}));
}

TEST(Digits, ShieldTensBlankBelowTen) {
    using Pair = std::array<std::string, 2>;
    EXPECT_EQ(shieldGlyphs(10), (Pair{"1", "0"}));
    EXPECT_EQ(shieldGlyphs(9), (Pair{"b", "9"}));
    EXPECT_EQ(shieldGlyphs(0), (Pair{"b", "0"}));
    EXPECT_EQ(shieldGlyphs(99), (Pair{"9", "9"}));
}

TEST(Digits, CountdownOuterSlotsFromTen) {
    using Slots = std::array<std::string, 3>;
    EXPECT_EQ(countdownGlyphs(12), (Slots{"1", "b", "2"}));
    EXPECT_EQ(countdownGlyphs(10), (Slots{"1", "b", "0"}));
    EXPECT_EQ(countdownGlyphs(8), (Slots{"b", "8", "b"}));
    EXPECT_EQ(countdownGlyphs(0), (Slots{"b", "0", "b"}));
}

// The count includes the sign, so 14 gives three glyphs and 7 gives two. For the shorter number
// only the first two entries are checked.
TEST(FloatingNumber, SignAndDigitsOverEitherSide) {
    const NumberLayout overEnemy = numberLayout(14, Side::Enemy);
    EXPECT_EQ(overEnemy.count, 3);
    EXPECT_EQ(overEnemy.glyphs, (std::array<std::string, 3>{"s", "1", "4"}));
    EXPECT_EQ(overEnemy.x, (std::array<double, 3>{350, 375, 400}));

    const NumberLayout overPlayer = numberLayout(7, Side::Player);
    EXPECT_EQ(overPlayer.count, 2);
    EXPECT_EQ(overPlayer.glyphs[0], "s");
    EXPECT_EQ(overPlayer.glyphs[1], "7");
    EXPECT_EQ(overPlayer.x[0], 110);
    EXPECT_EQ(overPlayer.x[1], 136);
}

} // namespace
} // namespace tov::duel
