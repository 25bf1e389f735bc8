#pragma once

// What the head-up display shows for a value: pure, so the bands are tested without a screen.

#include "duel/rules/duel_state.h"

#include <array>
#include <string>

namespace tov::duel {

// Health frame 1 (full) .. 25 (empty) in 25 equal bands of the maximum.
int healthFrame(int hp, int maxHp);

// The heart's sequence by the share of health left; the opponent's top band is "normalestart".
const char* heartSequence(int hp, int maxHp, rules::Side side);

// The low-health loop plays while health is above 0 and at most a quarter of the maximum.
bool lowHealthWarning(int hp, int maxHp);

// Health digits in five slots, left to right: three digits take slots 1, 3, 5, two take 2, 4,
// one takes 3; the others show "b".
inline constexpr int kHealthSlots = 5;
std::array<std::string, kHealthSlots> healthGlyphs(int hp);

// Shield digits: tens ("b" below 10) and units.
std::array<std::string, 2> shieldGlyphs(int shield);

// Countdown digits in three slots (x 228, 240, 252): 10 and more in the outer two, below 10 in
// the middle.
std::array<std::string, 3> countdownGlyphs(int seconds);
inline const std::array<std::string, 3> kBlankCountdown{"b", "b", "b"};

// Floating numbers: the glyphs left to right (sign first) and their x positions, over the side
// the number is shown above.
struct NumberLayout {
    std::array<std::string, 3> glyphs;
    std::array<double, 3> x;
    int count = 0;
};
NumberLayout numberLayout(int value, rules::Side over);

} // namespace tov::duel
