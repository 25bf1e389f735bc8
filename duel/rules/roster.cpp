#include "duel/rules/roster.h"

#include <algorithm>
#include <array>

namespace tov::rules {

namespace {
using S = SpellType;
// clang-format off
constexpr std::array<Character, kCharacterCount> kRoster{{
    // idx  hp  t          lv1 lv2 lv3  dhtime sptime
    {1,  94, S::Heal,    7, 16, 26,   700,  2500},
    {2,  94, S::Shield,  7, 16, 26,   100,  2500},
    {3,  85, S::Damage, 10, 22, 35,   700,   300},
    {4,  91, S::Shield,  8, 18, 29,   700,  2500},
    {5,  94, S::Damage,  7, 16, 26,   400,   300},
    {6,  91, S::Damage,  8, 18, 29,   700,   300},
    {7,  88, S::Heal,    9, 20, 32,   100,  2500},
    {8,  97, S::Shield,  6, 14, 23,   700,  2500},
    {9, 100, S::Heal,    5, 12, 20,   700,  2500},
}};
// clang-format on
} // namespace

// The position of a row decides what is returned; its idx column is not compared. A new row
// therefore has to go in its numbered place, with kCharacterCount raised to match. Index 0 gives
// row 1 and index 12 gives row 9.
const Character& character(int index) {
    // Clamping comes before the subtraction, so the unsigned cast never sees a negative number.
    return kRoster[static_cast<size_t>(std::clamp(index, 1, kCharacterCount) - 1)];
}

} // namespace tov::rules
